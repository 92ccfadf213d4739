// A process killed while it stores pictures: what the next run finds when it loads the patient and
// starts up. Every live image row must have its whole file, and no temporary file may stay.
#include "store_load_fixture.h"

#include "platform/fileio/AtomicFile.h"

#include <csignal>
#include <filesystem>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace storeload;

TEST_F(KilledStoreTest, ALoadPutsWholeTemporariesInPlaceAndMarksRowsWithoutFilesDeleted) {
    const std::int32_t kept = Store(10);
    const std::int32_t flushed = Store(20); // killed between the flush and the rename
    const std::int32_t cut = Store(30);     // killed while its file was written
    const std::int32_t lost = Store(40);    // killed before its file was begun
    const std::string whole = testsupport::ReadFile(File(flushed));
    fs::rename(File(flushed), Temporary(flushed, "Kx81Qa0z"));
    const std::string cutTemporary = Temporary(cut, "p0O9i8U7");
    fs::rename(File(cut), cutTemporary);
    fs::resize_file(cutTemporary, fs::file_size(cutTemporary) - 100);
    fs::remove(File(lost));

    NextRun();
    EXPECT_EQ(testsupport::ReadFile(File(flushed)), whole);
    EXPECT_FALSE(fs::exists(cutTemporary));
    EXPECT_FALSE(Deleted(kept));
    EXPECT_FALSE(Deleted(flushed));
    EXPECT_TRUE(Deleted(cut));
    EXPECT_TRUE(Deleted(lost));
    const std::int32_t first = g_curPatient.GetImage(0)->ImageID;
    EXPECT_EQ(Listed(), (std::set<std::int32_t>{first, kept, flushed}));
    EXPECT_EQ(errors_, "Image " + std::to_string(cut) + " has no file " + File(cut) +
                           ": its row is marked deleted\nImage " + std::to_string(lost) + " has no file " +
                           File(lost) + ": its row is marked deleted\n");
}

// The live image rows of the patient whose files are not whole picture files.
std::vector<std::uint32_t> RowsWithoutWholeFiles(std::int32_t patientId) {
    db::Connection look;
    look.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + std::string(kDbFileName));
    db::Recordset rows = look.Query("SELECT ImageID, StudyID FROM Image WHERE PatientID = ? AND IDeleted = 0",
                                    {std::int64_t{patientId}});
    std::vector<std::uint32_t> missing;
    for (; !rows.IsEOF(); rows.MoveNext()) {
        const auto image = std::uint32_t(db::AsInteger(rows.Field(0)));
        const auto study = std::uint32_t(db::AsInteger(rows.Field(1)));
        if (!storerecovery::IsWholePictureFile(GetImageFilePath(std::uint32_t(patientId), study, image)))
            missing.push_back(image);
    }
    return missing;
}

// Every temporary file under the program folder.
std::vector<std::string> Temporaries() {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator("."))
        if (!fileio::TemporaryTarget(entry.path().filename().string()).empty())
            found.push_back(entry.path().string());
    return found;
}

TEST_F(KilledStoreTest, AStoreLoopKilledAtRandomLeavesNoRowWithoutItsFile) {
    std::mt19937 random(20240305);
    std::uniform_int_distribution<int> delayUs(0, 60000);
    int rowsWithoutFiles = 0; // rounds whose kill left a live row without its file
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        look_.Close();
        g_patientDb.Close();
        int started[2];
        ASSERT_EQ(::pipe(started), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The program storing picture after picture, as an acquisition does, until it is killed.
            ::close(started[0]);
            if (!g_patientDb.Connect())
                ::_exit(2);
            DbRequest load{};
            load.type = DBREQ_LOAD_PATIENT;
            load.patient = patient_.patient;
            load.context = &g_curPatient;
            if (!DoDbRequest(load))
                ::_exit(3);
            const char go = 1;
            if (::write(started[1], &go, 1) != 1)
                ::_exit(4);
            for (int n = 0; n < 1000; ++n)
                StoreNewImage(Picture(std::uint8_t(n)), SRC_XRAY);
            ::_exit(0);
        }
        ::close(started[1]);
        // The kill comes at a random moment of the loop, once it runs.
        char go = 0;
        const bool running = ::read(started[0], &go, 1) == 1;
        ::close(started[0]);
        ::usleep(useconds_t(delayUs(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(running && WIFSIGNALED(status)) << "the loop did not run until it was killed";
        rowsWithoutFiles += !RowsWithoutWholeFiles(PatientId()).empty();

        ASSERT_TRUE(g_patientDb.Connect());
        look_.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + std::string(kDbFileName));
        NextRun();
        ASSERT_EQ(RowsWithoutWholeFiles(PatientId()), std::vector<std::uint32_t>{});
        ASSERT_EQ(Temporaries(), std::vector<std::string>{});
        ASSERT_EQ(g_curPatient.GetImageCount(),
                  std::uint32_t(Count("SELECT count(*) FROM Image WHERE IDeleted = 0")));
    }
    // The kills did land where they leave a row without its file.
    EXPECT_GT(rowsWithoutFiles, 0);
    RecordProperty("rounds_with_a_row_without_its_file", rowsWithoutFiles);
}

} // namespace
