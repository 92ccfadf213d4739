/*
 * Registers the edit-history elements of group 0021 in the toolkit's global dictionary while
 * holding its write lock. A once flag means only the first PrepareDataDictionary call adds them,
 * and every call then reports whether a dictionary is loaded.
 */
#include "imagestore/PrivateDictionary.h"

#include "imagestore/StoreOutput.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdicent.h>
#include <dcmtk/dcmdata/dcdict.h>

#include <mutex>

namespace {

void AddEntry(DcmDataDictionary& dict, std::uint16_t element, DcmEVR vr, const char* name) {
    const DcmTagKey key(kHistoryGroup, element);
    // A range entry (such as the private creators' one) does not count: the exact tag is added.
    const DcmDictEntry* existing = dict.findEntry(key, nullptr);
    if (existing != nullptr && !existing->isRepeating())
        return;
    // VM 1, version "dicom2004", no private creator; the dictionary owns the entry.
    dict.addEntry(
        new DcmDictEntry(kHistoryGroup, element, DcmVR(vr), name, 1, 1, "dicom2004", OFTrue, nullptr));
}

void RegisterEntries() {
    // The write lock is held across all 47 additions, so the wrunlock below must be reached after
    // every wrlock.
    DcmDataDictionary& dict = dcmDataDict.wrlock();
    AddEntry(dict, kModifyInfoElement, EVR_LO, "ModifyInfo");
    AddEntry(dict, kSaveNumElement, EVR_UL, "SaveNum");
    // Triplet k starts at 0x2002 + 3k, so with 15 triplets the last one (k = 14) is 0x202C, 0x202D
    // and 0x202E.
    for (int k = 0; k < kHistoryTriplets; ++k) {
        AddEntry(dict, SaveTimeElement(k), EVR_DA, "SaveTime");
        AddEntry(dict, ActionNumElement(k), EVR_UL, "ActionNum");
        AddEntry(dict, ActionDescElement(k), EVR_US, "ActionDesc");
    }
    dcmDataDict.wrunlock();
}

} // namespace

bool PrepareDataDictionary() {
    static std::once_flag once;
    // Concurrent first callers wait until registration has finished, so none of them sees a
    // half-filled dictionary.
    std::call_once(once, RegisterEntries);
    if (dcmDataDict.isDictionaryLoaded())
        return true;
    StorePrint(StoreStream::Err,
               "Warning: no data dictionary loaded, check environment variable: DCMDICTPATH\n");
    return false;
}
