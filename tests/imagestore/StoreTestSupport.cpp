/*
 * Helpers for the image store's tests: folder listings, capture of the store's diagnostic output,
 * generated pictures and their comparison, running a program, and storing a picture at its usual
 * path. CapturedOutput replaces the store sink when it is built and puts back the one it replaced
 * when it is destroyed, so nested captures come out right only if they end in reverse order of
 * creation. SamePicture compares pictures through StoredRow, so row padding never counts.
 */
#include "StoreTestSupport.h"

#include "imagestore/DcmConverter.h"
#include "imagestore/ImagePath.h"

#include <algorithm>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// Folders are listed as well as files (a subfolder "a" and "a/b.dcm"); sorting makes the result
// independent of directory order, so tests can compare it with a literal vector.
std::vector<std::string> StoreScratchDir::Listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

CapturedOutput::CapturedOutput() {
    // The sink that was set before is kept so the destructor can restore it; each text is appended
    // to out or err by its stream.
    m_previous = SetStoreSink([this](StoreStream stream, std::string_view text) {
        (stream == StoreStream::Out ? out : err) += text;
    });
}

CapturedOutput::~CapturedOutput() {
    SetStoreSink(m_previous);
}

CDib MakePicture(std::int32_t width, std::int32_t height, int bitCount) {
    CDib picture;
    EXPECT_TRUE(picture.Create(width, height, bitCount));
    // Bytes per pixel: 8 bits gives 1, 24 gives 3; a bit count below 8 gives 0, and the pixels are
    // left as Create made them.
    const int bytes = bitCount / 8;
    for (std::int32_t y = 0; y < height; ++y) {
        // Rows are addressed by stride, which can be larger than width times bytes because of
        // padding.
        std::uint8_t* row = picture.GetBits() + std::size_t(y) * picture.GetStride();
        for (std::int32_t x = 0; x < width; ++x) {
            // Each byte mixes x, y and channel; for x=1, y=2, k=0: 7 + 62 + 0 + 2 % 13 = 71.
            // Larger sums wrap modulo 256 in the cast.
            for (int k = 0; k < bytes; ++k)
                row[x * bytes + k] = std::uint8_t(x * 7 + y * 31 + k * 101 + (x * y) % 13);
        }
    }
    return picture;
}

std::vector<std::uint8_t> StoredRow(const CDib& picture, std::int32_t row) {
    const std::uint8_t* bits = picture.GetBits() + std::size_t(row) * picture.GetStride();
    // Only width times bytes per pixel are taken, so padding bytes at the row's end never take
    // part in a comparison.
    return std::vector<std::uint8_t>(bits,
                                     bits + std::size_t(picture.GetWidth()) * (picture.GetBitCount() / 8));
}

::testing::AssertionResult SamePicture(const CDib& expected, const CDib& actual) {
    // Two empty pictures are equal; exactly one empty one is a failure.
    if (expected.IsEmpty() || actual.IsEmpty())
        return expected.IsEmpty() == actual.IsEmpty()
                   ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << "one picture is empty";
    // Sizes and bit counts are checked first, so rows are only compared when they have the same
    // length.
    if (expected.GetWidth() != actual.GetWidth() || expected.GetHeight() != actual.GetHeight() ||
        expected.GetBitCount() != actual.GetBitCount())
        return ::testing::AssertionFailure()
               << "expected " << expected.GetWidth() << "x" << expected.GetHeight() << "x"
               << expected.GetBitCount() << ", got " << actual.GetWidth() << "x" << actual.GetHeight() << "x"
               << actual.GetBitCount();
    for (std::int32_t y = 0; y < expected.GetHeight(); ++y) {
        if (StoredRow(expected, y) != StoredRow(actual, y))
            return ::testing::AssertionFailure() << "stored row " << y << " differs";
    }
    return ::testing::AssertionSuccess();
}

CDib Copy(const CDib& picture) {
    CDib copy;
    // The copy is made from the handle's bytes; an empty picture gives an empty copy.
    if (!picture.IsEmpty())
        copy.Create(picture.GetHandle()->data(), picture.GetHandle()->size());
    return copy;
}

std::string RunProgram(const std::vector<std::string>& argv, int* exitCode) {
    int pipeFds[2];
    // When no pipe can be made, the output is empty and *exitCode is left untouched.
    if (::pipe(pipeFds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, standard output becomes the pipe's write end and the read end is closed.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn takes args[0] as a path as given, with no PATH search.
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string output;
    if (spawned == 0) {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
            output.append(buffer, std::size_t(n));
    }
    ::close(pipeFds[0]);
    int status = -1;
    if (spawned == 0)
        ::waitpid(pid, &status, 0);
    if (exitCode != nullptr)
        *exitCode = (spawned == 0 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    return output;
}

int StorePicture(CDcmConverter& converter, const CDib& picture, std::uint32_t patient, std::uint32_t study,
                 std::uint32_t image) {
    // The store takes study, image and patient in that order, unlike this function; the remaining
    // values are always the same.
    return converter.convertCdib2Dcm(&picture, GetImageFilePath(patient, study, image), study, image, patient,
                                     0, "aa", "bb", "cc");
}
