#include "platform/keyboard/OnScreenKeyboard.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace osk {

namespace {

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::string FindKeyboardProgram(std::string_view searchPath) {
    std::vector<std::string_view> folders;
    while (true) {
        const std::size_t colon = searchPath.find(':');
        const std::string_view folder = searchPath.substr(0, colon);
        if (!folder.empty() && folder.front() == '/')
            folders.push_back(folder);
        if (colon == std::string_view::npos)
            break;
        searchPath.remove_prefix(colon + 1);
    }
    for (const char* program : kKeyboardPrograms) {
        for (std::string_view folder : folders) {
            const std::string path = (std::filesystem::path(folder) / program).string();
            if (IsExecutableFile(path))
                return path;
        }
    }
    return {};
}

bool StartKeyboard(std::string_view searchPath) {
    const std::string program = FindKeyboardProgram(searchPath);
    if (program.empty())
        return false;
    // Everything the children need is made before the fork: between fork and exec only calls that
    // are safe in a child of a threaded process are made.
    std::vector<char> path(program.begin(), program.end());
    path.push_back('\0');
    char* const argv[] = {path.data(), nullptr};

    // The child starts a grandchild in a session of its own and ends at once; the grandchild
    // becomes the keyboard and is adopted by init, so nothing is left to wait for here.
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::close_range(3, ~0U, 0); // the program's files, sockets and display connection stay here
            ::execv(argv[0], argv);
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool StartKeyboard() {
    const char* path = std::getenv("PATH");
    return StartKeyboard(path ? std::string_view(path) : std::string_view());
}

} // namespace osk
