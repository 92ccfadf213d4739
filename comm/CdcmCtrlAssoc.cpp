/*
 * Sends raw byte blocks over one connected control socket and keeps a status that moves between
 * connected, sending and a failed bit. dataSend checks the status and the socket, then loops over
 * partial sends with short sleeps between them. When the retries run out, GiveUpAfterRetries
 * settles the status. A block left partly sent, or ten sends in a row that run out of retries,
 * sets the failed bit; after that, sends in modes 0 to 2 close the socket and refuse.
 */
#include "comm/CdcmCtrlAssoc.h"

#include "comm/CommOutput.h"
#include "comm/CtrlSocketConfig.h"
#include "comm/DcmAssocParams.h"
#include "comm/SocketApi.h"

#include <cerrno>
#include <string>

namespace {
constexpr std::size_t kSendBufferBytes = 1024000;
constexpr int kSendRetries = 5;
constexpr int kRetryDelayMs = 100;
constexpr int kFailuresUntilFailed = 10;

bool IsBufferFull(int error) {
    return error == ENOBUFS || error == EAGAIN || error == EWOULDBLOCK;
}
} // namespace

CdcmCtrlAssoc::CdcmCtrlAssoc(const CtrlAssocDesc& desc, ISocketApi& sockets, const CtrlSocketConfig& config,
                             CDcmAssocParams* managerParams)
    : m_targetIp(desc.targetIp), m_localIp(desc.localIp), m_kind(static_cast<std::uint8_t>(desc.kind)),
      m_port(desc.port), m_socket(desc.socket), m_sendBuffer(kSendBufferBytes, 0), m_sockets(sockets),
      m_config(config), m_managerParams(managerParams) {}

CdcmCtrlAssoc::~CdcmCtrlAssoc() {
    Close();
}

void CdcmCtrlAssoc::Close() {
    if (m_socket >= 0) {
        m_sockets.Close(m_socket);
        m_socket = -1;
    }
}

int CdcmCtrlAssoc::dataSend(std::unique_ptr<std::uint8_t[]>& data, std::size_t length) {
    // In the failed state, modes 0 to 2 close the socket and free the block, and mode 0 also
    // releases the manager's parameters; any other mode goes on to send.
    if (m_status & SOCK_STATUS_FAILED) {
        if (m_config.mode == 0 || m_config.mode == 1 || m_config.mode == 2) {
            Close();
            CommPrint("ERROR: CdcmCtrlAssoc::dataSend's status is not SOCK_STATUS_CONNECT");
            data.reset();
            if (m_config.mode == 0 && m_managerParams)
                m_managerParams->Release();
            return 1;
        }
    } else if (m_status == SOCK_STATUS_IDLE) {
        // An idle association refuses and leaves the block with the caller.
        CommPrint("ERROR: CdcmCtrlAssoc::dataSend's status is IDLE");
        return 1;
    }

    if (!data && length > 0)
        return 1;
    if (m_socket < 0 || m_sockets.CanWrite(m_socket) != 1) {
        data.reset();
        return 1;
    }

    m_status = SOCK_STATUS_SENDING;
    std::size_t sent = 0;
    // At most kSendRetries + 1 = 6 send attempts with 100 ms pauses between them, so a stuck send
    // gives up after about 500 ms. Example: 1000 bytes sent as 600 and then 400 finish on the
    // second pass with the status back at connected.
    for (int retries = 0;; ++retries) {
        if (sent < length) {
            long n = m_sockets.Send(m_socket, data.get() + sent, length - sent);
            // Only a full-buffer error ends the loop at once; other errors and zero-byte sends are
            // retried.
            if (n < 0 && IsBufferFull(m_sockets.LastError())) {
                CommPrint("ERROR:dataSend failed due to socket buffer is full(" +
                          std::to_string(m_sockets.LastError()) + ")");
                data.reset();
                // Part of this block is already on the wire: the stream cannot be resumed.
                if (sent > 0)
                    m_status = SOCK_STATUS_FAILED;
                return 1;
            }
            if (n > 0)
                sent += static_cast<std::size_t>(n);
        }
        if (sent >= length) {
            m_failedSends = 0;
            m_status = SOCK_STATUS_CONNECT;
            return 0;
        }
        // This path does not free the block, so the caller still owns it.
        if (retries == kSendRetries)
            return GiveUpAfterRetries(sent);
        m_sockets.SleepMs(kRetryDelayMs);
    }
}

int CdcmCtrlAssoc::GiveUpAfterRetries(std::size_t sentSoFar) {
    m_status = SOCK_STATUS_CONNECT;
    ++m_failedSends;
    // Bytes already sent without the rest leave the peer out of step: no later send can mend that.
    if (sentSoFar > 0 || m_failedSends >= kFailuresUntilFailed)
        m_status = SOCK_STATUS_FAILED;
    return 1;
}
