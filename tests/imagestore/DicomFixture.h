#pragma once
// Reading and building DICOM files in the tests, independently of the store's own code paths.
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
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
