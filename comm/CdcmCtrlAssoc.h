#pragma once
// One control connection: the descriptor it is built from and the association that sends raw
// bytes over it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class ISocketApi;
class CDcmAssocParams;
class CtrlSocketClient;
struct CtrlSocketConfig;

// The 16-byte descriptor an association is built from.
struct CtrlAssocDesc {
    std::int32_t socket;
    std::uint32_t localIp;  // host order
    std::uint32_t targetIp; // host order
    std::uint16_t port;     // network order
    std::uint16_t kind;     // 4
};
static_assert(sizeof(CtrlAssocDesc) == 16);

enum : std::uint8_t {
    SOCK_STATUS_IDLE = 0,
    SOCK_STATUS_CONNECT = 1,
    SOCK_STATUS_SENDING = 2,
    SOCK_STATUS_FAILED = 8, // a flag bit
};

class CdcmCtrlAssoc {
public:
    // `managerParams` is released when a send in the failed state runs in mode 0.
    CdcmCtrlAssoc(const CtrlAssocDesc& desc, ISocketApi& sockets, const CtrlSocketConfig& config,
                  CDcmAssocParams* managerParams);
    ~CdcmCtrlAssoc();
    CdcmCtrlAssoc(const CdcmCtrlAssoc&) = delete;
    CdcmCtrlAssoc& operator=(const CdcmCtrlAssoc&) = delete;

    // Sends `length` bytes of `data` unchanged. Returns 0 when all were sent, else 1.
    // Ownership: when the send gives the block up (failed state, socket not writable, socket
    // buffers full) it frees it and `data` is null on return; otherwise the caller keeps it.
    int dataSend(std::unique_ptr<std::uint8_t[]>& data, std::size_t length);
    // Closes the socket; a closed socket is never closed again.
    void Close();

    std::uint32_t m_targetIp;
    std::uint32_t m_localIp;
    std::uint8_t m_flag = 1;
    std::uint8_t m_kind;
    std::uint16_t m_port; // network order
    std::int32_t m_socket;
    std::uint8_t m_status = SOCK_STATUS_CONNECT;
    std::vector<std::uint8_t> m_sendBuffer; // 1,024,000 bytes, zero-filled; no operation uses it
    std::int32_t m_word1 = 0;
    std::int32_t m_word2 = 0;
    std::int32_t m_failedSends = 0;
    CtrlSocketClient* m_owner = nullptr;
    std::int32_t m_word3 = 0;

private:
    int GiveUpAfterRetries(std::size_t sentSoFar);

    ISocketApi& m_sockets;
    const CtrlSocketConfig& m_config;
    CDcmAssocParams* m_managerParams;
};
