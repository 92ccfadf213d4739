#include "acquire/ImportImageFile.h"

#include "acquire/StoreNewImage.h"
#include "imagestore/StoreFiles.h"
#include "platform/dib/ImageLoaders.h"
#include "platform/process/ChildProcess.h"
#include "services/ImageSource.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

namespace {

namespace fs = std::filesystem;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Loads with a loader object and takes a copy of its picture; the loader goes with its own.
bool LoadWith(CImageLoader& loader, const std::string& path, CDib& picture) {
    if (!loader.Load(path) || loader.GetDib() == nullptr)
        return false;
    std::optional<CDib::Block> copy = DuplicateGlobalBlock(loader.GetDib()->GetHandle());
    return copy && picture.Attach(std::move(*copy));
}

std::string ConverterPath(const ImportSetup& setup) {
    if (!setup.converter.empty())
        return setup.converter;
    std::error_code ec;
    const fs::path folder = fs::current_path(ec);
    return ec ? std::string() : (folder / "readtif").string();
}

// Runs the converter on ./impt_t.tif; true once it has ended within its attempts.
bool RunConverter(const ImportSetup& setup) {
    // Relative names: the converter runs in the working directory, the program's folder.
    auto converter = proc::ChildProcess::Start({ConverterPath(setup), "impt_t.tif", "edit_t.bmp"});
    if (!converter)
        return false;
    for (int attempt = 0; attempt < setup.attempts; ++attempt) {
        if (converter->WaitForExit(setup.attemptWait))
            return true;
    }
    converter->Kill();
    return false;
}

// The TIFF converted into ./edit_t.bmp and loaded from there.
bool LoadTiff(const std::string& path, const ImportSetup& setup, CDib& picture) {
    std::error_code ec;
    // The chosen file may be the converter's own input: then it is neither replaced nor removed.
    const bool isCopy = fs::equivalent(path, kImportTiffCopy, ec);
    // A bitmap left from before must never be taken for this picture.
    if (!storefiles::RemoveFile(kImportBitmap))
        return false;
    if (!isCopy) {
        if (!storefiles::RemoveFile(kImportTiffCopy) || !fs::copy_file(path, kImportTiffCopy, ec) || ec) {
            storefiles::RemoveFile(kImportTiffCopy);
            return false;
        }
    }
    // The converter writes its bitmap under another name and renames it when complete, so a
    // bitmap that exists once it has ended is whole.
    const bool converted = RunConverter(setup) && picture.Load(kImportBitmap);
    if (!isCopy)
        storefiles::RemoveFile(kImportTiffCopy);
    return converted;
}

bool LoadPicture(const std::string& path, const ImportSetup& setup, CDib& picture) {
    const std::string extension = Lower(fs::path(path).extension().string());
    if (extension == ".gif") {
        CGif loader;
        return LoadWith(loader, path, picture);
    }
    if (extension == ".jpg" || extension == ".jpe" || extension == ".jpeg") {
        CJpeg loader;
        return LoadWith(loader, path, picture);
    }
    if (extension == ".pcx") {
        CPcx loader;
        return LoadWith(loader, path, picture);
    }
    if (extension == ".tga") {
        CTga loader;
        return LoadWith(loader, path, picture);
    }
    if (extension == ".tif" || extension == ".tiff")
        return LoadTiff(path, setup, picture);
    if (extension == ".bmp")
        return picture.Load(path);
    return false;
}

} // namespace

std::optional<CDib::Block> DuplicateGlobalBlock(const CDib::Block* block) {
    if (block == nullptr)
        return std::nullopt;
    try {
        return CDib::Block(*block);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

bool ImportImageFile(const std::string& path) {
    return ImportImageFile(path, ImportSetup{});
}

bool ImportImageFile(const std::string& path, const ImportSetup& setup) {
    CDib picture;
    if (!LoadPicture(path, setup, picture))
        return false;
    if (picture.GetBitCount() == 32)
        picture.ConvertFormat(24);
    return StoreNewImage(picture, SRC_IMPORT);
}
