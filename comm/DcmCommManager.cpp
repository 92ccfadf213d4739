/*
 * Defines the global control configuration and the process-wide communication manager, which runs
 * on the system socket interface.
 */
#include "comm/DcmCommManager.h"

#include "comm/SocketApi.h"

CtrlSocketConfig g_ctrlSocketConfig;

CDcmCommManager::CDcmCommManager(ISocketApi& sockets, const CtrlSocketConfig& config, std::uint16_t port)
    : m_server(sockets, config, port), m_client(sockets, config, port, &m_assocParams) {}

CDcmCommManager::CDcmCommManager() : CDcmCommManager(SystemSocketApi()) {}

CDcmCommManager g_commManager;
