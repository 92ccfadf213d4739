/*
 * Starts and feeds the control sockets. The server creates its socket, binds it and listens. The
 * client connects to the configured target and wraps the socket in a CdcmCtrlAssoc, which does the
 * sending. Each failure prints a line, closes the socket and sets it back to -1. The base class
 * and the server report a send as done without sending anything.
 */
#include "comm/CtrlSocket.h"

#include "comm/CommOutput.h"
#include "comm/CtrlSocketConfig.h"
#include "comm/DcmAssocParams.h"
#include "comm/SocketApi.h"

#include <arpa/inet.h>
#include <new>
#include <string>

namespace {
constexpr int kListenBacklog = 32;
constexpr int kClientBufferBytes = 65536;
} // namespace

int CtrlSocket::dataSend(std::unique_ptr<std::uint8_t[]>&, std::size_t) {
    return 0;
}

int CtrlSocketServer::Start() {
    m_socket = m_sockets.CreateTcpSocket();
    if (m_socket < 0) {
        CommPrint("ERROR:CtrlSocketServer create tcp server socket failed");
        return 1;
    }
    // SO_REUSEADDR is set before bind, so the port can be bound again while its old connections
    // linger; the bind address is the configured local one, where 0 means any.
    if (m_sockets.SetReuseAddress(m_socket) != 0 || m_sockets.Bind(m_socket, m_config.localIp, m_port) != 0) {
        CommPrint("ERROR:CtrlSocketServer bind failed");
        m_sockets.Close(m_socket);
        m_socket = -1;
        return 1;
    }
    if (m_sockets.Listen(m_socket, kListenBacklog) != 0) {
        CommPrint("ERROR:CtrlSocketServer Listen failed");
        m_sockets.Close(m_socket);
        m_socket = -1;
        return 1;
    }
    return 0;
}

int CtrlSocketServer::dataSend(std::unique_ptr<std::uint8_t[]>&, std::size_t) {
    return 0;
}

CtrlSocketClient::~CtrlSocketClient() {
    // The association owns the connected socket and closes it.
    m_assoc.reset();
    m_ownParams.reset();
}

int CtrlSocketClient::Start() {
    // A second Start with an association already in place does nothing and succeeds.
    if (m_assoc)
        return 0;
    m_socket = m_sockets.CreateTcpSocket();
    if (m_socket < 0) {
        CommPrint("ERROR:CtrlSocketServer create tcp server socket failed");
        return 1;
    }
    // The result of setting the 64 KiB buffers is not checked; the connect goes ahead either way.
    m_sockets.SetBufferSizes(m_socket, kClientBufferBytes, kClientBufferBytes);
    // Linux takes 0.0.0.0 as this machine; the unset target address must not reach anything.
    if (m_config.targetIp == 0 || m_sockets.Connect(m_socket, m_config.targetIp, m_port) != 0) {
        CommPrint("ERROR:init connect Server failed(targetIp=" +
                  std::to_string(static_cast<std::int32_t>(m_config.targetIp)) + ")");
        m_sockets.Close(m_socket);
        m_socket = -1;
        return 1;
    }
    // The descriptor carries the port in network order, as CtrlAssocDesc declares it, and kind 4;
    // from here on the association holds the socket and closes it.
    CtrlAssocDesc desc{m_socket, m_config.localIp, m_config.targetIp, htons(m_port), 4};
    try {
        m_assoc = std::make_unique<CdcmCtrlAssoc>(desc, m_sockets, m_config, m_managerParams);
    } catch (const std::bad_alloc&) {
        CommPrint("ERROR:init connect create assoc failed");
        m_sockets.Close(m_socket);
        m_socket = -1;
        return 1;
    }
    m_assoc->m_owner = this;
    return 0;
}

int CtrlSocketClient::dataSend(std::unique_ptr<std::uint8_t[]>& data, std::size_t length) {
    if (!m_assoc) {
        CommPrint("CtrlSocketClient::dataSend failed due to Association is not established");
        return 1;
    }
    return m_assoc->dataSend(data, length);
}
