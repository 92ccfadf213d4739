// readtif IN.tif OUT.bmp
//
// Converts the first page of a TIFF into a BMP: 8-bit with the grey ramp for grey pages (and
// palettes of greys), 24-bit otherwise. The BMP is written under a temporary name in OUT's folder
// and renamed to OUT once complete, so OUT never exists half-written. Exit code 0 on success,
// 1 when the TIFF cannot be read or the BMP cannot be written (no OUT is created then; a file
// already named OUT is left as it was), 2 on a wrong command line.

#include "platform/dib/Dib.h"
#include "platform/dib/ImageLoaders.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The temporary file, removed when the program is ended by a signal midway (the workstation
// kills a converter that takes too long).
char g_tempPath[4096] = {};
volatile std::sig_atomic_t g_tempSet = 0; // g_tempPath holds a whole name

extern "C" void RemoveTempAndExit(int sig) {
    if (g_tempSet != 0)
        ::unlink(g_tempPath);
    ::_exit(128 + sig);
}

int Fail(const char* what, const std::string& path) {
    std::fprintf(stderr, "readtif: %s: %s\n", what, path.c_str());
    return kExitFailed;
}

// Creates an empty, unique file beside `target`; its name, or empty on failure.
std::string CreateTempBeside(const std::string& target) {
    std::string name = target + ".XXXXXX";
    if (name.size() >= sizeof g_tempPath)
        return {};
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return {};
    // mkstemp makes the file private; the BMP gets the permissions of a file made as usual.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    return name;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || argv[1][0] == '\0' || argv[2][0] == '\0') {
        std::fprintf(stderr, "usage: readtif IN.tif OUT.bmp\n");
        return kExitUsage;
    }
    const std::string in = argv[1];
    const std::string out = argv[2];

    CTif tif;
    if (!tif.Load(in) || tif.GetDib() == nullptr || tif.GetDib()->IsEmpty())
        return Fail("cannot read the first page of the TIFF", in);
    CDib& picture = *tif.GetDib();
    if (picture.GetBitCount() != 8 && picture.GetBitCount() != 24 && !picture.ConvertFormat(24))
        return Fail("cannot convert the page", in);

    std::signal(SIGTERM, RemoveTempAndExit);
    std::signal(SIGINT, RemoveTempAndExit);
    std::signal(SIGHUP, RemoveTempAndExit);
    const std::string temp = CreateTempBeside(out);
    if (temp.empty())
        return Fail("cannot create a file beside", out);
    std::memcpy(g_tempPath, temp.c_str(), temp.size() + 1);
    g_tempSet = 1;

    const bool saved = picture.Save(temp);
    if (!saved || std::rename(temp.c_str(), out.c_str()) != 0) {
        ::unlink(temp.c_str());
        g_tempSet = 0;
        return Fail(saved ? "cannot rename the bitmap to" : "cannot write the bitmap", out);
    }
    g_tempSet = 0;
    return 0;
}
