// readtif IN.tif OUT.bmp
//
// Converts the first page of a TIFF into a BMP: 8-bit with the grey ramp for grey pages (and
// palettes of greys), 24-bit otherwise. The BMP is written under a temporary name in OUT's folder
// and renamed to OUT once complete (platform/fileio's AtomicFile), so OUT never exists half-written
// and a link named OUT stays a link to the new file. Exit code 0 on success, 1 when the TIFF cannot
// be read or the BMP cannot be written (no OUT is created then; a file already named OUT is left as
// it was), 2 on a wrong command line.

#include "platform/dib/BmpCodec.h"
#include "platform/dib/Dib.h"
#include "platform/dib/ImageLoaders.h"
#include "platform/fileio/AtomicFile.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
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
    fileio::AtomicFile file(out);
    if (!file.Ok() || file.TempPath().size() >= sizeof g_tempPath)
        return Fail(("cannot create a file beside it (" + file.Error() + ")").c_str(), out);
    std::memcpy(g_tempPath, file.TempPath().c_str(), file.TempPath().size() + 1);
    g_tempSet = 1;

    const CDib::Block& block = *picture.GetHandle();
    const auto header = dib::BmpFileHeader(block);
    const bool written =
        file.Write(header.data(), header.size()) && file.Write(block.data(), block.size()) && file.Commit();
    g_tempSet = 0;
    if (!written)
        return Fail(("cannot write the bitmap (" + file.Error() + ")").c_str(), out);
    return 0;
}
