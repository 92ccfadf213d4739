#include "comm/CdcmCtrlAssoc.h"
#include "comm/CommOutput.h"
#include "comm/CtrlSocket.h"
#include "comm/CtrlSocketConfig.h"
#include "comm/DcmAssocParams.h"
#include "comm/DcmCommManager.h"
#include "comm/SocketApi.h"
#include "tests/comm/FakeSocketApi.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;

class CommTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetCommOutput([this](const std::string& line) { lines.push_back(line); });
    }
    void TearDown() override { SetCommOutput({}); }

    static std::unique_ptr<std::uint8_t[]> Block(std::size_t n) {
        auto data = std::make_unique<std::uint8_t[]>(n);
        for (std::size_t i = 0; i < n; ++i)
            data[i] = static_cast<std::uint8_t>(i * 7 + 1);
        return data;
    }

    std::vector<std::string> lines;
};

TEST_F(CommTest, BuildingAndDestroyingMakesNoSocketCallAndConnectsNoDatabase) {
    FakeSocketApi fake;
    {
        CDcmCommManager manager(fake);
        EXPECT_FALSE(manager.m_patientDb.IsConnected());
        EXPECT_EQ(manager.m_client.GetAssoc(), nullptr);
        EXPECT_EQ(manager.m_assocParams.m_timeout, 50);
        EXPECT_EQ(manager.m_assocParams.m_maxPdu, 16384u);
        EXPECT_STREQ(manager.m_assocParams.m_aeTitle, "1.2.3.4.5.6.7");
        EXPECT_EQ(manager.m_assocTable.m_slots[15].handle, -1);
    }
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_TRUE(lines.empty());
    // The process-wide object is idle as well.
    EXPECT_EQ(g_commManager.m_client.GetAssoc(), nullptr);
    EXPECT_EQ(g_commManager.m_server.GetSocket(), -1);
    EXPECT_EQ(g_ctrlSocketConfig.mode, 0);
    EXPECT_EQ(g_ctrlSocketConfig.targetIp, 0u);
}

TEST_F(CommTest, DataSendBeforeStartKeepsTheBlock) {
    FakeSocketApi fake;
    CDcmCommManager manager(fake);
    auto data = Block(4);
    EXPECT_EQ(manager.m_client.dataSend(data, 4), 1);
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(lines, std::vector<std::string>{
                         "CtrlSocketClient::dataSend failed due to Association is not established\r\n"});
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(CommTest, ClientWithUnsetTargetFailsWithoutConnecting) {
    FakeSocketApi fake;
    CDcmCommManager manager(fake);
    EXPECT_EQ(manager.m_client.Start(), 1);
    EXPECT_EQ(lines, std::vector<std::string>{"ERROR:init connect Server failed(targetIp=0)\r\n"});
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"socket", "buffers 65536 65536", "close"}));
}

TEST_F(CommTest, StartFailuresPrintTheirLineAndCloseTheSocket) {
    struct Case {
        const char* name;
        bool server;
        int createResult, bindResult, listenResult, connectResult;
        const char* line;
        bool closes;
    };
    const Case cases[] = {
        {"server socket", true, -1, 0, 0, 0, "ERROR:CtrlSocketServer create tcp server socket failed\r\n",
         false},
        {"server bind", true, 7, -1, 0, 0, "ERROR:CtrlSocketServer bind failed\r\n", true},
        {"server listen", true, 7, 0, -1, 0, "ERROR:CtrlSocketServer Listen failed\r\n", true},
        {"client socket", false, -1, 0, 0, 0, "ERROR:CtrlSocketServer create tcp server socket failed\r\n",
         false},
        {"client connect", false, 7, 0, 0, -1, "ERROR:init connect Server failed(targetIp=-1062731519)\r\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        FakeSocketApi fake;
        fake.createResult = c.createResult;
        fake.bindResult = c.bindResult;
        fake.listenResult = c.listenResult;
        fake.connectResult = c.connectResult;
        CtrlSocketConfig config;
        config.targetIp = 0xC0A80101; // shown as a signed number
        CDcmAssocParams params;
        int result = c.server ? CtrlSocketServer(fake, config, 8898).Start()
                              : CtrlSocketClient(fake, config, 8898, &params).Start();
        EXPECT_EQ(result, 1);
        EXPECT_EQ(lines, std::vector<std::string>{c.line});
        EXPECT_EQ(fake.closed.size(), c.closes ? 1u : 0u);
    }
}

// Every path of the association's send: status x mode x what the socket does.
TEST_F(CommTest, AssociationSendPaths) {
    struct Case {
        const char* name;
        std::uint8_t status;
        int mode;
        int failedSends;
        int canWrite;
        std::vector<ScriptedSend> sends;
        int expectResult;
        bool expectFreed;
        std::uint8_t expectStatus;
        int expectFailedSends;
        std::vector<std::string> expectLines;
        bool expectClosed;
        bool expectParamsReleased;
        int expectSleptMs;
    };
    const std::string notConnect = "ERROR: CdcmCtrlAssoc::dataSend's status is not SOCK_STATUS_CONNECT\r\n";
    const std::vector<Case> cases = {
        {"idle",
         0,
         0,
         0,
         1,
         {},
         1,
         false,
         0,
         0,
         {"ERROR: CdcmCtrlAssoc::dataSend's status is IDLE\r\n"},
         false,
         false,
         0},
        {"failed, mode 0", 8, 0, 10, 1, {}, 1, true, 8, 10, {notConnect}, true, true, 0},
        {"failed, mode 1", 8, 1, 10, 1, {}, 1, true, 8, 10, {notConnect}, true, false, 0},
        {"failed, mode 2", 8, 2, 10, 1, {}, 1, true, 8, 10, {notConnect}, true, false, 0},
        {"failed, mode 3 sends", 8, 3, 10, 1, {{10}}, 0, false, 1, 0, {}, false, false, 0},
        {"not writable", 1, 0, 0, 0, {}, 1, true, 1, 0, {}, false, false, 0},
        {"writability error", 1, 0, 0, -1, {}, 1, true, 1, 0, {}, false, false, 0},
        {"all sent", 1, 0, 3, 1, {{10}}, 0, false, 1, 0, {}, false, false, 0},
        {"would block",
         1,
         0,
         0,
         1,
         {{-1, EWOULDBLOCK}},
         1,
         true,
         2,
         0,
         {"ERROR:dataSend failed due to socket buffer is full(" + std::to_string(EWOULDBLOCK) + ")\r\n"},
         false,
         false,
         0},
        {"no buffers",
         1,
         0,
         0,
         1,
         {{-1, ENOBUFS}},
         1,
         true,
         2,
         0,
         {"ERROR:dataSend failed due to socket buffer is full(" + std::to_string(ENOBUFS) + ")\r\n"},
         false,
         false,
         0},
        {"partial sends complete",
         1,
         0,
         0,
         1,
         {{3}, {-1, EINTR}, {7}},
         0,
         false,
         1,
         0,
         {},
         false,
         false,
         200},
        {"five retries give up",
         1,
         0,
         0,
         1,
         {{-1, ECONNRESET},
          {-1, ECONNRESET},
          {-1, ECONNRESET},
          {-1, ECONNRESET},
          {-1, ECONNRESET},
          {-1, ECONNRESET}},
         1,
         false,
         1,
         1,
         {},
         false,
         false,
         500},
        {"tenth failure marks failed",
         1,
         0,
         9,
         1,
         {{0}, {0}, {0}, {0}, {0}, {0}},
         1,
         false,
         8,
         10,
         {},
         false,
         false,
         500},
        {"PartialSendThatGivesUpMarksFailed",
         1,
         0,
         0,
         1,
         {{4}, {0}, {0}, {0}, {0}, {0}},
         1,
         false,
         8,
         1,
         {},
         false,
         false,
         500},
        {"PartialSendThenFullBufferMarksFailed",
         1,
         0,
         0,
         1,
         {{4}, {-1, EAGAIN}},
         1,
         true,
         8,
         0,
         {"ERROR:dataSend failed due to socket buffer is full(" + std::to_string(EAGAIN) + ")\r\n"},
         false,
         false,
         100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        FakeSocketApi fake;
        fake.canWrite = c.canWrite;
        fake.sends.assign(c.sends.begin(), c.sends.end());
        CtrlSocketConfig config;
        config.mode = c.mode;
        CDcmAssocParams params;
        params.m_network = CreateRequestorNetwork(5);
        ASSERT_NE(params.m_network, nullptr);
        CdcmCtrlAssoc assoc(CtrlAssocDesc{5, 0, 0, htons(8898), 4}, fake, config, &params);
        assoc.m_status = c.status;
        assoc.m_failedSends = c.failedSends;

        auto data = Block(10);
        EXPECT_EQ(assoc.dataSend(data, 10), c.expectResult);
        EXPECT_EQ(data == nullptr, c.expectFreed);
        EXPECT_EQ(assoc.m_status, c.expectStatus);
        EXPECT_EQ(assoc.m_failedSends, c.expectFailedSends);
        EXPECT_EQ(lines, c.expectLines);
        EXPECT_EQ(fake.closed.size(), c.expectClosed ? 1u : 0u);
        EXPECT_EQ(params.m_network == nullptr, c.expectParamsReleased);
        EXPECT_EQ(fake.sleptMs, c.expectSleptMs);
        if (c.expectResult == 0) {
            EXPECT_EQ(fake.received, std::vector<std::uint8_t>(data.get(), data.get() + 10));
        }
    }
}

TEST_F(CommTest, FailedAssociationClosesItsSocketOnlyOnce) {
    FakeSocketApi fake;
    CtrlSocketConfig config;
    config.mode = 1;
    {
        CdcmCtrlAssoc assoc(CtrlAssocDesc{5, 0, 0, htons(8898), 4}, fake, config, nullptr);
        assoc.m_status = SOCK_STATUS_FAILED;
        for (int i = 0; i < 2; ++i) {
            auto data = Block(2);
            EXPECT_EQ(assoc.dataSend(data, 2), 1);
        }
        assoc.Close();
    }
    EXPECT_EQ(fake.closed, std::vector<int>{5});
}

int FreeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(kLoopback);
    sa.sin_port = 0;
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    ::close(fd);
    return ntohs(sa.sin_port);
}

TEST_F(CommTest, LoopbackRoundTripDeliversTheBytesUnchanged) {
    const auto port = static_cast<std::uint16_t>(FreeLoopbackPort());
    CtrlSocketConfig config;
    config.localIp = kLoopback;
    config.targetIp = kLoopback;
    CDcmCommManager manager(SystemSocketApi(), config, port);

    ASSERT_EQ(manager.m_server.Start(), 0);
    ASSERT_EQ(manager.m_client.Start(), 0);
    ASSERT_NE(manager.m_client.GetAssoc(), nullptr);
    EXPECT_EQ(manager.m_client.GetAssoc()->m_status, SOCK_STATUS_CONNECT);

    int peer = ::accept(manager.m_server.GetSocket(), nullptr, nullptr);
    ASSERT_GE(peer, 0);
    auto data = Block(5000);
    std::vector<std::uint8_t> expected(data.get(), data.get() + 5000);
    EXPECT_EQ(manager.m_client.dataSend(data, 5000), 0);
    ASSERT_NE(data, nullptr);

    std::vector<std::uint8_t> got;
    std::uint8_t buf[4096];
    while (got.size() < expected.size()) {
        ssize_t n = ::recv(peer, buf, sizeof buf, 0);
        ASSERT_GT(n, 0);
        got.insert(got.end(), buf, buf + n);
    }
    EXPECT_EQ(got, expected);

    // A second server on the same port cannot bind.
    CtrlSocketServer second(SystemSocketApi(), config, port);
    EXPECT_EQ(second.Start(), 1);
    EXPECT_EQ(lines, std::vector<std::string>{"ERROR:CtrlSocketServer bind failed\r\n"});

    ::close(peer);
    ::close(manager.m_server.GetSocket()); // the server itself leaves its listening socket open
}

TEST_F(CommTest, SendToAClosedPeerFailsWithoutSignal) {
    const auto port = static_cast<std::uint16_t>(FreeLoopbackPort());
    CtrlSocketConfig config;
    config.localIp = kLoopback;
    config.targetIp = kLoopback;
    CDcmCommManager manager(SystemSocketApi(), config, port);
    ASSERT_EQ(manager.m_server.Start(), 0);
    ASSERT_EQ(manager.m_client.Start(), 0);
    int peer = ::accept(manager.m_server.GetSocket(), nullptr, nullptr);
    ASSERT_GE(peer, 0);
    linger hard{1, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(peer); // reset: later sends fail with EPIPE or ECONNRESET, never SIGPIPE

    int failures = 0;
    for (int i = 0; i < 3; ++i) {
        auto data = Block(100);
        if (manager.m_client.dataSend(data, 100) != 0)
            ++failures;
    }
    EXPECT_GT(failures, 0);

    // The socket layer itself: writing to the reset connection reports an error instead of
    // raising SIGPIPE (which would end the test process).
    std::uint8_t byte = 1;
    int fd = manager.m_client.GetAssoc()->m_socket;
    if (fd >= 0) {
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(SystemSocketApi().Send(fd, &byte, 1), -1);
    }
    ::close(manager.m_server.GetSocket());
}

} // namespace
