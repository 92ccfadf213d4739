// What a patient load leaves alone: a store it cannot see whole. A row is marked deleted only when
// its study folder is there and was listed to its end without its file or a whole temporary of it,
// and holds older pictures of the study and no newer one; a whole temporary that cannot be put in
// place stays. The file system's faults are interposed.
#include "store_load_fixture.h"

#include "tests/support/FileSystemFaults.h"

#include <cerrno>
#include <functional>
#include <vector>

namespace {

using namespace storeload;
using testsupport::FileSystemFaults;
using testsupport::ScopedFileSystemFaults;

class StoreSettlingTest : public KilledStoreTest {
protected:
    // A new study of the patient, current in a fresh load.
    std::int32_t AddStudy(std::int32_t patientId) {
        const std::int32_t study = NewStudy(patientId).study.StudyID;
        Load(patientId);
        g_curPatient.SelectStudy(study);
        return study;
    }
    // Stores `count` pictures into the study of the loaded patient; their ids.
    std::vector<std::int32_t> StoreInto(std::int32_t study, int count) {
        g_curPatient.SelectStudy(study);
        std::vector<std::int32_t> ids;
        for (int i = 0; i < count; ++i)
            ids.push_back(Store(std::uint8_t(10 * i)));
        return ids;
    }
    static std::string Folder(std::int32_t patient, std::int32_t study) {
        return GetImageFolders(std::uint32_t(patient), std::uint32_t(study))[2];
    }
    std::int64_t DeletedRows() { return Count("SELECT count(*) FROM Image WHERE IDeleted <> 0"); }
    // The loaded study's images: how many the context lists, and how many of their files are whole.
    std::pair<std::uint32_t, std::uint32_t> ListedAndWhole(std::int32_t study) {
        g_curPatient.SelectStudy(study);
        std::uint32_t whole = 0;
        for (std::uint32_t i = 0; i < g_curPatient.GetImageCount(); ++i)
            whole += storerecovery::IsWholePictureFile(g_curPatient.GetImagePath(std::int32_t(i)));
        return {g_curPatient.GetImageCount(), whole};
    }
};

TEST_F(StoreSettlingTest, AStoreWhoseDiskIsNotMountedKeepsItsRowsAfterAPictureIsStoredOntoTheMountPoint) {
    const std::int32_t first = StudyId();
    StoreInto(first, 2);
    const std::int32_t second = AddStudy(PatientId());
    StoreInto(second, 2);
    const std::int32_t third = AddStudy(PatientId());
    // The disk goes; its mount point stays, empty.
    fs::rename("Images", "disk");
    fs::create_directory("Images");
    Load(PatientId());
    // An X-ray stored now goes onto the mount point itself.
    StoreInto(third, 1);
    ASSERT_TRUE(fs::exists(Folder(PatientId(), third)));

    Load(PatientId());
    EXPECT_EQ(DeletedRows(), 0);
    EXPECT_EQ(errors_, "");
    EXPECT_EQ(ListedAndWhole(first), (std::pair<std::uint32_t, std::uint32_t>{3, 0}));
    EXPECT_EQ(ListedAndWhole(second), (std::pair<std::uint32_t, std::uint32_t>{2, 0}));

    // The disk is back: every picture on it shows.
    fs::rename("Images", "mount point");
    fs::rename("disk", "Images");
    Load(PatientId());
    EXPECT_EQ(DeletedRows(), 0);
    EXPECT_EQ(ListedAndWhole(first), (std::pair<std::uint32_t, std::uint32_t>{3, 3}));
    EXPECT_EQ(ListedAndWhole(second), (std::pair<std::uint32_t, std::uint32_t>{2, 2}));
}

TEST_F(StoreSettlingTest, AnXrayIntoAStudyOnAStoreWhoseDiskIsNotMountedHidesNoneOfItsPictures) {
    const std::int32_t study = StudyId();
    const std::int32_t second = StoreInto(study, 1).front(); // beside the first, two rows
    fs::rename("Images", "disk");
    fs::create_directory("Images");
    Load(PatientId());
    // Into the study's folder, made anew on the mount point.
    const std::int32_t onMountPoint = StoreInto(study, 1).front();
    ASSERT_TRUE(fs::exists(File(onMountPoint)));

    // The reload after the store, and a later run's.
    for (int load = 0; load < 2; ++load) {
        if (load == 0)
            Load(PatientId());
        else
            NextRun();
        EXPECT_EQ(DeletedRows(), 0);
        EXPECT_EQ(errors_, "");
        EXPECT_EQ(ListedAndWhole(study), (std::pair<std::uint32_t, std::uint32_t>{3, 1}));
    }

    // The disk is back: both of its pictures show. The one stored onto the mount point is hidden by
    // the disk, and nothing tells it from a store cut short.
    fs::rename("Images", "mount point");
    fs::rename("disk", "Images");
    NextRun();
    EXPECT_FALSE(Deleted(second));
    EXPECT_TRUE(Deleted(onMountPoint));
    EXPECT_EQ(ListedAndWhole(study), (std::pair<std::uint32_t, std::uint32_t>{2, 2}));
}

TEST_F(StoreSettlingTest, AnEmptyStudyFolderHidesNoneOfItsPictures) {
    const std::int32_t study = StudyId();
    StoreInto(study, 1);
    const std::string folder = Folder(PatientId(), study);

    // A store onto the mount point of a disk not mounted, failing after it made the study's folder.
    fs::rename("Images", "disk");
    fs::create_directory("Images");
    Load(PatientId());
    {
        FileSystemFaults faults;
        faults.flushPathPart = folder.substr(1) + "/."; // the temporaries of "./Images/<patient>/<study>"
        faults.flushError = EIO;
        const ScopedFileSystemFaults failing(faults);
        EXPECT_FALSE(StoreNewImage(Picture(40), SRC_XRAY));
    }
    ASSERT_TRUE(fs::is_directory(folder));
    ASSERT_TRUE(fs::is_empty(folder));
    errors_.clear();
    NextRun();
    EXPECT_EQ(DeletedRows(), 1) << "only the failed store's own row";
    EXPECT_EQ(errors_, "");
    EXPECT_EQ(ListedAndWhole(study), (std::pair<std::uint32_t, std::uint32_t>{2, 0}));
    fs::remove_all("Images");
    fs::rename("disk", "Images");
    NextRun();
    EXPECT_EQ(ListedAndWhole(study), (std::pair<std::uint32_t, std::uint32_t>{2, 2}));

    // The study folder a link to an empty folder of a disk not mounted.
    fs::rename(folder, "moved");
    fs::create_directory("empty mount point");
    fs::create_symlink(fs::absolute("empty mount point"), folder);
    NextRun();
    EXPECT_EQ(DeletedRows(), 1);
    EXPECT_EQ(errors_, "");
    EXPECT_EQ(ListedAndWhole(study), (std::pair<std::uint32_t, std::uint32_t>{2, 0}));
    fs::remove(folder);
    fs::rename("moved", folder);
    NextRun();
    EXPECT_EQ(ListedAndWhole(study), (std::pair<std::uint32_t, std::uint32_t>{2, 2}));
}

TEST_F(StoreSettlingTest, AStudyOrPatientFolderThatIsNotThereIsNeverJudged) {
    const std::int32_t anna = PatientId();
    const std::int32_t first = StudyId();
    StoreInto(first, 1);
    const std::int32_t second = AddStudy(anna);
    StoreInto(second, 2);
    const DbRequest bo = NewPatient("Bo", "Lind");
    const std::int32_t third = bo.study.StudyID;
    StoreInto(third, 2);
    const std::string away = (fs::current_path() / "away").string(); // never made
    const std::string moved = (fs::current_path() / "moved").string();

    struct Case {
        const char* name;
        std::int32_t patient;
        std::int32_t study;
        std::uint32_t images;
        std::string folder; // the folder that is not there
        bool link;          // a link to a folder that is away, else missing
    };
    const std::vector<Case> cases = {
        {"a study folder that is a dangling link", anna, first, 2, Folder(anna, first), true},
        {"a study folder that is missing", anna, second, 2, Folder(anna, second), false},
        {"a patient folder that is a dangling link", bo.patient.PatientID, third, 2,
         GetImageFolders(std::uint32_t(bo.patient.PatientID), 0)[1], true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::rename(c.folder, moved);
        if (c.link)
            fs::create_symlink(away, c.folder);
        Load(c.patient);
        EXPECT_EQ(DeletedRows(), 0);
        EXPECT_EQ(errors_, "");
        EXPECT_EQ(ListedAndWhole(c.study), (std::pair<std::uint32_t, std::uint32_t>{c.images, 0}))
            << "the rows stay live, their pictures unreadable";

        // Mended: the pictures show.
        if (c.link) {
            fs::remove(c.folder);
            fs::create_symlink(moved, c.folder);
        } else {
            fs::rename(moved, c.folder);
        }
        Load(c.patient);
        EXPECT_EQ(ListedAndWhole(c.study), (std::pair<std::uint32_t, std::uint32_t>{c.images, c.images}));
        if (c.link) { // back as it was, for the next case
            fs::remove(c.folder);
            fs::rename(moved, c.folder);
        }
    }
}

TEST_F(StoreSettlingTest, AListingThatFailsPartWayJudgesNothing) {
    std::vector<std::int32_t> ids = StoreInto(StudyId(), 39);
    const std::int32_t flushed = ids[5];  // its whole file still under its temporary name
    const std::int32_t lost = ids.back(); // no file at all: the last store was cut short
    const std::int32_t rewritten = ids[30];
    const std::string whole = testsupport::ReadFile(File(flushed));
    fs::rename(File(flushed), Temporary(flushed, "Kx81Qa0z"));
    fs::remove(File(lost));
    testsupport::WriteFile(Temporary(rewritten, "h4lfD0ne"), whole.substr(0, 300));
    const auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Folder(PatientId(), StudyId())))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = entries();

    {
        FileSystemFaults faults;
        faults.listingFolder = Folder(PatientId(), StudyId());
        faults.entriesBeforeError = 12;
        faults.listingError = EIO;
        const ScopedFileSystemFaults failing(faults);
        NextRun();
    }
    EXPECT_EQ(DeletedRows(), 0);
    EXPECT_EQ(errors_, "");
    EXPECT_EQ(g_curPatient.GetImageCount(), 40u);
    EXPECT_EQ(entries(), before) << "no temporary is removed or put in place";

    // Listed whole, the folder is settled.
    NextRun();
    EXPECT_EQ(testsupport::ReadFile(File(flushed)), whole);
    EXPECT_FALSE(fs::exists(Temporary(rewritten, "h4lfD0ne")));
    EXPECT_TRUE(Deleted(lost));
    EXPECT_EQ(DeletedRows(), 1);
    EXPECT_EQ(g_curPatient.GetImageCount(), 39u);
}

TEST_F(StoreSettlingTest, AWholeTemporaryThatCannotBePutInPlaceStaysWithItsRow) {
    const std::int32_t flushed = Store(20);
    const std::string whole = testsupport::ReadFile(File(flushed));
    const std::string temporary = Temporary(flushed, "Kx81Qa0z");
    struct Case {
        const char* name;
        FileSystemFaults faults;
        bool placed; // put in place another way, never over a file
    };
    FileSystemFaults noFlag;
    noFlag.renameFlagsError = EINVAL;
    FileSystemFaults noFlagNoLink = noFlag;
    noFlagNoLink.linkError = EPERM;
    FileSystemFaults noFlush;
    noFlush.flushPathPart = "/" + fs::path(temporary).filename().string();
    noFlush.flushError = EIO;
    const std::vector<Case> cases = {
        {"a file system without the no-replace rename", noFlag, true},
        {"one without that rename and without hard links", noFlagNoLink, false},
        {"a flush that fails", noFlush, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::rename(File(flushed), temporary);
        {
            const ScopedFileSystemFaults failing(c.faults);
            NextRun();
        }
        EXPECT_FALSE(Deleted(flushed));
        EXPECT_EQ(errors_, "");
        EXPECT_EQ(g_curPatient.GetImageCount(), 2u);
        if (c.placed) {
            EXPECT_EQ(testsupport::ReadFile(File(flushed)), whole);
            EXPECT_FALSE(fs::exists(temporary));
            continue;
        }
        EXPECT_FALSE(fs::exists(File(flushed)));
        EXPECT_EQ(testsupport::ReadFile(temporary), whole) << "the only copy of the picture stays";
        // Once the file system takes the step, the next load puts it in place.
        NextRun();
        EXPECT_EQ(testsupport::ReadFile(File(flushed)), whole);
        EXPECT_FALSE(fs::exists(temporary));
    }
}

} // namespace
