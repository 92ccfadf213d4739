// The indexed document behind the profile reads and writes: a document edited many times must read
// and write exactly as one parsed afresh from the same bytes, whatever the file's shape.
#include "platform/profile/ProfileDocument.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using profile::ProfileDocument;

// Files of every shape the rules distinguish: endings of both kinds, a last line without one, a
// byte-order mark, comments, blank lines, keys before any header, a repeated section, a header
// without ']', padded names and keys that differ only in case.
const std::vector<std::string> kFiles = {
    "",
    "\xEF\xBB\xBF",
    "no header=1\r\n",
    "[Setting]",
    "[Setting]\r\nLanguage=English",
    "key=before\n[A]\nx=1\n[B]\ny=2\n[a]\nx=shadowed\nz=3\n",
    "\xEF\xBB\xBF; comment\r\n[ Setting ]\r\n  Padded  = v \r\n\r\n[AccessTime]\r\n7=2024-03-05 14:07:09\r\n"
    "[NoClose\r\nK=v",
    "[A]\r\nk=1\nK=2\r\n;x=3\n#y=4\nnoequals\n=empty\n[B]\n",
};

const char* const kSections[] = {"Setting", "setting", "A", "b", "AccessTime", "NoClose", "New", "new2"};
const char* const kKeys[] = {"Language", "LANGUAGE", "x", "X", "k", "7", "Padded", "z", "fresh", "y"};
const char* const kValues[] = {"", "1", "2024-01-02 03:04:05", "a much longer value than before", "\"q\""};

std::uint32_t Next(std::uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

// After each of many writes the edited document holds the bytes a fresh parse would write and
// finds every key as a fresh parse finds it.
TEST(ProfileDocument, RepeatedEditsMatchAFreshParse) {
    std::uint32_t seed = 2024;
    for (const std::string& file : kFiles) {
        SCOPED_TRACE(file);
        ProfileDocument edited(file);
        std::string reference = file;
        for (int step = 0; step < 200; ++step) {
            const char* section = kSections[Next(seed) % std::size(kSections)];
            const char* key = kKeys[Next(seed) % std::size(kKeys)];
            const char* value = kValues[Next(seed) % std::size(kValues)];
            ProfileDocument fresh(reference);
            fresh.Set(section, key, value);
            edited.Set(section, key, value);
            reference = fresh.Bytes();
            ASSERT_EQ(edited.Bytes(), reference) << "step " << step;
            const ProfileDocument parsed(reference);
            for (const char* s : kSections)
                for (const char* k : kKeys)
                    ASSERT_EQ(edited.Find(s, k), parsed.Find(s, k))
                        << "step " << step << " " << s << "/" << k;
        }
    }
}

TEST(ProfileDocument, WritesGoWhereTheRulesPutThem) {
    ProfileDocument d("[A]\r\nk=1\r\n; after\r\n[B]\nz=9");
    d.Set("a", "K", "2");   // in place, the line's own spelling kept
    d.Set("A", "new", "3"); // after the last key line, before the comment
    d.Set("B", "y", "4");   // ends the unterminated last line with the file's first ending
    d.Set("C", "w", "5");   // a new section at the end
    EXPECT_EQ(d.Bytes(), "[A]\r\nk=2\r\nnew=3\r\n; after\r\n[B]\nz=9\r\ny=4\r\n[C]\r\nw=5\r\n");
    EXPECT_EQ(d.Find("b", "Y"), "4");
    EXPECT_EQ(d.Find("C", "w"), "5");
    EXPECT_EQ(d.Find("A", "after"), std::nullopt);
}

} // namespace
