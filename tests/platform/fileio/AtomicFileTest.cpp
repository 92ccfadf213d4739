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

// Checks that WriteFileAtomically and AtomicFile replace a target only when the write is whole.
// The tests cover new and replaced files, their modes, links followed to their target, refused
// targets, a write cut short by a size limit, and streamed writes seen only after Commit. They
// also check that temporary names map back to their target and are put in place only where no file
// exists. Entries counts what is left in the scratch directory, so a leftover temporary shows up
// as an extra entry. Mode returns the permission bits of a path, or 0 if stat fails.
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
    // The umask is restored before the first assertion, because an ASSERT returns early and would
    // leave 027 in force.
    ASSERT_TRUE(written);
    EXPECT_EQ(Get("new.bin"), "abc");
    // A umask of 027 clears group write and every bit for others, so the new file gets 0640.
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
    // Both links are followed to the real file, which alone is replaced.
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
    // The option refuses a read-only target with a reason. Without it, the file is replaced and
    // keeps 0444.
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
    // A folder, a named pipe, a path under a missing folder and an empty path each fail with a
    // non-empty error.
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
    // The limit is below the 4000 bytes being written, so the write stops part way through.
    testsupport::FileSizeLimit fullDisk(1000);
    ASSERT_TRUE(fullDisk.Ok());
    std::string error;
    const bool written = WriteFileAtomically("data.bin", std::string(4000, 'n'), {}, &error);
    // The limit is lifted at once, so the test's own reads and checks are not cut short.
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
        // The temporary exists while the write is under way. Leaving scope without Commit removes
        // it, so only out.bin remains.
        EXPECT_TRUE(std::filesystem::exists(file.TempPath()));
        // abandoned without Commit
    }
    EXPECT_EQ(Get("out.bin"), "old");
    EXPECT_EQ(Entries(), 1u);
    AtomicFile file("out.bin");
    ASSERT_TRUE(file.Write("abcd", 4));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(Get("out.bin"), "abcd");
    // After one Commit, both Commit and Write fail.
    EXPECT_FALSE(file.Commit()) << "a file is put in place once";
    EXPECT_FALSE(file.Write("x", 1));
}

TEST_F(AtomicFileTest, TemporariesAreKnownByTheFileTheyWereWrittenFor) {
    struct Case {
        const char* name;
        const char* target;
    };
    // A temporary is named by a dot, the target, a dot and eight letters or digits. A missing
    // leading dot, seven characters, an underscore or a '-' separator gives no target, as does a
    // target of "", "." or "..".
    for (const Case c :
         {Case{".7.dcm.x2Qa9ZkT", "7.dcm"}, Case{".orvex.ini.AbCdEf12", "orvex.ini"},
          Case{"..hidden.00000000", ".hidden"}, Case{"7.dcm.x2Qa9ZkT", ""}, Case{".7.dcm.x2Qa9Zk", ""},
          Case{".7.dcm.x2Qa9Zk_", ""}, Case{".7.dcm-x2Qa9ZkT", ""}, Case{"..abcdefgh", ""},
          Case{"...abcdefgh", ""}, Case{"....abcdefgh", ""}, Case{"", ""}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fileio::TemporaryTarget(c.name), c.target);
    }

    // A write under way, through a link: its temporary lies beside the file the link names.
    std::filesystem::create_directory("real");
    std::filesystem::create_symlink("real/file.bin", "link.bin");
    Put("real/.other.bin.AbCdEf12", "another file's");
    AtomicFile file("link.bin");
    ASSERT_TRUE(file.Ok()) << file.Error();
    EXPECT_EQ(fileio::TemporaryTarget(std::filesystem::path(file.TempPath()).filename().string()),
              "file.bin");
    // The temporary is looked up by the file the link names, so both paths find it and ignore
    // other.bin's temporary beside it.
    EXPECT_EQ(fileio::TemporariesOf("link.bin"), std::vector<std::string>{file.TempPath()});
    EXPECT_EQ(fileio::TemporariesOf("real/file.bin"), std::vector<std::string>{file.TempPath()});
    EXPECT_EQ(fileio::TemporariesOf("missing/file.bin"), std::vector<std::string>{});
}

TEST_F(AtomicFileTest, ATemporaryIsPutInPlaceOnlyWhereNoFileIs) {
    Put(".a.bin.AbCdEf12", "whole");
    EXPECT_TRUE(fileio::PutTemporaryInPlace(".a.bin.AbCdEf12", "a.bin"));
    EXPECT_EQ(Get("a.bin"), "whole");
    EXPECT_EQ(Entries(), 1u);

    Put(".a.bin.ZyXwVu98", "other");
    // With a.bin present, the move is refused and both files keep their contents. A missing
    // temporary or a folder is refused as well.
    EXPECT_FALSE(fileio::PutTemporaryInPlace(".a.bin.ZyXwVu98", "a.bin"));
    EXPECT_EQ(Get("a.bin"), "whole");
    EXPECT_EQ(Get(".a.bin.ZyXwVu98"), "other");
    EXPECT_FALSE(fileio::PutTemporaryInPlace(".b.bin.missing0", "b.bin"));
    std::filesystem::create_directory(".c.bin.AFolder1");
    EXPECT_FALSE(fileio::PutTemporaryInPlace(".c.bin.AFolder1", "c.bin"));
    EXPECT_FALSE(std::filesystem::exists("c.bin"));
}

} // namespace
