// Reading outside files: only regular files are read, and nothing waits on a named pipe or a device.

#include "platform/fileio/InputFile.h"

#include "tests/support/NamedPipe.h"
#include "tests/support/ScratchDirTest.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using fileio::InputFile;
using fileio::ReadRegularFile;

using InputFileTest = testsupport::ScratchDirTest;

// Checks that InputFile and ReadRegularFile open only regular files and never block on named pipes
// or devices. The tests cover whole reads with a size cap and the reason reported for pipes, links
// to pipes, devices, folders and missing paths. A further test checks that OpenedPath, Size and
// ReleaseAsStream all refer to the file that was checked, even after its name is replaced.
TEST_F(InputFileTest, RegularFileIsReadWhole) {
    Put("a.bin", "contents");
    const auto bytes = ReadRegularFile("a.bin", 100);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "contents");
    std::string error;
    EXPECT_FALSE(ReadRegularFile("a.bin", 7, &error)) << "larger than allowed";
    EXPECT_NE(error.find("too large"), std::string::npos);
    Put("empty.bin", "");
    ASSERT_TRUE(ReadRegularFile("empty.bin", 100));
    EXPECT_TRUE(ReadRegularFile("empty.bin", 100)->empty());
}

TEST_F(InputFileTest, PipesDevicesAndFoldersAreRefusedWithTheirReason) {
    ASSERT_TRUE(testsupport::MakeNamedPipe("pipe"));
    std::filesystem::create_directory("folder");
    std::filesystem::create_symlink("pipe", "link-to-pipe");
    struct Case {
        const char* path;
        const char* reason;
        bool missing;
    };
    // A link to a pipe is reported as a named pipe. Only the absent path sets Missing.
    for (const Case& c : {Case{"pipe", "named pipe", false}, Case{"link-to-pipe", "named pipe", false},
                          Case{"/dev/zero", "device", false}, Case{"folder", "folder", false},
                          Case{"absent", "No such file", true}}) {
        SCOPED_TRACE(c.path);
        bool returned = false;
        std::string error;
        bool missing = false;
        // Each open runs under ReturnsWithin, so a reader that blocked on the pipe would fail the
        // test instead of hanging it.
        EXPECT_TRUE(testsupport::ReturnsWithin(
            [&] {
                InputFile file(c.path);
                returned = !file.Ok();
                error = file.Error();
                missing = file.Missing();
            },
            "pipe"));
        EXPECT_TRUE(returned);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(missing, c.missing);
    }
}

TEST_F(InputFileTest, OpenedPathNamesTheFileThatWasChecked) {
    Put("a.bin", "first");
    InputFile file("a.bin");
    ASSERT_TRUE(file.Ok());
    // The name is replaced by a pipe after the check: what is read stays the checked file.
    std::filesystem::remove("a.bin");
    ASSERT_TRUE(testsupport::MakeNamedPipe("a.bin"));
    // OpenedPath still reads "first" from the checked file, not the pipe that now holds the name.
    EXPECT_EQ(testsupport::ReadFile(file.OpenedPath()), "first");
    EXPECT_EQ(file.Size(), 5u);
    // The released stream reads the same 5 bytes and must be closed by the caller. Afterwards the
    // InputFile no longer reports Ok.
    std::FILE* stream = file.ReleaseAsStream();
    ASSERT_NE(stream, nullptr);
    char text[8] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, stream), 5u);
    std::fclose(stream);
    EXPECT_FALSE(file.Ok());
}

} // namespace
