/*
 * Tests the access times kept in the `[AccessTime]` section of orvex.ini, one `id=YYYY-MM-DD
 * hh:mm:ss` entry per id. An absent, malformed, impossible or over-long entry reads back as the
 * 1970 default with a valid status. Writing keeps the settings that come before the section, and
 * rewriting an id replaces its time. Through the records requests, adding an image or loading a
 * patient records the current time, while creating a patient records nothing.
 */
#include "RecordsScratch.h"

#include "records/AccessTime.h"

namespace {

class AccessTimeTest : public RecordsScratch {};

TEST_F(AccessTimeTest, MissingOrUnreadableTimesGiveTheDefault) {
    // Checked before orvex.ini exists at all.
    EXPECT_EQ(Text(ReadAccessTime(7)), "1970-01-01 00:00:00");
    testsupport::WriteFile("orvex.ini", "[AccessTime]\r\n7=yesterday\r\n8=2024-02-30 10:00:00\r\n"
                                        "9=2024-03-05 14:07:09 and then some more text\r\n");
    for (const std::int32_t id : {7, 8, 9, 10}) {
        const DbDateTime time = ReadAccessTime(id);
        // The fallback is reported as a valid time, not as an error status.
        EXPECT_EQ(time.status, kDateTimeValid);
        EXPECT_EQ(Text(time), "1970-01-01 00:00:00") << id;
    }
}

TEST_F(AccessTimeTest, WrittenTimesReadBackToTheSecondBesideTheSettings) {
    const std::string settings = "[Setting]\r\nLanguage=English\r\nDefaDevice=2\r\n";
    testsupport::WriteFile("orvex.ini", settings);
    WriteAccessTime(7, At(2024, 3, 5, 14, 7, 9));
    WriteAccessTime(12, At(2024, 3, 6, 8, 0, 0));
    // Writing id 7 a second time must replace its first entry, not add another.
    WriteAccessTime(7, At(2024, 3, 7, 9, 1, 2));
    EXPECT_EQ(Text(ReadAccessTime(7)), "2024-03-07 09:01:02");
    EXPECT_EQ(Text(ReadAccessTime(12)), "2024-03-06 08:00:00");
    const std::string file = testsupport::ReadFile("orvex.ini");
    // The settings text must survive byte for byte as the start of the file.
    EXPECT_EQ(file.substr(0, settings.size()), settings);
    EXPECT_NE(file.find("7=2024-03-07 09:01:02"), std::string::npos);
}

class AccessTimeRequestTest : public RecordsDb {};

TEST_F(AccessTimeRequestTest, NewImagesAndLoadsRecordTheirTimesAndLeaveSettingsAlone) {
    const std::string settings = "[Setting]\r\nLanguage=English\r\nDefaDevice=2\r\nXrayTimeout=20\r\n";
    testsupport::WriteFile("orvex.ini", settings);
    const DbRequest p = NewPatient("Jane", "Doe");
    const std::string key = std::to_string(p.patient.PatientID);
    EXPECT_EQ(Text(ReadAccessTime(p.patient.PatientID)), "1970-01-01 00:00:00") << "type 1 records no time";

    // `now_` sets the time the next request records, as the following checks show.
    now_ = At(2024, 3, 5, 15, 0, 0);
    NewImage(p.patient.PatientID, p.study.StudyID);
    EXPECT_EQ(Text(ReadAccessTime(p.patient.PatientID)), "2024-03-05 15:00:00");

    now_ = At(2024, 3, 6, 9, 0, 0);
    Load(p.patient.PatientID);
    now_ = At(2024, 3, 6, 9, 30, 0);
    Load(p.patient.PatientID);
    EXPECT_EQ(Text(ReadAccessTime(p.patient.PatientID)), "2024-03-06 09:30:00");

    const std::string file = testsupport::ReadFile("orvex.ini");
    EXPECT_EQ(file.substr(0, settings.size()), settings);
    EXPECT_NE(file.find("[AccessTime]"), std::string::npos);
    // The first load's time must be overwritten, not left beside the second.
    EXPECT_EQ(file.find("2024-03-06 09:00:00"), std::string::npos);
}

} // namespace
