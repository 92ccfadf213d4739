#pragma once
// The communication object: a control-socket server and client with their association records,
// built when the process starts and left idle. Nothing in the workstation starts it; building and
// destroying it opens no socket, binds no port and connects no database.

#include "comm/CtrlSocket.h"
#include "comm/CtrlSocketConfig.h"
#include "comm/DcmAssocParams.h"
#include "records/PatientDb.h"

#include <cstdint>

class ISocketApi;

class CDcmCommManager {
public:
    explicit CDcmCommManager(ISocketApi& sockets, const CtrlSocketConfig& config = g_ctrlSocketConfig,
                             std::uint16_t port = kCtrlSocketPort);
    CDcmCommManager();
    ~CDcmCommManager() = default;
    CDcmCommManager(const CDcmCommManager&) = delete;
    CDcmCommManager& operator=(const CDcmCommManager&) = delete;

    // Destroyed in reverse order: database, table, parameters, client, server.
    CtrlSocketServer m_server;
    CtrlSocketClient m_client;
    CDcmAssocParams m_assocParams;
    CDcmAssocTable m_assocTable;
    CPatientDb m_patientDb; // never connected
};

// Built with the process's global objects, after the toolkit's data dictionary. The normal
// shut-down ends the process at once, so its teardown does not run then.
extern CDcmCommManager g_commManager;
