#pragma once
// The control-socket server and client. Built with the communication object and never started by
// the workstation; constructing or destroying them makes no socket call.

#include "comm/CdcmCtrlAssoc.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class ISocketApi;
class CDcmAssocParams;
struct CtrlSocketConfig;

class CtrlSocket {
public:
    CtrlSocket(ISocketApi& sockets, const CtrlSocketConfig& config, std::uint16_t port)
        : m_sockets(sockets), m_config(config), m_port(port) {}
    virtual ~CtrlSocket() = default;
    CtrlSocket(const CtrlSocket&) = delete;
    CtrlSocket& operator=(const CtrlSocket&) = delete;

    virtual int Start() { return 0; }
    virtual int Spare() { return 0; }
    virtual int dataSend(std::unique_ptr<std::uint8_t[]>& data, std::size_t length);

    int GetSocket() const { return m_socket; }

protected:
    ISocketApi& m_sockets;
    const CtrlSocketConfig& m_config;
    std::uint16_t m_port;
    int m_socket = -1;
};

class CtrlSocketServer : public CtrlSocket {
public:
    using CtrlSocket::CtrlSocket;
    // Listens on the control port: 0 listening, 1 failed. Nothing accepts or receives.
    int Start() override;
    int dataSend(std::unique_ptr<std::uint8_t[]>& data, std::size_t length) override;
};

class CtrlSocketClient : public CtrlSocket {
public:
    CtrlSocketClient(ISocketApi& sockets, const CtrlSocketConfig& config, std::uint16_t port,
                     CDcmAssocParams* managerParams)
        : CtrlSocket(sockets, config, port), m_managerParams(managerParams) {}
    ~CtrlSocketClient() override;

    // Connects to the target address: 0 connected with an association, 1 failed.
    int Start() override;
    // Forwards to the association; see CdcmCtrlAssoc::dataSend for who frees `data`.
    int dataSend(std::unique_ptr<std::uint8_t[]>& data, std::size_t length) override;

    CdcmCtrlAssoc* GetAssoc() const { return m_assoc.get(); }

private:
    CDcmAssocParams* m_managerParams;
    std::unique_ptr<CDcmAssocParams> m_ownParams; // nothing sets it
    std::unique_ptr<CdcmCtrlAssoc> m_assoc;
};
