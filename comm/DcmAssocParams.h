#pragma once
// Holders of DICOM network associations. Nothing in the workstation creates an association or a
// network, so at run time both stay empty; their teardown releases whatever they hold through the
// toolkit. The toolkit's objects stay behind an opaque handle so this header names none of them.

#include <array>
#include <cstdint>

struct DcmNetworkHandle;     // the toolkit's network
struct DcmAssociationHandle; // the toolkit's association

class CDcmAssocParams {
public:
    CDcmAssocParams() = default;
    ~CDcmAssocParams();
    CDcmAssocParams(const CDcmAssocParams&) = delete;
    CDcmAssocParams& operator=(const CDcmAssocParams&) = delete;

    // Drops and destroys the association, then drops the network. Returns 0.
    int Release();

    DcmNetworkHandle* m_network = nullptr;
    std::uint8_t m_flag = 0;
    std::int32_t m_word1 = 0;
    std::int32_t m_word2 = 0;
    std::int32_t m_handle = -1;
    DcmAssociationHandle* m_association = nullptr;
    std::int32_t m_timeout = 50;
    std::uint32_t m_maxPdu = 16384;
    char m_aeTitle[128] = "1.2.3.4.5.6.7";
};

class CDcmAssocTable {
public:
    struct Slot {
        std::uint8_t flag = 0;
        std::int32_t word1 = 0;
        std::int32_t word2 = 0;
        std::int32_t handle = -1;
        DcmAssociationHandle* association = nullptr;
    };

    CDcmAssocTable() = default;
    ~CDcmAssocTable();
    CDcmAssocTable(const CDcmAssocTable&) = delete;
    CDcmAssocTable& operator=(const CDcmAssocTable&) = delete;

    std::int32_t m_word = 0;
    DcmNetworkHandle* m_network = nullptr;
    std::array<Slot, 16> m_slots{};
    std::int32_t m_value30 = 30;
    std::int32_t m_value16384 = 16384;
    std::int32_t m_value21 = 21;
};

// For tests and tools: a requestor network of the toolkit (opens no socket), or null on failure.
DcmNetworkHandle* CreateRequestorNetwork(int timeoutSeconds);
