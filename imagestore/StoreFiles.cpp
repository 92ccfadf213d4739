/*
 * Wraps POSIX calls for the store's file steps. Removal counts an absent file as success, folder
 * creation accepts an existing directory, and a copy streams through a temporary that only Commit
 * puts over the target.
 */
#include "imagestore/StoreFiles.h"

#include "platform/fileio/AtomicFile.h"
#include "platform/fileio/InputFile.h"

#include <cerrno>
#include <cstdint>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace storefiles {

bool RemoveFile(const std::string& path) {
    // errno is read only when unlink failed, so ENOENT here means the file was already gone.
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool ReplaceWithCopy(const std::string& source, const std::string& target) {
    fileio::InputFile in(source);
    if (!in.Ok())
        return false;
    fileio::AtomicFile out(target, fileio::WritePolicy{.refuseReadOnly = true});
    // Any return before Commit leaves the target as it was, and the copy moves in 1 MiB chunks.
    std::vector<std::uint8_t> buffer(1 << 20);
    for (;;) {
        const long long n = in.Read(buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (!out.Write(buffer.data(), static_cast<std::size_t>(n)))
            return false;
    }
    return out.Commit();
}

bool MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    // EEXIST from mkdir also covers a non-directory of that name, which is reported as ENOTDIR.
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

} // namespace storefiles
