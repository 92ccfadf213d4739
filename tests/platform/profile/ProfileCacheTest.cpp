// The parsed copies that the profile reads keep must never show: every change of the file, by another
// program, another process or a replacement, is seen by the next read and kept by the next write.
// Each case runs with the system's clock, where the copy of a file changed a moment ago is compared
// byte for byte, and with a clock an hour ahead, where every copy is trusted while its file's stamp
// stays the same.
#include "platform/profile/PrivateProfile.h"

#include "tests/platform/profile/ScratchDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

namespace {

using profile::ReadString;
using profile::WriteString;

std::int64_t HourAhead() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return (std::int64_t{now.tv_sec} + 3600) * 1000000000 + now.tv_nsec;
}

class ProfileCache : public ScratchDir, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ScratchDir::SetUp();
        profile::SetClockForTesting(GetParam() ? HourAhead : nullptr);
    }
    void TearDown() override {
        profile::SetClockForTesting(nullptr);
        ScratchDir::TearDown();
    }
    static std::string Language() { return ReadString("orvex.ini", "Setting", "Language", "<none>"); }
};

struct timespec ModificationTime(const char* path) {
    struct stat st {};
    EXPECT_EQ(::stat(path, &st), 0);
    return st.st_mtim;
}

void SetModificationTime(const char* path, struct timespec when) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, path, times, 0), 0);
}

// Rewritten in place (the same file), to the same size, with a modification time one nanosecond
// later: only the time's last digit tells the two contents apart.
TEST_P(ProfileCache, SameSizeEditWithACloseTimeIsSeen) {
    Put("orvex.ini", "[Setting]\r\nLanguage=English\r\n");
    ASSERT_EQ(Language(), "English");
    struct timespec when = ModificationTime("orvex.ini");
    Put("orvex.ini", "[Setting]\r\nLanguage=Deutsch\r\n");
    when.tv_nsec = when.tv_nsec == 999999999 ? 0 : when.tv_nsec + 1;
    SetModificationTime("orvex.ini", when);
    EXPECT_EQ(Language(), "Deutsch");
}

// The same, with the old modification time put back: only the change time moved, and a change within
// the clock tick of the read may not move even that; the copy of a file this fresh is compared.
TEST_P(ProfileCache, SameSizeEditWithTheOldTimeIsSeen) {
    if (GetParam())
        GTEST_SKIP() << "with every copy trusted only the change time could tell, and it may not have moved";
    Put("orvex.ini", "[Setting]\r\nLanguage=English\r\n");
    ASSERT_EQ(Language(), "English");
    const struct timespec when = ModificationTime("orvex.ini");
    Put("orvex.ini", "[Setting]\r\nLanguage=Deutsch\r\n");
    SetModificationTime("orvex.ini", when);
    EXPECT_EQ(Language(), "Deutsch");
}

// Replaced by another file of the same size and modification time, as an editor that saves through a
// temporary file does.
TEST_P(ProfileCache, ReplacedFileIsSeen) {
    Put("orvex.ini", "[Setting]\r\nLanguage=English\r\n");
    ASSERT_EQ(Language(), "English");
    Put("edited.ini", "[Setting]\r\nLanguage=Deutsch\r\n");
    SetModificationTime("edited.ini", ModificationTime("orvex.ini"));
    std::filesystem::rename("edited.ini", "orvex.ini");
    EXPECT_EQ(Language(), "Deutsch");
    std::filesystem::remove("orvex.ini");
    EXPECT_EQ(Language(), "<none>");
    Put("orvex.ini", "[Setting]\r\nLanguage=Francais\r\n");
    EXPECT_EQ(Language(), "Francais");
}

// A link that is pointed at another file reads that file.
TEST_P(ProfileCache, RetargetedLinkIsSeen) {
    Put("a.ini", "[Setting]\r\nLanguage=English\r\n");
    Put("b.ini", "[Setting]\r\nLanguage=Deutsch\r\n");
    std::filesystem::create_symlink("a.ini", "orvex.ini");
    ASSERT_EQ(Language(), "English");
    std::filesystem::remove("orvex.ini");
    std::filesystem::create_symlink("b.ini", "orvex.ini");
    EXPECT_EQ(Language(), "Deutsch");
}

// The same relative name in another working folder is another file.
TEST_P(ProfileCache, EachWorkingFolderHasItsOwnFile) {
    std::filesystem::create_directory("other");
    Put("orvex.ini", "[Setting]\r\nLanguage=English\r\n");
    Put("other/orvex.ini", "[Setting]\r\nLanguage=Deutsch\r\n");
    ASSERT_EQ(Language(), "English");
    std::filesystem::current_path("other");
    EXPECT_EQ(Language(), "Deutsch");
    std::filesystem::current_path(dir_);
    EXPECT_EQ(Language(), "English");
}

// Another process writes between two reads, and between a read and a write of ours.
TEST_P(ProfileCache, AnotherProcessWriteIsSeenAndKept) {
    Put("orvex.ini", "[Setting]\r\nLanguage=English\r\n[AccessTime]\r\n7=2024-01-01 00:00:00\r\n");
    ASSERT_EQ(Language(), "English");
    ASSERT_EQ(ReadString("orvex.ini", "AccessTime", "7", ""), "2024-01-01 00:00:00");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool ok = WriteString("orvex.ini", "Setting", "Language", "Deutsch") &&
                        WriteString("orvex.ini", "AccessTime", "7", "2024-01-01 00:00:01",
                                    profile::Durability::kNotFlushed);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Language(), "Deutsch");
    EXPECT_EQ(ReadString("orvex.ini", "AccessTime", "7", ""), "2024-01-01 00:00:01");
    ASSERT_TRUE(
        WriteString("orvex.ini", "AccessTime", "8", "2024-01-01 00:00:02", profile::Durability::kNotFlushed));
    EXPECT_EQ(Get("orvex.ini"), "[Setting]\r\nLanguage=Deutsch\r\n[AccessTime]\r\n7=2024-01-01 00:00:01\r\n"
                                "8=2024-01-01 00:00:02\r\n");
}

// A write after an outside edit starts from the edited file, never from the copy read before it.
TEST_P(ProfileCache, WriteKeepsAnOutsideEdit) {
    Put("orvex.ini", "[Setting]\r\nLanguage=English\r\n");
    ASSERT_EQ(Language(), "English");
    ASSERT_TRUE(WriteString("orvex.ini", "Setting", "DefaDevice", "1"));
    struct timespec when = ModificationTime("orvex.ini");
    Put("orvex.ini", "[Setting]\r\nLanguage=Deutsch\r\nDefaDevice=1\r\n");
    when.tv_nsec = when.tv_nsec == 999999999 ? 0 : when.tv_nsec + 1;
    SetModificationTime("orvex.ini", when);
    ASSERT_TRUE(
        WriteString("orvex.ini", "AccessTime", "7", "2024-03-05 14:07:09", profile::Durability::kNotFlushed));
    EXPECT_EQ(Get("orvex.ini"), "[Setting]\r\nLanguage=Deutsch\r\nDefaDevice=1\r\n[AccessTime]\r\n"
                                "7=2024-03-05 14:07:09\r\n");
    EXPECT_EQ(Language(), "Deutsch");
}

// A file that turns into something else than a regular file reads as missing and is not written.
TEST_P(ProfileCache, FileReplacedByAFolderIsNoLongerRead) {
    Put("orvex.ini", "[Setting]\r\nLanguage=English\r\n");
    ASSERT_EQ(Language(), "English");
    std::filesystem::remove("orvex.ini");
    std::filesystem::create_directory("orvex.ini");
    EXPECT_EQ(Language(), "<none>");
    EXPECT_FALSE(WriteString("orvex.ini", "Setting", "Language", "Deutsch"));
}

ino_t InodeOf(const char* path) {
    struct stat st {};
    EXPECT_EQ(::stat(path, &st), 0);
    return st.st_ino;
}

const char* const kWithAccessTime =
    "[Setting]\r\nLanguage=English\r\n[AccessTime]\r\n7=2024-01-01 00:00:00\r\n";

// An access time of the same length is written in the file itself; every other write replaces the
// file, and so does one where writing in place would differ from replacing (a second link to it).
TEST_P(ProfileCache, OnlySameLengthUnflushedValuesAreWrittenInPlace) {
    struct Case {
        const char* key;
        const char* value;
        profile::Durability durability;
        bool linked;
        bool inPlace;
        const char* expected;
    };
    const Case cases[] = {
        {"7", "2024-12-31 23:59:59", profile::Durability::kNotFlushed, false, true,
         "[Setting]\r\nLanguage=English\r\n[AccessTime]\r\n7=2024-12-31 23:59:59\r\n"},
        {"7", "2024-12-31 23:59:59", profile::Durability::kFlushed, false, false,
         "[Setting]\r\nLanguage=English\r\n[AccessTime]\r\n7=2024-12-31 23:59:59\r\n"},
        {"7", "2024-12-31 23:59", profile::Durability::kNotFlushed, false, false,
         "[Setting]\r\nLanguage=English\r\n[AccessTime]\r\n7=2024-12-31 23:59\r\n"},
        {"8", "2024-12-31 23:59:59", profile::Durability::kNotFlushed, false, false,
         "[Setting]\r\nLanguage=English\r\n[AccessTime]\r\n7=2024-01-01 00:00:00\r\n8=2024-12-31 "
         "23:59:59\r\n"},
        {"7", "2024-12-31 23:59:59", profile::Durability::kNotFlushed, true, false,
         "[Setting]\r\nLanguage=English\r\n[AccessTime]\r\n7=2024-12-31 23:59:59\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value + (c.linked ? " linked" : ""));
        std::filesystem::remove("linked.ini");
        Put("orvex.ini", kWithAccessTime);
        if (c.linked)
            std::filesystem::create_hard_link("orvex.ini", "linked.ini");
        ASSERT_EQ(ReadString("orvex.ini", "AccessTime", "7", ""), "2024-01-01 00:00:00");
        const ino_t before = InodeOf("orvex.ini");
        ASSERT_TRUE(WriteString("orvex.ini", "AccessTime", c.key, c.value, c.durability));
        EXPECT_EQ(InodeOf("orvex.ini") == before, c.inPlace);
        EXPECT_EQ(Get("orvex.ini"), c.expected);
        EXPECT_EQ(ReadString("orvex.ini", "AccessTime", c.key, ""), c.value);
        if (c.linked) {
            EXPECT_EQ(Get("linked.ini"), kWithAccessTime) << "the other link keeps the old file";
        }
    }
}

// A process that read the file before an access time was written in place sees the new value; and an
// outside edit after it is seen even when it puts back the very modification time the write gave.
TEST_P(ProfileCache, AccessTimeWrittenInPlaceIsSeenElsewhereAndLaterEditsAreSeen) {
    Put("orvex.ini", kWithAccessTime);
    ASSERT_EQ(ReadString("orvex.ini", "AccessTime", "7", ""), "2024-01-01 00:00:00");
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char byte = 0;
        const bool woken = ::read(go[0], &byte, 1) == 1;
        ::_exit(woken && ReadString("orvex.ini", "AccessTime", "7", "") == "2024-06-30 12:00:00" ? 0 : 1);
    }
    const bool written =
        WriteString("orvex.ini", "AccessTime", "7", "2024-06-30 12:00:00", profile::Durability::kNotFlushed);
    ASSERT_EQ(::write(go[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(go[0]);
    ::close(go[1]);
    ASSERT_TRUE(written);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const struct timespec given = ModificationTime("orvex.ini");
    Put("orvex.ini", "[Setting]\r\nLanguage=Deutsch\r\n[AccessTime]\r\n7=2024-01-01 00:00:00\r\n");
    SetModificationTime("orvex.ini", given);
    EXPECT_EQ(Language(), "Deutsch");
    EXPECT_EQ(ReadString("orvex.ini", "AccessTime", "7", ""), "2024-01-01 00:00:00");
}

INSTANTIATE_TEST_SUITE_P(Clocks, ProfileCache, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "HourAhead" : "SystemClock"; });

} // namespace
