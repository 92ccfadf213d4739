// ImportImageWithDialog: the dialog's request, a cancelled dialog, a stored picture and the
// message of a file that was not stored.
#include "acquire/ui/ImportImageWithDialog.h"

#include "imagestore/StoreOutput.h"
#include "platform/ui/FileDialogService.h"
#include "tests/support/ScriptedMessageBoxService.h"

#include "tests/platform/dib/DibTestSupport.h"
#include "tests/platform/ui/QtTestApp.h"
#include "tests/records/RecordsScratch.h"

#include <filesystem>

namespace {

// Stands in for the file dialog: it records each request it is shown and always returns the same
// answer, where std::nullopt plays a cancelled dialog.
class ChosenFile : public ui::FileDialogService {
public:
    explicit ChosenFile(std::optional<std::string> answer) : answer_(std::move(answer)) {}
    std::optional<std::string> Run(const ui::FileDialogRequest& request) override {
        requests.push_back(request);
        return answer_;
    }
    std::vector<ui::FileDialogRequest> requests;

private:
    std::optional<std::string> answer_;
};

class ImportDialogTest : public RecordsDb {
protected:
    // Each test starts with one loaded patient and scripted message boxes. It also has two files
    // holding the same 3 x 2 8-bit grey picture, one named .bmp and one named .dib.
    void SetUp() override {
        RecordsDb::SetUp();
        SetStoreSink([](StoreStream, std::string_view) {});
        Load(NewPatient("Anna", "Baker").patient.PatientID);
        boxes_ = ui::ScriptedMessageBoxService::Install(boxScope_);
        dibtest::MakePicture(8, 3, 2, [](int x, int y) {
            return dibtest::Grey(std::uint32_t(x + y));
        }).Save("picture.bmp");
        std::filesystem::copy_file("picture.bmp", "picture.dib");
    }
    void TearDown() override {
        // The message box scope is dropped before the database teardown, so no scripted service
        // outlives the test's records.
        boxScope_.reset();
        SetStoreSink({});
        RecordsDb::TearDown();
    }

    // Runs the import with the dialog answering `answer`; the request it was shown.
    bool Import(std::optional<std::string> answer, ui::FileDialogRequest* shown = nullptr) {
        // The raw pointer stays valid because the scope owns the dialog until the end of this
        // function, after the import has run.
        auto dialog = std::make_unique<ChosenFile>(std::move(answer));
        ChosenFile* seen = dialog.get();
        ui::ScopedFileDialogService scope(std::move(dialog));
        const bool stored = ImportImageWithDialog();
        // Every import shows the dialog exactly once, whether it is answered or cancelled.
        EXPECT_EQ(seen->requests.size(), 1u);
        if (shown && !seen->requests.empty())
            *shown = seen->requests.front();
        return stored;
    }

    std::unique_ptr<ui::ScopedMessageBoxService> boxScope_;
    std::shared_ptr<ui::ScriptedMessageBoxService::Log> boxes_;
};

TEST_F(ImportDialogTest, TheChosenFileIsStoredAndACancelDoesNothing) {
    ui::FileDialogRequest shown;
    // A cancelled dialog stores nothing, but its request is still checked. It is an open dialog
    // with a .bmp default, no initial name, and eight filters, the first listing ten patterns.
    EXPECT_FALSE(Import(std::nullopt, &shown));
    EXPECT_FALSE(shown.save);
    EXPECT_EQ(shown.defaultExtension, "*.bmp");
    EXPECT_EQ(shown.initialName, "");
    const std::vector<ui::FileFilter> filters = ui::ParseFileFilter(shown.filter);
    ASSERT_EQ(filters.size(), 8u);
    EXPECT_EQ(filters[0].label, "Image File");
    EXPECT_EQ(filters[0].patterns.size(), 10u);
    EXPECT_EQ(filters[7].label, "All Files (*.*)");
    EXPECT_EQ(Count("SELECT count(*) FROM Image"), 0);

    // An absolute path to the chosen bitmap is stored as one Import row with AcquireMode 3, and it
    // is added to the loaded patient.
    EXPECT_TRUE(Import((dir_ / "picture.bmp").string()));
    EXPECT_EQ(Count("SELECT count(*) FROM Image WHERE ImageType = 'Import' AND AcquireMode = 3"), 1);
    EXPECT_EQ(g_curPatient.GetImageCount(), 1u);
    EXPECT_TRUE(boxes_->shown.empty());
}

TEST_F(ImportDialogTest, AFileThatIsNotStoredIsReported) {
    // The .dib file holds the same bytes as the bitmap, so only its extension keeps it from being
    // stored. The failure shows one Ok box.
    EXPECT_FALSE(Import((dir_ / "picture.dib").string()));
    ASSERT_EQ(boxes_->shown.size(), 1u);
    EXPECT_EQ(boxes_->shown[0].text, kImportFailedMessage);
    EXPECT_EQ(boxes_->shown[0].buttons, ui::MsgButtons::Ok);
    EXPECT_EQ(Count("SELECT count(*) FROM Image"), 0);
}

} // namespace
