#include "RecordsScratch.h"

#include "records/DbMessage.h"
#include "records/DbReply.h"

#include "imagestore/ImagePath.h"

#include <cstring>

namespace {

TEST(MessageBlockTest, FixedTypesHaveTheirSizesAndLengths) {
    const std::pair<std::int32_t, std::size_t> sizes[] = {{1, 756}, {2, 396}, {3, 380}, {4, 372}, {5, 380},
                                                          {6, 16},  {7, 16},  {8, 16},  {9, 28},  {10, 8}};
    for (const auto& [type, size] : sizes) {
        SCOPED_TRACE(type);
        const auto message = DbMessage::ForType(type);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->Size(), size);
        EXPECT_EQ(message->Type(), type);
        EXPECT_EQ(message->Length(), size - 8);
        EXPECT_TRUE(message->IsWellFormed());
        for (std::size_t i = 8; i < size; ++i) {
            ASSERT_EQ(message->Data()[i], 0u);
        }
    }
    for (std::int32_t type : {0, 11, 12, 13, -1}) {
        EXPECT_FALSE(DbMessage::ForType(type)) << type;
    }
}

TEST(MessageBlockTest, CriteriaPackAndUnpackWithTheirLength) {
    SearchCriteria criteria;
    criteria.FirstName = "Jane";
    criteria.LastName = "O'Brien";
    criteria.StudyNo = "S-3";
    criteria.AccessionNo = "Zoë";
    criteria.useDateFrom = 1;
    criteria.dateFrom = At(2024, 3, 1, 9, 30, 0);
    criteria.useDateTo = 0;
    criteria.dateTo = At(2024, 3, 31);
    const DbMessage message = DbMessage::ForCriteria(DBREQ_SEARCH_STUDY, criteria);
    // 32 + "Jane\0O'Brien\0\0S-3\0\0Zoë\0" (5 + 8 + 1 + 4 + 1 + 5 = 24) = 56, a multiple of 4.
    EXPECT_EQ(message.Length(), 56u);
    EXPECT_EQ(message.Size(), 64u);
    EXPECT_EQ(message.Type(), DBREQ_SEARCH_STUDY);
    EXPECT_EQ(message.Read<std::int32_t>(8), 1);
    EXPECT_EQ(Text(message.Read<DbDateTime>(12)), "2024-03-01 09:30:00");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(message.Data()) + 40), "Jane");

    const SearchCriteria back = message.ReadCriteria();
    EXPECT_EQ(back.FirstName, "Jane");
    EXPECT_EQ(back.LastName, "O'Brien");
    EXPECT_EQ(back.PatientNo, "");
    EXPECT_EQ(back.StudyNo, "S-3");
    EXPECT_EQ(back.SComments, "");
    EXPECT_EQ(back.AccessionNo, "Zoë");
    EXPECT_EQ(back.useDateFrom, 1);
    EXPECT_EQ(Text(back.dateFrom), "2024-03-01 09:30:00");
    EXPECT_EQ(back.useDateTo, 0);
    EXPECT_EQ(Text(back.dateTo), "2024-03-31 00:00:00");

    // Empty criteria: six NULs, padded to 8; the length is 40.
    EXPECT_EQ(DbMessage::ForCriteria(DBREQ_SEARCH_PATIENT, {}).Length(), 40u);
    SearchCriteria three;
    three.FirstName = "ab"; // 3 + 5 = 8 bytes of texts: no padding
    EXPECT_EQ(DbMessage::ForCriteria(DBREQ_SEARCH_PATIENT, three).Length(), 40u);
    three.FirstName = "abc";
    EXPECT_EQ(DbMessage::ForCriteria(DBREQ_SEARCH_PATIENT, three).Length(), 44u);
}

TEST(MessageBlockTest, CriteriaTextsNeverReachPastTheLength) {
    std::vector<std::uint8_t> bytes(48, 'x');
    const std::int32_t type = DBREQ_SEARCH_PATIENT;
    const std::uint32_t length = 40;
    std::memcpy(bytes.data(), &type, 4);
    std::memcpy(bytes.data() + 4, &length, 4);
    const SearchCriteria criteria = DbMessage::FromBytes(bytes).ReadCriteria();
    EXPECT_EQ(criteria.FirstName, "xxxxxxxx");
    EXPECT_EQ(criteria.LastName, "");
}

TEST(MessageBlockTest, RepliesCarryLengthAndTypeAndEndInZeros) {
    const DbReply reply(DBREQ_NEW_PATIENT, 20);
    EXPECT_EQ(reply.Size(), 56u);
    EXPECT_EQ(reply.Length(), 32u);
    EXPECT_EQ(reply.Type(), DBREQ_NEW_PATIENT);
    EXPECT_EQ(reply.FileListFlag(), 0);
}

class DispatchTest : public RecordsDb {
protected:
    std::unique_ptr<DbReply> Run(DbMessage& message) {
        std::unique_ptr<DbReply> reply;
        g_patientDb.HandleRequest(message, reply);
        return reply;
    }
};

TEST_F(DispatchTest, EveryTypeAnswersWithItsBlock) {
    const DbRequest patient = NewPatient("Jane", "Doe", "1007");
    const DbRequest image = NewImage(patient.patient.PatientID, patient.study.StudyID);
    const std::int32_t p = patient.patient.PatientID;
    const std::int32_t i = image.image.ImageID;

    struct Case {
        std::int32_t type;
        std::size_t size;
        std::int32_t replyType;
    };
    // After types 1 to 3: the load finds 2 studies and 2 images; today and the searches find
    // 3 rows (2 studies of the first patient, 1 of the second).
    const Case cases[] = {{1, 56, 1},
                          {2, 52, 2},
                          {3, 52, 3},
                          {4, 36, 4},
                          {5, 36, 5},
                          {6, 48, 6},
                          {9, 56 + 2 * 384 + 2 * 368, 0},
                          {10, 40 + 3 * 748, 0},
                          {11, 40 + 3 * 748, 0},
                          {12, 40 + 3 * 748, 0},
                          {8, 36, 8},
                          {7, 36, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        DbMessage message = c.type >= 11 ? DbMessage::ForCriteria(c.type, {}) : *DbMessage::ForType(c.type);
        if (c.type == 2) {
            message.Write<std::int32_t>(8 + offsetof(StudyRecord, PatientID), p);
        } else if (c.type == 3) {
            message.Write<std::int32_t>(8 + offsetof(ImageRecord, StudyID), patient.study.StudyID);
        } else if (c.type == 4 || c.type == 7 || c.type == 9) {
            message.Write<std::int32_t>(8, p);
        } else if (c.type == 5 || c.type == 6 || c.type == 8) {
            message.Write<std::int32_t>(8, i);
        }
        const auto reply = Run(message);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->Size(), c.size);
        EXPECT_EQ(reply->Length(), c.size - 24);
        EXPECT_EQ(reply->Type(), c.replyType);
        for (std::size_t b = 0; b < 16; ++b) {
            EXPECT_EQ(reply->Data()[b], 0u);
        }
        for (std::size_t b = c.size - 4; b < c.size; ++b) {
            EXPECT_EQ(reply->Data()[b], 0u);
        }
    }
}

TEST_F(DispatchTest, UnknownTypesLeaveTheReplyAlone) {
    for (std::int32_t type : {0, 13}) {
        std::vector<std::uint8_t> bytes(16, 0);
        std::memcpy(bytes.data(), &type, 4);
        bytes[4] = 8;
        DbMessage message = DbMessage::FromBytes(bytes);
        auto given = std::make_unique<DbReply>(DBREQ_TOUCH_IMAGE, 12);
        DbReply* before = given.get();
        g_patientDb.HandleRequest(message, given);
        EXPECT_EQ(given.get(), before) << type;
        DbRequest r{};
        r.type = static_cast<DbRequestType>(type);
        EXPECT_FALSE(DoDbRequest(r));
    }
    EXPECT_TRUE(reports_.empty());
    EXPECT_EQ(Count("SELECT count(*) FROM Patient"), 0);
}

TEST_F(DispatchTest, TypeOneStampsTheMessageAndFilesTheStudyUnderTheNewPatient) {
    DbMessage message = *DbMessage::ForType(DBREQ_NEW_PATIENT);
    CopyToField(reinterpret_cast<char*>(message.Data()) + 8 + offsetof(PatientRecord, FirstName), 64, "Ann");
    const auto reply = Run(message);
    ASSERT_TRUE(reply);
    const auto patientId = reply->Read<std::int32_t>(32);
    const auto studyId = reply->Read<std::int32_t>(36);
    EXPECT_GT(patientId, 0);
    EXPECT_EQ(message.Read<std::int32_t>(8 + 360 + offsetof(StudyRecord, PatientID)), patientId);
    EXPECT_EQ(Text(message.Read<DbDateTime>(8 + 360 + offsetof(StudyRecord, StudyDate))),
              "2024-03-05 14:07:09");
    EXPECT_EQ(Text(reply->Read<DbDateTime>(40)), "2024-03-05 14:07:09");
    EXPECT_EQ(Count("SELECT PatientID FROM Study WHERE StudyID = ?", {std::int64_t{studyId}}), patientId);
}

TEST_F(DispatchTest, LoadListsTheImagesChangedSinceTheAccessTime) {
    const DbRequest patient = NewPatient("Jane", "Doe");
    now_ = At(2024, 3, 6, 9, 0, 0);
    const DbRequest older = NewImage(patient.patient.PatientID, patient.study.StudyID);
    now_ = At(2024, 3, 7, 9, 0, 0);
    const DbRequest newer = NewImage(patient.patient.PatientID, patient.study.StudyID);

    struct Case {
        DbDateTime accessTime;
        std::uint32_t count;
    };
    for (const Case& c :
         {Case{At(2024, 3, 7, 9, 0, 0), 0}, Case{At(2024, 3, 6, 9, 0, 0), 1}, Case{At(1970, 1, 1), 2}}) {
        DbMessage message = *DbMessage::ForType(DBREQ_LOAD_PATIENT);
        message.Write<std::int32_t>(8, patient.patient.PatientID);
        message.Write<DbDateTime>(12, c.accessTime);
        std::unique_ptr<DbReply> reply;
        DbFileList list;
        list.count = 99;
        g_patientDb.HandleRequest(message, reply, &list);
        ASSERT_TRUE(reply);
        EXPECT_EQ(list.count, c.count);
        EXPECT_EQ(list.paths.size(), c.count * DbFileList::kPathBytes);
        EXPECT_EQ(reply->FileListFlag(), c.count ? 1 : 0);
        if (c.count) {
            EXPECT_EQ(list.Path(c.count - 1),
                      GetServerImageFilePath(static_cast<std::uint32_t>(patient.patient.PatientID),
                                             static_cast<std::uint32_t>(patient.study.StudyID),
                                             static_cast<std::uint32_t>(newer.image.ImageID)));
        }
    }
    (void)older;
}

} // namespace
