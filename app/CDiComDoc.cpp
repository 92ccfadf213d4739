#include "app/CDiComDoc.h"

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

bool CDiComDoc::OnNewDocument() {
    m_pathName.clear();
    m_title = "Untitled";
    return true;
}

bool CDiComDoc::OnOpenDocument(const std::string& path) {
    if (path.empty())
        return false;
    // Without O_NONBLOCK a named pipe would hold the program until some writer opened it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    ::close(fd);
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return false;
    return true;
}

void CDiComDoc::SetPathName(const std::string& path) {
    m_pathName = path;
    m_title = std::filesystem::path(path).filename().string();
}
