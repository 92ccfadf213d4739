#pragma once
// Reading and building DICOM files in the tests, independently of the store's own code paths.
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include <memory>
#include <string>

inline std::unique_ptr<DcmFileFormat> LoadDicom(const std::string& path) {
    auto file = std::make_unique<DcmFileFormat>();
    if (file->loadFile(path.c_str()).bad())
        return nullptr;
    file->loadAllDataIntoMemory();
    return file;
}

// The compressed pixel data of a loaded file: the sequence of its fragments and the first fragment
// after the offset table, with its bytes; nulls and no bytes where the file has none.
struct FirstFragment {
    DcmPixelSequence* sequence = nullptr;
    DcmPixelItem* item = nullptr;
    std::string bytes;
};

inline FirstFragment FirstFragmentOf(DcmFileFormat& file) {
    FirstFragment first;
    DcmElement* element = nullptr;
    DcmPixelItem* item = nullptr;
    Uint8* bytes = nullptr;
    if (file.getDataset()->findAndGetElement(DCM_PixelData, element).bad() ||
        static_cast<DcmPixelData*>(element)
            ->getEncapsulatedRepresentation(file.getDataset()->getOriginalXfer(), nullptr, first.sequence)
            .bad() ||
        first.sequence->getItem(item, 1).bad() || item->getUint8Array(bytes).bad() || bytes == nullptr)
        return {};
    first.item = item;
    first.bytes.assign(reinterpret_cast<const char*>(bytes), item->getLength());
    return first;
}

inline bool PutBytes(DcmPixelItem& item, const std::string& bytes) {
    return item.putUint8Array(reinterpret_cast<const Uint8*>(bytes.data()), bytes.size()).good();
}

inline std::string ElementText(DcmItem* item, const DcmTagKey& tag) {
    OFString value;
    DcmElement* element = nullptr;
    if (item->findAndGetElement(tag, element).bad() || element == nullptr)
        return "<absent>";
    element->getOFStringArray(value);
    return value.c_str();
}

inline bool SaveDicom(DcmFileFormat& file, const std::string& path) {
    return file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good();
}
