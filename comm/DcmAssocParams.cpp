/*
 * Tears down the toolkit's association and network objects that sit behind the opaque handles.
 * Each drop reports a bad condition through the toolkit's dump and carries on. It then deletes the
 * handle and nulls the caller's pointer, so a second Release, or the destructor after one, finds
 * nothing left.
 */
#include "comm/DcmAssocParams.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmnet/assoc.h>
#include <dcmtk/dcmnet/cond.h>

// The opaque handles wrap the toolkit's structures.
struct DcmNetworkHandle {
    T_ASC_Network* network = nullptr;
};
struct DcmAssociationHandle {
    T_ASC_Association* association = nullptr;
};

namespace {

void DropAssociation(DcmAssociationHandle*& handle) {
    if (!handle)
        return;
    if (handle->association) {
        OFCondition cond = ASC_dropAssociation(handle->association);
        if (cond.bad())
            DimseCondition::dump(cond);
        cond = ASC_destroyAssociation(&handle->association);
        if (cond.bad())
            DimseCondition::dump(cond);
    }
    delete handle;
    handle = nullptr;
}

void DropNetwork(DcmNetworkHandle*& handle) {
    if (!handle)
        return;
    if (handle->network) {
        OFCondition cond = ASC_dropNetwork(&handle->network);
        if (cond.bad())
            DimseCondition::dump(cond);
    }
    delete handle;
    handle = nullptr;
}

} // namespace

CDcmAssocParams::~CDcmAssocParams() {
    Release();
}

int CDcmAssocParams::Release() {
    // The association is dropped before the network, both here and in the table's destructor.
    DropAssociation(m_association);
    DropNetwork(m_network);
    return 0;
}

CDcmAssocTable::~CDcmAssocTable() {
    for (Slot& slot : m_slots)
        DropAssociation(slot.association);
    DropNetwork(m_network);
}

DcmNetworkHandle* CreateRequestorNetwork(int timeoutSeconds) {
    T_ASC_Network* network = nullptr;
    // Port 0 as a requestor; on failure no handle is made and the function returns null.
    if (ASC_initializeNetwork(NET_REQUESTOR, 0, timeoutSeconds, &network).bad())
        return nullptr;
    return new DcmNetworkHandle{network};
}
