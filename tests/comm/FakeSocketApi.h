/*
 * Stands in for the socket layer in tests. Each call appends a text line to calls, such as "bind
 * 8898", and returns the value a test put in the matching public field. Send answers from the
 * sends queue instead, one entry per call, copies the bytes it reports as sent into received and
 * sets what LastError returns. Close records the descriptor, and SleepMs adds up the requested
 * waits instead of sleeping.
 */
#pragma once
// A scripted socket layer that records every call.
#include "comm/SocketApi.h"

#include <deque>
#include <string>
#include <vector>

struct ScriptedSend {
    long result;   // bytes sent, or -1
    int error = 0; // errno when result is -1
};

class FakeSocketApi : public ISocketApi {
public:
    int CreateTcpSocket() override { return Log("socket"), createResult; }
    int SetReuseAddress(int) override { return Log("reuse"), 0; }
    int SetBufferSizes(int, int r, int s) override {
        Log("buffers " + std::to_string(r) + " " + std::to_string(s));
        return 0;
    }
    int Bind(int, std::uint32_t, std::uint16_t port) override {
        Log("bind " + std::to_string(port));
        return bindResult;
    }
    int Listen(int, int backlog) override { return Log("listen " + std::to_string(backlog)), listenResult; }
    int Connect(int, std::uint32_t address, std::uint16_t port) override {
        Log("connect " + std::to_string(address) + " " + std::to_string(port));
        return connectResult;
    }
    int CanWrite(int) override { return Log("canwrite"), canWrite; }
    long Send(int, const std::uint8_t* data, std::size_t length) override {
        Log("send " + std::to_string(length));
        // Once the queue is empty, every further send fails with -1 and error 104, so a test only
        // scripts the sends it expects.
        ScriptedSend s = sends.empty() ? ScriptedSend{-1, 104} : sends.front();
        if (!sends.empty())
            sends.pop_front();
        lastError = s.result < 0 ? s.error : 0;
        // Only the reported count is delivered: a scripted {3} on a 10-byte send appends the first
        // 3 bytes to received.
        if (s.result > 0)
            received.insert(received.end(), data, data + s.result);
        return s.result;
    }
    int LastError() override { return lastError; }
    void Close(int fd) override {
        Log("close");
        closed.push_back(fd);
    }
    void SleepMs(int ms) override { sleptMs += ms; }

    int createResult = 7;
    int bindResult = 0;
    int listenResult = 0;
    int connectResult = 0;
    int canWrite = 1;
    std::deque<ScriptedSend> sends;
    int lastError = 0;
    int sleptMs = 0;
    std::vector<int> closed;
    std::vector<std::string> calls;
    std::vector<std::uint8_t> received;

private:
    void Log(const std::string& call) { calls.push_back(call); }
};
