/*
 * Checks the helpers that move text between C++ strings and fixed-width char fields, and the
 * conversions of DbDateTime, a day count with a status, to and from calendar times and text.
 * FieldToString reads a field up to its first NUL or its full width. CopyToField writes at most
 * the width, fills the rest with zeros and drops a UTF-8 character that would not fit whole. The
 * date tests pin the day numbering, rounding to the nearest second, what ParseDateTime refuses,
 * and how StartOfDay and EndOfDay pick the day.
 */
#include "records/FieldText.h"
#include "records/DbDateTime.h"
#include "records/ImageRecord.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(FieldTextTest, ReadsUpToTheFirstNulOrTheWholeWidth) {
    // Only three bytes are given; aggregate initialisation zeroes the other 13, so reading stops
    // at index 3.
    char field[16] = {'A', '1', '2'};
    EXPECT_EQ(FieldToString(field), "A12");
    std::memcpy(field, "0123456789ABCDEF", 16);
    EXPECT_EQ(FieldToString(field), "0123456789ABCDEF");
    char empty[16] = {};
    EXPECT_EQ(FieldToString(empty), "");
}

TEST(FieldTextTest, BoundedCopyFillsZeroPadsAndNeverSplitsUtf8) {
    struct Case {
        std::string text;
        std::string stored;
    };
    // é takes two bytes: 15 + 2 = 17 > 16, so it is dropped whole and bytes 15 onward are zero. 山
    // takes three: 12 + 3 = 15 fits.
    const Case cases[] = {
        {"abc", "abc"},
        {"0123456789ABCDEF", "0123456789ABCDEF"},                 // full width, no NUL
        {"0123456789ABCDEFGHIJ", "0123456789ABCDEF"},             // cut at the width
        {"0123456789ABCDE\xc3\xa9", "0123456789ABCDE"},           // é would straddle the end
        {"012345678901\xe5\xb1\xb1", "012345678901\xe5\xb1\xb1"}, // 山 ends exactly at 15
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char field[17];
        // Byte 16 is a sentinel just outside the 16-byte field handed to CopyToField; it must
        // still be 'x' afterwards.
        std::memset(field, 'x', sizeof field);
        CopyToField(field, 16, c.text);
        EXPECT_EQ(field[16], 'x') << "wrote past the field";
        EXPECT_EQ(FieldToString(field, 16), c.stored);
        // Every byte after the stored text must be zero, overwriting the 'x' fill.
        for (std::size_t i = c.stored.size(); i < 16; ++i) {
            EXPECT_EQ(field[i], '\0');
        }
    }
}

TEST(FieldTextTest, FullWidthToothCodesReadBackWhole) {
    ImageRecord image{};
    // 64 characters fill ILocation to the last byte, so no NUL is stored and FieldToString must
    // stop at the width.
    const std::string teeth = "1112131415161718212223242526272831323334353637384142434445464748";
    ASSERT_EQ(teeth.size(), 64u);
    CopyToField(image.ILocation, teeth);
    EXPECT_EQ(FieldToString(image.ILocation), teeth);
    // IComments must stay empty after ILocation is filled completely.
    EXPECT_EQ(image.IComments[0], '\0');
}

TEST(DbDateTimeTest, ConvertsCalendarTimesBothWays) {
    struct Case {
        CivilDateTime civil;
        double value;
        const char* text;
    };
    // Values count days from 1899-12-30, with the time of day as the fraction. 1.5 is noon on
    // 1899-12-31 and 25569 is 1970-01-01. For -1.25 the integer part -1 gives 1899-12-29 and the
    // quarter day still adds forward, giving 06:00.
    const Case cases[] = {
        {{1899, 12, 30, 0, 0, 0}, 0.0, "1899-12-30 00:00:00"},
        {{1899, 12, 31, 12, 0, 0}, 1.5, "1899-12-31 12:00:00"},
        {{1899, 12, 29, 6, 0, 0}, -1.25, "1899-12-29 06:00:00"},
        {{1970, 1, 1, 0, 0, 0}, 25569.0, "1970-01-01 00:00:00"},
        {{2024, 3, 5, 14, 7, 9}, 45356.0 + (14 * 3600 + 7 * 60 + 9) / 86400.0, "2024-03-05 14:07:09"},
        {{2024, 2, 29, 23, 59, 59}, 45351.0 + 86399 / 86400.0, "2024-02-29 23:59:59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto value = MakeDateTime(c.civil);
        ASSERT_TRUE(value);
        EXPECT_DOUBLE_EQ(double{value->value}, c.value);
        EXPECT_EQ(value->status, kDateTimeValid);
        EXPECT_EQ(FormatDateTime(*value), c.text);
        // The round trip runs text to DbDateTime to calendar fields, so parsing and ToCivil must
        // agree with MakeDateTime.
        EXPECT_EQ(ToCivil(*ParseDateTime(c.text)), c.civil);
    }
}

TEST(DbDateTimeTest, RoundsToTheNearestSecondAndRefusesWhatIsNotADate) {
    DbDateTime justBelow = *MakeDateTime({2024, 3, 5, 14, 7, 9});
    // 1e-9 of a day is about 0.09 ms, so rounding to the nearest second keeps 14:07:09.
    justBelow.value -= 1e-9;
    EXPECT_EQ(FormatDateTime(justBelow), "2024-03-05 14:07:09");
    // 86399.6 s rounds up to 86400 s and carries into the next day's midnight.
    const DbDateTime beforeMidnight{45356.0 + 86399.6 / 86400.0, kDateTimeValid};
    EXPECT_EQ(FormatDateTime(beforeMidnight), "2024-03-06 00:00:00");
    // A status other than valid gives no text, whatever the value.
    EXPECT_FALSE(FormatDateTime(DbDateTime{45356.0, kDateTimeInvalid}));
    EXPECT_FALSE(FormatDateTime(DbDateTime{45356.0, kDateTimeNull}));
    // Refused: words, an impossible day, month 13, hour 24, digits without zero padding, the 'T'
    // separator and an empty string.
    for (const char* bad : {"yesterday", "2024-02-30 10:00:00", "2024-13-01", "2024-03-05 24:00:00",
                            "2024-3-5", "2024-03-05T10:00:00", ""}) {
        EXPECT_FALSE(ParseDateTime(bad)) << bad;
    }
    // A date without a time parses as midnight.
    EXPECT_EQ(FormatDateTime(*ParseDateTime("2024-03-05")), "2024-03-05 00:00:00");
    EXPECT_EQ(FormatDateTime(*EndOfDay(*ParseDateTime("2024-03-05 10:11:12"))), "2024-03-05 23:59:59");
}

TEST(DbDateTimeTest, DayBoundsTakeTheDayBeforeTheTimeIsRounded) {
    const double march5 = MakeDateTime({2024, 3, 5})->value;
    // One second as a fraction of a day, 1/86400.
    const double second = 1.0 / 86400.0;
    // 0.7 s before midnight would round to 03-06 00:00:00, yet both bounds stay on 03-05. 1e-10 of
    // a day below midnight, about 9 µs, already counts as 03-06. -0.5 lies in 1899-12-30 and -1.25
    // in 1899-12-29.
    const struct {
        const char* label;
        DbDateTime value;
        const char* start;
        const char* end;
    } cases[] = {
        {"0.7 s before midnight",
         {march5 + 86399.7 * second, kDateTimeValid},
         "2024-03-05 00:00:00",
         "2024-03-05 23:59:59"},
        {"0.3 s after midnight",
         {march5 + 0.3 * second, kDateTimeValid},
         "2024-03-05 00:00:00",
         "2024-03-05 23:59:59"},
        {"midnight held a little below",
         {march5 + 1.0 - 1e-10, kDateTimeValid},
         "2024-03-06 00:00:00",
         "2024-03-06 23:59:59"},
        {"before 1899-12-30", {-1.25, kDateTimeValid}, "1899-12-29 00:00:00", "1899-12-29 23:59:59"},
        {"within 1899-12-30", {-0.5, kDateTimeValid}, "1899-12-30 00:00:00", "1899-12-30 23:59:59"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(StartOfDay(c.value));
        ASSERT_TRUE(EndOfDay(c.value));
        EXPECT_EQ(FormatDateTime(*StartOfDay(c.value)), c.start);
        EXPECT_EQ(FormatDateTime(*EndOfDay(c.value)), c.end);
    }
    // Invalid and null values have no day, so both bounds are refused.
    EXPECT_FALSE(EndOfDay(DbDateTime{march5, kDateTimeInvalid}));
    EXPECT_FALSE(StartOfDay(DbDateTime{march5, kDateTimeNull}));
}

} // namespace
