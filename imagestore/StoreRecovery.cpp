#include "imagestore/StoreRecovery.h"

#include "imagestore/ImagePath.h"
#include "imagestore/ScratchFiles.h"
#include "platform/fileio/AtomicFile.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/oflog/oflog.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <utility>

namespace storerecovery {
namespace {

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::int64_t ModifiedNs(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    return std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
}

// A half-written temporary is what a kill leaves, not a fault: the toolkit's complaints about one are
// not shown while it is judged.
class QuietReading {
public:
    QuietReading() { m_logger.setLogLevel(OFLogger::OFF_LOG_LEVEL); }
    ~QuietReading() { m_logger.setLogLevel(m_previous); }
    QuietReading(const QuietReading&) = delete;
    QuietReading& operator=(const QuietReading&) = delete;

private:
    OFLogger m_logger = OFLog::getLogger("dcmtk.dcmdata");
    dcmtk::log4cplus::LogLevel m_previous = m_logger.getLogLevel();
};

// The folder's entries: the names of its files, and its temporaries with the names they stand for.
struct FolderEntries {
    std::unordered_set<std::string> files;
    std::vector<std::pair<std::string, std::string>> temporaries; // (temporary, target)
};

// The whole listing of the folder; nothing when it cannot be opened or its reading fails part way
// (a network file system can end a listing with an error), since a name missing from a listing cut
// short proves nothing.
std::optional<FolderEntries> List(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return std::nullopt;
    FolderEntries entries;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr)
            break;
        const std::string_view target = fileio::TemporaryTarget(entry->d_name);
        if (!target.empty())
            entries.temporaries.emplace_back(entry->d_name, std::string(target));
        else
            entries.files.insert(entry->d_name);
    }
    const bool whole = errno == 0;
    ::closedir(dir);
    if (!whole)
        return std::nullopt;
    return entries;
}

// The image id of a picture file's name ("<id>.dcm"), or nothing for any other name.
std::optional<std::uint32_t> ImageIdOfFileName(const std::string& name) {
    constexpr std::string_view kSuffix = ".dcm";
    if (name.size() <= kSuffix.size() ||
        name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
        return std::nullopt;
    const std::string_view digits(name.data(), name.size() - kSuffix.size());
    std::uint32_t id = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.front() == '0')
        return std::nullopt;
    return id;
}

} // namespace

bool IsWholePictureFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const QuietReading quiet;
    DcmFileFormat file;
    // Every value read now, so that a file cut short anywhere fails the reading itself.
    if (file.loadFile(path.c_str(), EXS_Unknown, EGL_noChange, DCM_MaxReadLength, ERM_fileOnly).bad())
        return false;
    DcmDataset* dataset = file.getDataset();
    if (dataset->loadAllDataIntoMemory().bad())
        return false;
    OFString sopClass;
    OFString photometric;
    Uint16 rows = 0;
    Uint16 columns = 0;
    Uint16 samples = 0;
    Uint16 bitsAllocated = 0;
    if (dataset->findAndGetOFString(DCM_SOPClassUID, sopClass).bad() ||
        sopClass != UID_SecondaryCaptureImageStorage ||
        dataset->findAndGetOFString(DCM_PhotometricInterpretation, photometric).bad() ||
        dataset->findAndGetUint16(DCM_Rows, rows).bad() ||
        dataset->findAndGetUint16(DCM_Columns, columns).bad() ||
        dataset->findAndGetUint16(DCM_SamplesPerPixel, samples).bad() ||
        dataset->findAndGetUint16(DCM_BitsAllocated, bitsAllocated).bad())
        return false;
    const bool grey = samples == 1 && photometric == "MONOCHROME2";
    const bool colour = samples == 3 && photometric == "RGB";
    if (rows == 0 || columns == 0 || bitsAllocated != 8 || !(grey || colour))
        return false;
    DcmElement* pixels = nullptr;
    if (dataset->findAndGetElement(DCM_PixelData, pixels).bad() || pixels == nullptr)
        return false;
    Uint8* bytes = nullptr;
    const std::uint64_t expected = std::uint64_t{rows} * columns * samples;
    const std::uint64_t length = pixels->getLength();
    // A value of odd length is written with one byte of padding.
    return pixels->getUint8Array(bytes).good() && bytes != nullptr &&
           (length == expected || (expected % 2 == 1 && length == expected + 1));
}

std::optional<std::vector<std::uint32_t>> SettleStudyFolder(std::uint32_t patientId, std::uint32_t studyId,
                                                            const std::vector<std::uint32_t>& liveImageIds) {
    const std::string folder = GetImageFolders(patientId, studyId)[2];
    // A study or patient folder that is not there (never made, on a disk not mounted, a link whose
    // folder is away) says nothing of the files it would hold.
    std::optional<FolderEntries> entries = List(folder);
    if (!entries)
        return std::nullopt;

    // The newest picture the folder holds: its files, of live rows or deleted ones (a deleted row's
    // file stays), and the whole temporaries of live rows.
    std::optional<std::uint32_t> newest;
    const auto seen = [&newest](std::uint32_t id) { newest = std::max(newest.value_or(id), id); };
    for (const std::string& name : entries->files)
        if (const std::optional<std::uint32_t> id = ImageIdOfFileName(name))
            seen(*id);

    std::vector<std::uint32_t> missing;
    std::unordered_set<std::string> kept; // temporaries put in place, or whole ones that could not be
    for (const std::uint32_t id : liveImageIds) {
        const std::string file = GetImageFilePath(patientId, studyId, id);
        const std::string name = NameOf(file);
        if (entries->files.count(name) != 0)
            continue;
        // The newest whole one, should a file have left more than one.
        std::vector<std::pair<std::int64_t, std::string>> candidates;
        for (const auto& [temporary, target] : entries->temporaries)
            if (target == name)
                candidates.emplace_back(ModifiedNs(folder + "/" + temporary), temporary);
        std::sort(candidates.rbegin(), candidates.rend());
        bool placed = false;
        bool whole = false;
        std::vector<std::string> unplaced;
        for (const auto& candidate : candidates) {
            const std::string path = folder + "/" + candidate.second;
            if (!IsWholePictureFile(path))
                continue;
            whole = true;
            if (fileio::PutTemporaryInPlace(path, file)) {
                kept.insert(candidate.second);
                placed = true;
                break;
            }
            unplaced.push_back(candidate.second);
        }
        // A whole temporary that could not be put in place is the only copy of its picture: it stays,
        // and so does its row.
        if (!placed)
            kept.insert(unplaced.begin(), unplaced.end());
        if (whole)
            seen(id);
        else
            missing.push_back(id);
    }
    for (const auto& entry : entries->temporaries)
        if (kept.count(entry.first) == 0)
            ::unlink((folder + "/" + entry.first).c_str());

    // Ids only grow, so a store cut short by a kill is the study's newest picture, with the older
    // ones beside it. A missing file with a newer picture in the folder, or with no older one (an
    // empty mount point, a folder a failed store made, a link to an empty folder), is no such cut:
    // its row stays live.
    std::vector<std::uint32_t> gone;
    for (const std::uint32_t id : missing)
        if (newest && *newest < id)
            gone.push_back(id);
    return gone;
}

void RemoveScratchTemporaries() {
    for (const std::string& temporary : fileio::TemporariesOf(kCdibTempFile))
        ::unlink(temporary.c_str());
}

} // namespace storerecovery
