/*
 * Tests the settings-file functions of profile. ReadString finds a key in a section, ignoring the
 * case of names, trimming whitespace, removing one pair of matching quotes and letting the first
 * occurrence win; it falls back to a default, and it cuts a value to a byte bound without
 * splitting a multi-byte character. WriteString replaces a key where it stands or adds it after
 * the section's last key, appends missing sections, follows the file's line endings and keeps
 * every other byte. A write goes through a temporary that must not remain, keeps the file's mode
 * and symbolic link, refuses line breaks and bad names, and holds a lock across processes so that
 * concurrent writers lose nothing. RemoveLeftoverTemporaries clears abandoned temporaries only
 * while no writer holds that lock.
 */
#include "platform/profile/PrivateProfile.h"

#include "tests/platform/profile/ScratchDir.h"
#include "tests/support/NamedPipe.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using profile::ReadString;
using profile::WriteString;

// Mixed line endings, comments, padding, quotes, a repeated section and a header without ']'.
const std::string kSample = "; settings of the workstation=not a key\r\n"
                            "[Setting]\r\n"
                            "Language=English\r\n"
                            "  Padded  =   some value   \r\n"
                            "Quoted=\"  spaced  \"\r\n"
                            "Single='x'\r\n"
                            "Mismatch=\"abc'\r\n"
                            "OnlyQuote=\"\r\n"
                            "Doubled=\"\"inner\"\"\r\n"
                            "Eq=a=b\r\n"
                            "Dup=first\r\n"
                            "dup=second\r\n"
                            "Empty=\r\n"
                            "NoEquals\r\n"
                            "\r\n"
                            "  [ setting ]\n"
                            "Language=Second\n"
                            "Other=from the second section\n"
                            "[AccessTime]\n"
                            "7=2024-03-05 14:07:09\n"
                            "[NoClose\n"
                            "K=v";

// One lookup in kSample; expected is "<default>" wherever the lookup must miss, because the test
// passes that as the default.
struct ReadCase {
    const char* name;
    const char* section;
    const char* key;
    const char* expected;
};

class ReadTest : public ScratchDir, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadTest, ReadsValueOrDefault) {
    // The file is written again for each case, so every lookup reads the same bytes.
    Put("s.ini", kSample);
    const ReadCase& c = GetParam();
    EXPECT_EQ(ReadString("s.ini", c.section, c.key, "<default>"), c.expected);
}

// Notable cases: "  [ setting ]" names the same section once trimmed and case-folded, yet Other in
// it is not found and Language=Second is never returned, so only the first matching section is
// searched. A quote pair is removed only when both ends match, and only the outer pair:
// "\"inner\"" keeps its inner quotes. The comment line holds '=' but starts with ';', so it gives
// no key. A header without ']' still opens a section.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTest,
    ::testing::Values(ReadCase{"Plain", "Setting", "Language", "English"},
                      ReadCase{"NamesIgnoreCase", "SETTING", "language", "English"},
                      ReadCase{"TrimmedKeyAndValue", "Setting", "padded", "some value"},
                      ReadCase{"QuotesRemovedPaddingKept", "Setting", "Quoted", "  spaced  "},
                      ReadCase{"SingleQuotes", "Setting", "Single", "x"},
                      ReadCase{"MismatchedQuotesKept", "Setting", "Mismatch", "\"abc'"},
                      ReadCase{"LoneQuoteKept", "Setting", "OnlyQuote", "\""},
                      ReadCase{"OnlyOnePairRemoved", "Setting", "Doubled", "\"inner\""},
                      ReadCase{"ValueAfterFirstEquals", "Setting", "Eq", "a=b"},
                      ReadCase{"FirstKeyWins", "Setting", "DUP", "first"},
                      ReadCase{"EmptyValueIsNotDefault", "Setting", "Empty", ""},
                      ReadCase{"LineWithoutEqualsIsNoKey", "Setting", "NoEquals", "<default>"},
                      ReadCase{"FirstSectionWins", "Setting", "Other", "<default>"},
                      ReadCase{"OtherSection", "AccessTime", "7", "2024-03-05 14:07:09"},
                      ReadCase{"HeaderWithoutBracket", "NoClose", "K", "v"},
                      ReadCase{"CommentIsNoKey", "Setting", "; settings of the workstation", "<default>"},
                      ReadCase{"MissingKey", "Setting", "Absent", "<default>"},
                      ReadCase{"MissingSection", "Absent", "Language", "<default>"},
                      ReadCase{"EmptySectionName", "", "Language", "<default>"}),
    [](const auto& info) { return std::string(info.param.name); });

// The fifth argument bounds the result in bytes and applies to the default as well: "dflt" cut to
// 2 bytes gives "df".
TEST_F(ScratchDir, MissingFileGivesDefault) {
    EXPECT_EQ(ReadString("absent.ini", "Setting", "Language", "dflt"), "dflt");
    EXPECT_EQ(ReadString("absent.ini", "Setting", "Language", "dflt", 2), "df");
}

// Cuts at a byte bound, backing off to the start of a character that the bound would split.
struct CutCase {
    const char* name;
    std::string value;
    // The most bytes the returned value may hold.
    std::size_t maxBytes;
    std::string expected;
};

class CutTest : public ScratchDir, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutTest, TruncatesOnCharacterBoundary) {
    const CutCase& c = GetParam();
    // The value is the only key of section T; the trailing newline ends the line and is not part
    // of the value.
    Put("t.ini", "[T]\nK=" + c.value + "\n");
    EXPECT_EQ(ReadString("t.ini", "T", "K", "", c.maxBytes), c.expected);
}

// Worked bounds: in TwoByteAcrossCut the two-byte sequence takes bytes 63 and 64, so a cut at 63
// would split it and the result backs off to 62; in TwoByteEndsAtCut 61 + 2 = 63 fits exactly and
// is kept. In the three-byte case 197 + 3 = 200 > 199 gives 197, and in the four-byte case 196 + 4
// = 200 gives 196. Latin1BytesCutPlainly shows that a cut which does not split such a sequence
// lands exactly on the bound.
INSTANTIATE_TEST_SUITE_P(
    Cases, CutTest,
    ::testing::Values(CutCase{"Ascii70To63", std::string(70, 'a'), 63, std::string(63, 'a')},
                      CutCase{"TwoByteAcrossCut", std::string(62, 'a') + "\xC3\xA9" + std::string(6, 'b'), 63,
                              std::string(62, 'a')},
                      CutCase{"TwoByteEndsAtCut", std::string(61, 'a') + "\xC3\xA9" + std::string(7, 'b'), 63,
                              std::string(61, 'a') + "\xC3\xA9"},
                      CutCase{"ThreeByteAcrossCut",
                              std::string(197, 'a') + "\xE2\x82\xAC" + std::string(50, 'c'), 199,
                              std::string(197, 'a')},
                      CutCase{"FourByteAcrossCut",
                              std::string(196, 'a') + "\xF0\x9F\x98\x80" + std::string(50, 'c'), 199,
                              std::string(196, 'a')},
                      CutCase{"Ascii250To199", std::string(250, 'z'), 199, std::string(199, 'z')},
                      CutCase{"Latin1BytesCutPlainly", std::string(62, 'a') + "\xE9\xE9\xE9", 63,
                              std::string(62, 'a') + "\xE9"}),
    [](const auto& info) { return std::string(info.param.name); });

// CRLF endings, a comment and a blank line after the last key of Setting, and a section after it:
// these show where an added key lands.
const std::string kSettings = "; written by the installer\r\n"
                              "[AccessTime]\r\n"
                              "12=2024-01-02 03:04:05\r\n"
                              "\r\n"
                              "[Setting]\r\n"
                              "Language=English\r\n"
                              "XrayTimeout=20\r\n"
                              "; comment after the keys\r\n"
                              "\r\n"
                              "[Other]\r\n"
                              "A=1\r\n";

TEST_F(ScratchDir, WriteAddsKeyAfterLastKeyAndKeepsOtherLinesByteForByte) {
    Put("orvex.ini", kSettings);
    // The section is named in lower case and still matches [Setting]; the new key goes straight
    // after XrayTimeout, the last key line, ahead of the comment and blank line, and ends with
    // CRLF like the rest of the file.
    ASSERT_TRUE(WriteString("orvex.ini", "setting", "DefaDevice", "1"));
    EXPECT_EQ(Get("orvex.ini"), "; written by the installer\r\n"
                                "[AccessTime]\r\n"
                                "12=2024-01-02 03:04:05\r\n"
                                "\r\n"
                                "[Setting]\r\n"
                                "Language=English\r\n"
                                "XrayTimeout=20\r\n"
                                "DefaDevice=1\r\n"
                                "; comment after the keys\r\n"
                                "\r\n"
                                "[Other]\r\n"
                                "A=1\r\n");
    // EntryCount counts what is left in the scratch folder; 1 means only the settings file.
    EXPECT_EQ(EntryCount(), 1u) << "no temporary file stays behind";
}

TEST_F(ScratchDir, WriteReplacesExistingKeyInPlace) {
    Put("orvex.ini", kSettings);
    // The key is named in capitals; the line keeps its stored spelling and only the value changes.
    ASSERT_TRUE(WriteString("orvex.ini", "Setting", "XRAYTIMEOUT", "35"));
    std::string expected = kSettings;
    // 14 is the length of "XrayTimeout=20", so only that text is swapped.
    expected.replace(expected.find("XrayTimeout=20"), 14, "XrayTimeout=35");
    EXPECT_EQ(Get("orvex.ini"), expected);
    EXPECT_EQ(ReadString("orvex.ini", "Setting", "XrayTimeout", ""), "35");
}

TEST_F(ScratchDir, WriteCreatesFileAndSections) {
    // A new file has no line ending to follow and gets CRLF.
    ASSERT_TRUE(WriteString("new.ini", "Setting", "Language", "English"));
    EXPECT_EQ(Get("new.ini"), "[Setting]\r\nLanguage=English\r\n");
    ASSERT_TRUE(WriteString("new.ini", "AccessTime", "7", "2024-03-05 14:07:09"));
    EXPECT_EQ(Get("new.ini"), "[Setting]\r\nLanguage=English\r\n[AccessTime]\r\n7=2024-03-05 14:07:09\r\n");
}

// The last line has no newline; the writer ends it with LF, as the file's other line does, before
// adding the key.
TEST_F(ScratchDir, WriteFollowsLfFilesAndEndsAnUnterminatedLastLine) {
    Put("lf.ini", "[Setting]\nLanguage=English");
    ASSERT_TRUE(WriteString("lf.ini", "Setting", "DefaDevice", "2"));
    EXPECT_EQ(Get("lf.ini"), "[Setting]\nLanguage=English\nDefaDevice=2\n");
    // Setting has no keys, so A goes right after its header; the new section Third is added after
    // [Next], which first gets the newline it lacks.
    Put("lf2.ini", "[Setting]\n[Next]");
    ASSERT_TRUE(WriteString("lf2.ini", "Setting", "A", "1"));
    ASSERT_TRUE(WriteString("lf2.ini", "Third", "B", "2"));
    EXPECT_EQ(Get("lf2.ini"), "[Setting]\nA=1\n[Next]\n[Third]\nB=2\n");
}

// Each call must fail before anything is touched: a line break in a value or key, ']' in a
// section, an empty section or key, or '=' in a key.
TEST_F(ScratchDir, WriteRefusesLineBreaksAndBadNamesAndLeavesFileAlone) {
    Put("orvex.ini", kSettings);
    EXPECT_FALSE(WriteString("orvex.ini", "Setting", "Language", "Eng\nlish"));
    EXPECT_FALSE(WriteString("orvex.ini", "Setting", "Language", "Eng\rlish"));
    EXPECT_FALSE(WriteString("orvex.ini", "Setting", "Lang\nuage", "x"));
    EXPECT_FALSE(WriteString("orvex.ini", "Set]ting", "Language", "x"));
    EXPECT_FALSE(WriteString("orvex.ini", "", "Language", "x"));
    EXPECT_FALSE(WriteString("orvex.ini", "Setting", "", "x"));
    EXPECT_FALSE(WriteString("orvex.ini", "Setting", "a=b", "x"));
    EXPECT_EQ(Get("orvex.ini"), kSettings);
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(ScratchDir, ValuesReadBackAsWritten) {
    // The reader trims and removes one pair of quotes, so these values only come back unchanged if
    // the writer stores them in a form the reader turns back into the same text; a ';' inside a
    // value does not start a comment.
    for (const std::string value : {"  padded  ", "\"quoted\"", "'single'", "", "a=b; c", "caf\xC3\xA9"}) {
        ASSERT_TRUE(WriteString("r.ini", "S", "K", value));
        EXPECT_EQ(ReadString("r.ini", "S", "K", "<default>"), value);
    }
}

// Each read must see the file as it is now, with no earlier copy hiding the edit or the removal.
TEST_F(ScratchDir, OutsideEditBetweenReadsIsSeen) {
    Put("orvex.ini", "[Setting]\nLanguage=English\n");
    EXPECT_EQ(ReadString("orvex.ini", "Setting", "Language", ""), "English");
    Put("orvex.ini", "[Setting]\nLanguage=Deutsch\n");
    EXPECT_EQ(ReadString("orvex.ini", "Setting", "Language", ""), "Deutsch");
    std::filesystem::remove("orvex.ini");
    EXPECT_EQ(ReadString("orvex.ini", "Setting", "Language", "gone"), "gone");
}

TEST_F(ScratchDir, WriteIntoMissingFolderFails) {
    // The missing folder is not created for the file.
    EXPECT_FALSE(WriteString("missing/orvex.ini", "Setting", "DefaDevice", "1"));
    EXPECT_FALSE(std::filesystem::exists("missing"));
    // A folder in place of the file must be refused and left as it is.
    std::filesystem::create_directory("orvex.ini"); // a folder where the file should be
    EXPECT_FALSE(WriteString("orvex.ini", "Setting", "DefaDevice", "1"));
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(ScratchDir, FailedWriteIsReportedAndOldFileStaysWhole) {
    // The superuser can write in a folder without write permission, so the check would not hold.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    std::filesystem::create_directory("locked");
    Put("locked/orvex.ini", kSettings);
    // Read and search only: nothing can be created or renamed in the folder, so the write fails
    // and the old file is left whole.
    std::filesystem::permissions("locked",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_FALSE(WriteString("locked/orvex.ini", "Setting", "DefaDevice", "1"));
    EXPECT_EQ(Get("locked/orvex.ini"), kSettings);
    // Write permission is put back so that the folder's contents can be removed again.
    std::filesystem::permissions("locked", std::filesystem::perms::owner_all);
}

TEST_F(ScratchDir, ReadOnlyFileIsNotReplaced) {
    // The folder stays writable, so only the file's own mode can refuse the write.
    Put("orvex.ini", kSettings);
    // 0440: nobody may write the file, though the folder stays writable.
    std::filesystem::permissions("orvex.ini",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    EXPECT_FALSE(WriteString("orvex.ini", "Setting", "XrayTimeout", "30"));
    // "31" has the same length as "20" and is not flushed, yet the file's mode still refuses it.
    EXPECT_FALSE(WriteString("orvex.ini", "Setting", "XrayTimeout", "31", profile::Durability::kNotFlushed))
        << "a value of the same length is refused as well";
    EXPECT_EQ(Get("orvex.ini"), kSettings);
    struct stat st {};
    ASSERT_EQ(::stat("orvex.ini", &st), 0);
    // The refused writes leave the mode as it was.
    EXPECT_EQ(st.st_mode & 0777, 0440u);
    EXPECT_EQ(ReadString("orvex.ini", "Setting", "XrayTimeout", ""), "20");
    std::filesystem::permissions("orvex.ini", std::filesystem::perms::owner_all);
    // With the mode restored, the same write succeeds.
    EXPECT_TRUE(WriteString("orvex.ini", "Setting", "XrayTimeout", "30"));
}

TEST_F(ScratchDir, ReplacedFileKeepsItsPermissions) {
    Put("orvex.ini", kSettings);
    // 0640, checked after the file has been replaced.
    std::filesystem::permissions("orvex.ini", std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::owner_write |
                                                  std::filesystem::perms::group_read);
    ASSERT_TRUE(WriteString("orvex.ini", "Setting", "DefaDevice", "4"));
    struct stat st {};
    ASSERT_EQ(::stat("orvex.ini", &st), 0);
    // The replacement carries over the old file's mode.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

} // namespace

namespace {

// The byte order mark must not hide the first header, and a write keeps it at the start of the
// file.
TEST_F(ScratchDir, ByteOrderMarkIsSkippedOnReadAndKeptOnWrite) {
    Put("bom.ini", "\xEF\xBB\xBF[English]\r\nAPPTITLE=Dicom\r\n");
    EXPECT_EQ(profile::ReadString("bom.ini", "English", "APPTITLE", ""), "Dicom");
    ASSERT_TRUE(profile::WriteString("bom.ini", "English", "MENU_FILE", "&File"));
    EXPECT_EQ(Get("bom.ini"), "\xEF\xBB\xBF[English]\r\nAPPTITLE=Dicom\r\nMENU_FILE=&File\r\n");
}

} // namespace

namespace {

// Two programs writing the same settings file at once keep each other's keys: each write holds a
// lock across processes from its read to its rename.
TEST_F(ScratchDir, WritersInTwoProcessesKeepEachOthersKeys) {
    // Each process adds 200 keys of its own, so 400 new keys must all survive.
    constexpr int kKeys = 200;
    Put("orvex.ini", "[Setting]\r\nLanguage=English\r\n");
    auto writeAll = [](char who) {
        bool ok = true;
        for (int i = 0; i < kKeys; ++i)
            ok = WriteString("orvex.ini", "Setting", std::string(1, who) + std::to_string(i), "1") && ok;
        return ok;
    };
    // The child writes keys C0 to C199 while the parent writes P0 to P199; _exit ends the child
    // without running exit handlers or flushing stdio inherited from the test.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(writeAll('C') ? 0 : 1);
    const bool parentOk = writeAll('P');
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(parentOk);
    int kept = 0;
    for (int i = 0; i < kKeys; ++i)
        for (const char* who : {"C", "P"})
            kept += ReadString("orvex.ini", "Setting", who + std::to_string(i), "") == "1" ? 1 : 0;
    // Every key of both processes and the original Language must be there.
    EXPECT_EQ(kept, 2 * kKeys);
    EXPECT_EQ(ReadString("orvex.ini", "Setting", "Language", ""), "English");
    EXPECT_EQ(EntryCount(), 1u) << "no temporary file stays behind";
}

// A named pipe in place of the settings file reads as a missing file and is never waited on.
TEST_F(ScratchDir, NamedPipeInPlaceOfTheFileIsNotWaitedOn) {
    // Opening a named pipe for reading blocks until a writer opens it, so a reader that opened it
    // blindly would hang here.
    ASSERT_TRUE(testsupport::MakeNamedPipe("orvex.ini"));
    std::string value;
    bool written = true;
    EXPECT_TRUE(testsupport::ReturnsWithin(
        [&] {
            value = ReadString("orvex.ini", "Setting", "Language", "none");
            written = WriteString("orvex.ini", "Setting", "Language", "English");
        },
        "orvex.ini"));
    EXPECT_EQ(value, "none");
    // The pipe reads as a missing file, giving the default, and cannot be written.
    EXPECT_FALSE(written);
}

// A settings file that is a symbolic link stays one: the write replaces the file it names.
TEST_F(ScratchDir, WriteThroughASymbolicLinkKeepsTheLink) {
    std::filesystem::create_directory("shared");
    Put("shared/orvex.ini", "[Setting]\r\nLanguage=English\r\n");
    // The link's target is relative to the folder of the link, which is the scratch folder.
    std::filesystem::create_symlink("shared/orvex.ini", "orvex.ini");
    ASSERT_TRUE(WriteString("orvex.ini", "Setting", "DefaDevice", "4"));
    // The key lands in the target, and orvex.ini is still a link rather than a new regular file.
    EXPECT_TRUE(std::filesystem::is_symlink("orvex.ini"));
    EXPECT_EQ(Get("shared/orvex.ini"), "[Setting]\r\nLanguage=English\r\nDefaDevice=4\r\n");
}

// What a writer killed before its rename left is removed, but only while no writer holds the lock: a
// write under way in another process keeps its temporary.
TEST_F(ScratchDir, LeftoverTemporariesGoOnlyWhileNoWriterHoldsTheLock) {
    Put("orvex.ini", "[Setting]\r\nLanguage=English\r\n");
    // Two leftovers of this file's writers; the other file's temporary and the ".keep" file must
    // survive.
    Put(".orvex.ini.Dead0001", "[Setting]\r\nLang");
    Put(".orvex.ini.Dead0002", "");
    Put(".WinText.ini.Other001", "another file's");
    Put(".orvex.ini.keep", "not a temporary");

    // Another process's writer, as far as the lock goes: a lock of its own open file.
    const int writer = ::open("orvex.ini.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    // While the lock is held nothing is removed, because a temporary might belong to a write still
    // under way.
    EXPECT_EQ(profile::RemoveLeftoverTemporaries("orvex.ini"), 0u);
    EXPECT_EQ(EntryCount(), 5u);
    ::close(writer);

    // With the lock released, exactly the two leftovers of this file go.
    EXPECT_EQ(profile::RemoveLeftoverTemporaries("orvex.ini"), 2u);
    EXPECT_FALSE(std::filesystem::exists(".orvex.ini.Dead0001"));
    EXPECT_FALSE(std::filesystem::exists(".orvex.ini.Dead0002"));
    EXPECT_TRUE(std::filesystem::exists(".WinText.ini.Other001"));
    EXPECT_TRUE(std::filesystem::exists(".orvex.ini.keep"));
    EXPECT_EQ(Get("orvex.ini"), "[Setting]\r\nLanguage=English\r\n");
    // A second pass finds nothing left to remove.
    EXPECT_EQ(profile::RemoveLeftoverTemporaries("orvex.ini"), 0u);
}

} // namespace
