// Atomic replacement of files: what a replaced and a new file end up as, links, refusals, and a write
// that fails part way.

#include "platform/fileio/AtomicFile.h"

#include "tests/support/FileSizeLimit.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/ScratchDirTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

using fileio::AtomicFile;
using fileio::WriteFileAtomically;

class AtomicFileTest : public testsupport::ScratchDirTest {
protected:
    static std::size_t Entries() {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("."))
            ++n;
        return n;
    }
    static unsigned Mode(const char* path) {
        struct stat st {};
        return ::stat(path, &st) == 0 ? st.st_mode & 07777 : 0u;
    }
};

TEST_F(AtomicFileTest, NewFileFollowsTheUmaskAndReplacedFileKeepsItsMode) {
    const mode_t previous = ::umask(027);
    const bool written = WriteFileAtomically("new.bin", "abc");
    ::umask(previous);
    ASSERT_TRUE(written);
    EXPECT_EQ(Get("new.bin"), "abc");
    EXPECT_EQ(Mode("new.bin"), 0640u);

    Put("old.bin", "old contents");
    ASSERT_EQ(::chmod("old.bin", 0604), 0);
    ASSERT_TRUE(WriteFileAtomically("old.bin", "new"));
    EXPECT_EQ(Get("old.bin"), "new");
    EXPECT_EQ(Mode("old.bin"), 0604u);
    EXPECT_EQ(Entries(), 2u) << "no temporary file stays behind";
}

TEST_F(AtomicFileTest, LinkedTargetIsReplacedAndTheLinkStays) {
    std::filesystem::create_directory("real");
    Put("real/file.bin", "old");
    std::filesystem::create_symlink("real/file.bin", "link.bin");
    std::filesystem::create_symlink("link.bin", "link2.bin"); // a link to a link
    ASSERT_TRUE(WriteFileAtomically("link2.bin", "new"));
    EXPECT_TRUE(std::filesystem::is_symlink("link.bin"));
    EXPECT_TRUE(std::filesystem::is_symlink("link2.bin"));
    EXPECT_EQ(Get("real/file.bin"), "new");
    // A link to a file not made yet makes that file.
    std::filesystem::create_symlink("real/later.bin", "dangling.bin");
    ASSERT_TRUE(WriteFileAtomically("dangling.bin", "made"));
    EXPECT_EQ(Get("real/later.bin"), "made");
    EXPECT_TRUE(std::filesystem::is_symlink("dangling.bin"));
}

TEST_F(AtomicFileTest, ReadOnlyTargetIsRefusedOnlyWhenAsked) {
    Put("ro.bin", "kept");
    ASSERT_EQ(::chmod("ro.bin", 0444), 0);
    std::string error;
    EXPECT_FALSE(WriteFileAtomically("ro.bin", "lost", {.refuseReadOnly = true}, &error));
    EXPECT_EQ(Get("ro.bin"), "kept");
    EXPECT_NE(error.find("read-only"), std::string::npos) << error;
    ASSERT_TRUE(WriteFileAtomically("ro.bin", "replaced"));
    EXPECT_EQ(Get("ro.bin"), "replaced");
    EXPECT_EQ(Mode("ro.bin"), 0444u);
}

TEST_F(AtomicFileTest, TargetThatIsNotARegularFileIsRefused) {
    std::filesystem::create_directory("folder");
    ASSERT_TRUE(testsupport::MakeNamedPipe("pipe"));
    for (const char* target : {"folder", "pipe", "missing/file.bin", ""}) {
        SCOPED_TRACE(target);
        std::string error;
        EXPECT_FALSE(WriteFileAtomically(target, "x", {}, &error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_TRUE(std::filesystem::is_directory("folder"));
    EXPECT_TRUE(std::filesystem::is_fifo("pipe"));
    EXPECT_EQ(Entries(), 2u);
}

// A file size limit stands in for a full disk: the write stops part way.
TEST_F(AtomicFileTest, WriteThatFailsPartWayKeepsTheOldFile) {
    const std::string old(5000, 'o');
    Put("data.bin", old);
    testsupport::FileSizeLimit fullDisk(1000);
    ASSERT_TRUE(fullDisk.Ok());
    std::string error;
    const bool written = WriteFileAtomically("data.bin", std::string(4000, 'n'), {}, &error);
    fullDisk.Lift();
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Get("data.bin"), old);
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(AtomicFileTest, StreamedWriteAppearsOnlyOnCommit) {
    Put("out.bin", "old");
    {
        AtomicFile file("out.bin");
        ASSERT_TRUE(file.Ok()) << file.Error();
        ASSERT_TRUE(file.Write("ab", 2));
        ASSERT_TRUE(file.Write("cd", 2));
        EXPECT_EQ(Get("out.bin"), "old");
        EXPECT_TRUE(std::filesystem::exists(file.TempPath()));
        // abandoned without Commit
    }
    EXPECT_EQ(Get("out.bin"), "old");
    EXPECT_EQ(Entries(), 1u);
    AtomicFile file("out.bin");
    ASSERT_TRUE(file.Write("abcd", 4));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(Get("out.bin"), "abcd");
    EXPECT_FALSE(file.Commit()) << "a file is put in place once";
    EXPECT_FALSE(file.Write("x", 1));
}

} // namespace
