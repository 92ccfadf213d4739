// The edit history in private elements of group 0021 of a picture's own DICOM file.
#include "imagestore/DcmConverter.h"

#include "imagestore/DatasetSteps.h"

#include "imagestore/PrivateDictionary.h"
#include "imagestore/StoreFiles.h"
#include "imagestore/StoreOutput.h"
#include "platform/fileio/InputFile.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr const char* kDealInfoTempFile = "DealInfo_t.dcm";
// Elements longer than this (the pixel data) stay in the file and are read when needed.
constexpr Uint32 kMaxReadLength = 4096;

void Line(const std::string& text) {
    StorePrint(StoreStream::Out, text + "\r\n");
}

DcmTagKey Key(std::uint16_t element) {
    return DcmTagKey(kHistoryGroup, element);
}

// Number of values of an element holding US values; false when it cannot be read as such.
bool GetUint16Values(DcmItem* dataset, const DcmTagKey& key, const Uint16*& values, unsigned long& count) {
    values = nullptr;
    count = 0;
    DcmElement* element = nullptr;
    if (dataset->findAndGetElement(key, element).bad() || element == nullptr)
        return false;
    if (element->getLength() == 0)
        return element->getVR() == EVR_US;
    return dataset->findAndGetUint16Array(key, values, &count).good() && values != nullptr;
}

// A stored file loaded for one of the history routines, with the input that the toolkit goes on
// reading its long elements from (declared first, so it outlives the file).
struct HistoryFile {
    explicit HistoryFile(const std::string& path) : input(path) {}
    fileio::InputFile input;
    DcmFileFormat file;
};

// The file at `path` loaded for the history routine `routine`; nothing when the data dictionary is
// missing or when the file cannot be loaded (with the routine's line).
std::unique_ptr<HistoryFile> LoadForHistory(const std::string& path, const char* routine) {
    if (!PrepareDataDictionary())
        return nullptr;
    auto loaded = std::make_unique<HistoryFile>(path);
    if (!LoadStoredFile(loaded->file, loaded->input)) {
        Line(std::string(routine) + ":load dcm file:s%");
        return nullptr;
    }
    return loaded;
}

} // namespace

bool LoadStoredFile(DcmFileFormat& file, const fileio::InputFile& input) {
    // The toolkit reads the long elements later through the same name.
    return input.Ok() && file.loadFile(input.OpenedPath().c_str(), EXS_Unknown, EGL_noChange, kMaxReadLength,
                                       ERM_autoDetect)
                             .good();
}

int CDcmConverter::insertDealInfo(const std::string& strInDcmFile, const PicActions* pstPicSave) {
    if (strInDcmFile.empty() || pstPicSave == nullptr)
        return 1;
    const std::unique_ptr<HistoryFile> loaded = LoadForHistory(strInDcmFile, "insertDealInfo");
    if (!loaded)
        return 1;
    DcmFileFormat& fileformat = loaded->file;
    DcmDataset* dataset = fileformat.getDataset();

    bool ok = true;
    if (!dataset->tagExists(Key(kModifyInfoElement)))
        ok = dataset->putAndInsertString(Key(kModifyInfoElement), kModifyInfoText).good();
    Uint32 oldCount = 0;
    if (dataset->tagExists(Key(kSaveNumElement))) {
        if (dataset->findAndGetUint32(Key(kSaveNumElement), oldCount).good())
            dataset->findAndDeleteElement(Key(kSaveNumElement));
        else
            oldCount = 0;
    }
    const std::uint32_t saveCount = std::min(pstPicSave->saveNum, kMaxSaves);
    if (ok)
        ok = dataset->putAndInsertUint32(Key(kSaveNumElement), saveCount).good();

    // Remove the saves written before; the count comes from the file, so it is bounded by what
    // the dictionary knows.
    const int oldSaves = static_cast<int>(std::min<Uint32>(oldCount, kHistoryTriplets));
    for (int i = 0; i < oldSaves; ++i) {
        const DcmTagKey keys[3] = {Key(SaveTimeElement(i)), Key(ActionNumElement(i)),
                                   Key(ActionDescElement(i))};
        if (std::any_of(std::begin(keys), std::end(keys),
                        [&](const DcmTagKey& k) { return dataset->tagExists(k); }))
            for (const DcmTagKey& k : keys)
                dataset->findAndDeleteElement(k);
    }

    for (std::uint32_t j = 0; j < saveCount; ++j) {
        const PicSaveRecord& save = pstPicSave->saves[j];
        const int i = static_cast<int>(j);
        const std::uint32_t n = std::min(save.actionNum, kMaxActions);
        const std::string saveTime(save.saveTime, strnlen(save.saveTime, kSaveTimeSize - 1));
        if (ok)
            ok = dataset->putAndInsertString(Key(SaveTimeElement(i)), saveTime.c_str()).good();
        if (ok)
            ok = dataset->putAndInsertUint32(Key(ActionNumElement(i)), n).good();
        if (ok) {
            // Each action as four 16-bit values: type low, type high, value low, value high.
            std::vector<Uint16> values(4 * std::size_t(n) + 1);
            for (std::uint32_t k = 0; k < n; ++k) {
                const auto type = static_cast<std::uint32_t>(save.actions[k].type);
                const auto value = static_cast<std::uint32_t>(save.actions[k].value);
                values[4 * k] = Uint16(type & 0xFFFF);
                values[4 * k + 1] = Uint16(type >> 16);
                values[4 * k + 2] = Uint16(value & 0xFFFF);
                values[4 * k + 3] = Uint16(value >> 16);
            }
            ok = dataset->putAndInsertUint16Array(Key(ActionDescElement(i)), values.data(), 4 * n).good();
        }
        if (!ok)
            Line("insertDealInfo:insert action failed(s%)");
    }
    // A history that could not be put whole is not written at all.
    if (!ok)
        return 1;

    if (!storefiles::RemoveFile(kDealInfoTempFile)) {
        StorePrint(StoreStream::Err, std::string("Error: cannot remove ") + kDealInfoTempFile +
                                         ": writing file: " + strInDcmFile + "\n");
        return 1;
    }
    const OFCondition st =
        fileformat.saveFile(kDealInfoTempFile, EXS_Unknown, EET_UndefinedLength, EGL_recalcGL, EPD_noChange);
    if (st.bad()) {
        StorePrint(StoreStream::Err,
                   std::string("Error: ") + st.text() + ": writing file: " + strInDcmFile + "\n");
        storefiles::RemoveFile(kDealInfoTempFile);
        return 1;
    }
    fileformat.clear(); // the DICOM file is no longer held open
    // Put in place through a temporary file beside it: a failed copy leaves the old file whole.
    const bool replaced = storefiles::ReplaceWithCopy(kDealInfoTempFile, strInDcmFile);
    storefiles::RemoveFile(kDealInfoTempFile);
    if (!replaced) {
        StorePrint(StoreStream::Err, "Error: cannot replace the file: writing file: " + strInDcmFile + "\n");
        return 1;
    }
    return 0;
}

int CDcmConverter::readDealInfo(const std::string& strInDcmFile, PicActions* pstPicSave) {
    if (pstPicSave == nullptr) {
        Line("ERROR/readDealInfo:the inputed pstPicSave is null");
        return 1;
    }
    const std::unique_ptr<HistoryFile> loaded = LoadForHistory(strInDcmFile, "readDealInfo");
    if (!loaded)
        return 1;
    return ReadHistoryElements(*loaded->file.getDataset(), *pstPicSave);
}

int ReadHistoryElements(DcmItem& dataset, PicActions& history) {
    if (!dataset.tagExists(Key(kModifyInfoElement))) {
        history.saveNum = 0;
        Line("INFO/readDealInfo:There is no deal info in the file");
        return 1;
    }
    if (dataset.tagExists(Key(kSaveNumElement))) {
        Uint32 saveNum = 0;
        if (dataset.findAndGetUint32(Key(kSaveNumElement), saveNum).bad()) {
            Line("readDealInfo:read DCM_SaveNum failed");
            return 1;
        }
        history.saveNum = std::min<Uint32>(saveNum, kMaxSaves); // values from a file are bounded
    }
    for (std::uint32_t j = 0; j < history.saveNum; ++j) {
        const int i = static_cast<int>(j);
        PicSaveRecord& save = history.saves[j];
        const char* saveTime = nullptr;
        if (dataset.findAndGetString(Key(SaveTimeElement(i)), saveTime).good() && saveTime != nullptr &&
            *saveTime != '\0') {
            std::memset(save.saveTime, 0, sizeof save.saveTime);
            std::strncpy(save.saveTime, saveTime, kSaveTimeSize - 1);
        }
        if (!dataset.tagExists(Key(ActionNumElement(i))) || !dataset.tagExists(Key(ActionDescElement(i))))
            continue;
        Uint32 actionNum = 0;
        const Uint16* values = nullptr;
        unsigned long count = 0;
        const bool ok = dataset.findAndGetUint32(Key(ActionNumElement(i)), actionNum).good() &&
                        GetUint16Values(&dataset, Key(ActionDescElement(i)), values, count);
        if (ok) {
            save.actionNum = std::min<Uint32>(actionNum, kMaxActions);
            // No more values than the save's own actions take.
            const unsigned long kept = std::min<unsigned long>(count, 4UL * save.actionNum);
            for (unsigned long k = 0; k < kept; ++k) {
                PicAction& action = save.actions[k / 4];
                auto type = static_cast<std::uint32_t>(action.type);
                auto value = static_cast<std::uint32_t>(action.value);
                switch (k % 4) {
                case 0:
                    type = (type & 0xFFFF0000u) | values[k];
                    break;
                case 1:
                    type = (type & 0x0000FFFFu) | std::uint32_t(values[k]) << 16;
                    break;
                case 2:
                    value = (value & 0xFFFF0000u) | values[k];
                    break;
                default:
                    value = (value & 0x0000FFFFu) | std::uint32_t(values[k]) << 16;
                    break;
                }
                action.type = static_cast<PicActionType>(type);
                action.value = static_cast<std::int32_t>(value);
            }
        }
        if (!ok || count / 4 != actionNum)
            Line("readDealInfo:read DCM_ActionNum&DCM_ActionDesc(" + std::to_string(j) + ") failed");
    }
    return 0;
}
