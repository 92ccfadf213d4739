// The frame's picture commands against the stand-in picture view: which slots they take, which
// messages they give, which dialogs they open, and what Export writes.

#include "app/CMainFrame.h"
#include "app/PictureCommands.h"
#include "browser/PictureExport.h"
#include "browser/ui/CPlayDlg.h"
#include "browser/ui/CTeethLocationDlg.h"
#include "browser/ui/CTileDlg.h"
#include "platform/dib/ImageLoaders.h"
#include "platform/ui/FileDialogService.h"
#include "records/FieldText.h"
#include "records/PatientContext.h"
#include "services/CommandIds.h"
#include "tests/support/ScriptedMessageBoxService.h"

#include "ScenarioSupport.h"
#include "app_fake_panes.h"
#include "app_test_support.h"

#include <QApplication>
#include <QTimer>

#include <array>
#include <filesystem>
#include <functional>

namespace {

// A save dialog that wanders into another folder and answers with a path.
class ScriptedSaveDialog final : public ui::FileDialogService {
public:
    // Records each request, then, if wander is set, changes the process's working folder as a real
    // dialog might, and returns answer; an empty answer acts as Cancel.
    std::optional<std::string> Run(const ui::FileDialogRequest& request) override {
        requests.push_back(request);
        if (!wander.empty())
            std::filesystem::current_path(wander);
        return answer;
    }
    std::vector<ui::FileDialogRequest> requests;
    std::optional<std::string> answer;
    std::filesystem::path wander;
};

// Sets one bit per slot index: Bits({0, 2}) gives 1 | 4 = 5.
std::uint32_t Bits(std::initializer_list<int> chosen) {
    std::uint32_t mask = 0;
    for (int s : chosen)
        mask |= 1u << s;
    return mask;
}

// Each test gets the Test language, so texts come from WinText.ini's [Test] section, scripted
// boxes and save dialog, and a real frame whose picture view is a FakeView and whose teeth dialog
// is a real CTeethLocationDlg.
class PictureCommandsTest : public AppScratch {
protected:
    void SetUp() override {
        AppScratch::SetUp();
        Put("orvex.ini", "[Setting]\r\nLanguage=Test\r\n");
        Put("WinText.ini", "[Test]\r\nMSG_SEL_ATLEASTONE=Mindestens ein Bild\r\n"
                           "MSG_SELPIC_EXCEED_NUM=Hoechstens sechs Bilder\r\n");
        messages = ui::ScriptedMessageBoxService::Install(messageScope);
        auto dialog = std::make_unique<ScriptedSaveDialog>();
        // The raw pointer stays usable after ownership moves into fileScope, which keeps the
        // dialog installed.
        saveDialog = dialog.get();
        fileScope = std::make_unique<ui::ScopedFileDialogService>(std::move(dialog));

        FramePanes panes;
        // The factory keeps the created view so each test can set its selection, cells and counts.
        panes.pictureView = [this](FrameServices& services) {
            view = new FakeView(services);
            return PluggedView{view, view};
        };
        panes.teethLocation = [this](FrameServices&, QWidget* parent) {
            // The teeth dialog's database request is only collected in sent and reported as done,
            // so no database is needed.
            teeth = new CTeethLocationDlg(
                parent,
                [this](DbRequest& r) {
                    sent.push_back(r);
                    return true;
                },
                context);
            return PluggedTeethDialog{teeth, teeth};
        };
        // Pane factories and picture commands are set before Create builds the frame.
        frame = std::make_unique<CMainFrame>();
        frame->SetPanes(std::move(panes));
        RegisterPictureCommands(*frame, context);
        ASSERT_TRUE(frame->Create());
    }

    // A study of `count` images of the current patient; the view holds `loaded` pictures of them in
    // a layout of `layoutSlots`.
    void Study(int count, std::int32_t layoutSlots) {
        PatientRecord patient{};
        patient.PatientID = 5;
        StudyRecord study{};
        study.StudyID = 6;
        // Image i gets ImageID 100 + i, so slot 1 stands for image 101 in the teeth checks.
        std::vector<ImageRecord> images(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            images[static_cast<std::size_t>(i)] = ImageRecord{};
            images[static_cast<std::size_t>(i)].ImageID = 100 + i;
            images[static_cast<std::size_t>(i)].StudyID = 6;
        }
        // The context holds the patient with one study and all count images.
        context.Build(patient, 1, &study, static_cast<std::uint32_t>(count), images.data());
        view->slotCount = layoutSlots;
        view->loaded = 0;
        // Only the first min(count, layoutSlots) cells get a picture: picture i is 8 + i pixels
        // wide, 6 high, 24 bit, with first byte i, so Study(8, 20) loads 8 and picture 4 is 12
        // wide.
        for (int i = 0; i < count && i < layoutSlots; ++i) {
            CDib& picture = view->cells[static_cast<std::size_t>(i)].picture;
            ASSERT_TRUE(picture.Create(8 + i, 6, 24));
            picture.GetBits()[0] = static_cast<std::uint8_t>(i);
            ++view->loaded;
        }
    }

    std::unique_ptr<ui::ScopedMessageBoxService> messageScope;
    std::shared_ptr<ui::ScriptedMessageBoxService::Log> messages;
    std::unique_ptr<ui::ScopedFileDialogService> fileScope;
    ScriptedSaveDialog* saveDialog = nullptr;
    CPatientContext context;
    std::vector<DbRequest> sent;
    FakeView* view = nullptr;
    CTeethLocationDlg* teeth = nullptr;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(PictureCommandsTest, TileWithNoneOneSixAndSevenSelected) {
    // No pictures: nothing at all, even with a selection left over.
    view->selection = Bits({0});
    frame->OnCommand(cmd::kTile);
    EXPECT_TRUE(messages->shown.empty());

    Study(8, 20);
    view->selection = 0;
    frame->OnCommand(cmd::kTile);
    ASSERT_EQ(messages->shown.size(), 1u);
    EXPECT_EQ(messages->shown[0].text, "Mindestens ein Bild");

    // Seven pictures are one too many for Tile, which answers with the second message.
    view->selection = Bits({0, 1, 2, 3, 4, 5, 6});
    frame->OnCommand(cmd::kTile);
    ASSERT_EQ(messages->shown.size(), 2u);
    EXPECT_EQ(messages->shown[1].text, "Hoechstens sechs Bilder");
    EXPECT_EQ(view->selection, Bits({0, 1, 2, 3, 4, 5, 6})); // the selection stays

    // Selections of one, three and six pictures each open the tile dialog.
    for (const std::vector<int>& chosen :
         {std::vector<int>{3}, std::vector<int>{2, 5, 7}, std::vector<int>{0, 1, 2, 3, 4, 5}}) {
        view->selection = 0;
        for (int s : chosen)
            view->selection |= 1u << s;
        std::vector<const ImageCell*> seen;
        int count = -1;
        // The tile dialog must get pointers to the view's own cells, in ascending slot order, so
        // {2, 5, 7} gives cells 2, 5 and 7.
        WhenModalOpens([&](QWidget* modal) {
            auto* tile = qobject_cast<CTileDlg*>(modal);
            ASSERT_NE(tile, nullptr);
            count = tile->m_count;
            for (int i = 0; i < tile->m_count; ++i)
                seen.push_back(tile->m_pics[static_cast<std::size_t>(i)]);
        });
        frame->OnCommand(cmd::kTile);
        EXPECT_EQ(count, static_cast<int>(chosen.size()));
        ASSERT_EQ(seen.size(), chosen.size());
        for (std::size_t i = 0; i < chosen.size(); ++i)
            EXPECT_EQ(seen[i], &view->cells[static_cast<std::size_t>(chosen[i])]);
    }
    // Valid selections show no further message.
    EXPECT_EQ(messages->shown.size(), 2u);
}

TEST_F(PictureCommandsTest, PlayShowsEveryImageWithASlotAndStopsTheAcquisition) {
    view->acquiring = true;
    frame->OnCommand(cmd::kPlay); // nothing loaded: nothing, the acquisition goes on
    EXPECT_TRUE(view->acquiring);

    Study(6, 20);
    view->cells[2].picture.Destroy(); // its file could not be read
    // loaded is lowered by hand to match the emptied cell.
    view->loaded = 5;
    view->selection = Bits({4});
    int count = -1;
    WhenModalOpens([&](QWidget* modal) {
        auto* play = qobject_cast<CPlayDlg*>(modal);
        ASSERT_NE(play, nullptr);
        count = play->Show().Count();
    });
    frame->OnCommand(cmd::kPlay);
    EXPECT_EQ(count, 6); // picture 5 is not left out; the empty cell keeps its turn
    EXPECT_FALSE(view->acquiring);
    EXPECT_EQ(view->selection, Bits({4}));

    // Play takes one turn per layout slot holding an image, so nine images on four slots give
    // four.
    Study(9, 4); // more images than slots
    WhenModalOpens([&](QWidget* modal) { count = qobject_cast<CPlayDlg*>(modal)->Show().Count(); });
    frame->OnCommand(cmd::kPlay);
    EXPECT_EQ(count, 4);
}

// These four commands leave the acquisition running here, with nothing selected.
TEST_F(PictureCommandsTest, TileTeethExportAndSelectAllLeaveTheAcquisitionRunning) {
    Study(3, 4);
    view->acquiring = true;
    view->selection = 0;
    for (int command : {cmd::kTile, cmd::kTeethLocation, cmd::kExportImage, cmd::kSelectAll})
        frame->OnCommand(command);
    EXPECT_TRUE(view->acquiring);
}

TEST_F(PictureCommandsTest, TeethLocationShowsTheLowestSelectedPictureAt600By10) {
    Study(4, 4);
    CopyToField(context.GetImage(1)->ILocation, "5152");
    CopyToField(context.GetImage(3)->ILocation, "11");
    // The frame is shown so the dialog's visibility can be checked.
    frame->show();

    // Nothing selected: the dialog stays hidden.
    view->selection = 0;
    frame->OnCommand(cmd::kTeethLocation);
    EXPECT_FALSE(teeth->isVisible());

    // The lowest selected slot, 1, wins: image 101 with location 5152, shown on the deciduous
    // chart at 600, 10.
    view->selection = Bits({3, 1});
    frame->OnCommand(cmd::kTeethLocation);
    EXPECT_TRUE(teeth->isVisible());
    EXPECT_EQ(teeth->Chart().Record().ImageID, 101);
    EXPECT_EQ(teeth->Chart().ShownSet(), ToothSet::Deciduous);
    EXPECT_EQ(teeth->Chart().MarksText(), "5152");
    EXPECT_EQ(teeth->pos(), QPoint(600, 10));

    teeth->move(50, 300); // the user moves it; the command brings it back
    view->selection = Bits({3});
    frame->OnCommand(cmd::kTeethLocation);
    EXPECT_EQ(teeth->pos(), QPoint(600, 10));
    // Slot 3 alone: image 103 and its marks 11.
    EXPECT_EQ(teeth->Chart().Record().ImageID, 103);
    EXPECT_EQ(teeth->Chart().MarksText(), "11");
    teeth->close();
    EXPECT_FALSE(teeth->isVisible());
    // A closed dialog is shown again by the next command.
    frame->OnCommand(cmd::kTeethLocation);
    EXPECT_TRUE(teeth->isVisible());

    // A selected slot beyond the study's images (never set by the view) does not stand for the last one.
    teeth->close();
    view->selection = Bits({10});
    frame->OnCommand(cmd::kTeethLocation);
    EXPECT_FALSE(teeth->isVisible());
}

// Picture 4, the lowest selected slot of {4, 7}, is written; the format follows the extension.
TEST_F(PictureCommandsTest, ExportWritesTheLowestSelectedPicture) {
    Study(8, 20);
    std::filesystem::create_directory(dir_ / "elsewhere");
    // The dialog changes the working folder; the command must give the test's folder back, or the
    // relative loads below would look elsewhere.
    saveDialog->wander = dir_ / "elsewhere";
    view->selection = Bits({4, 7});
    saveDialog->answer = (dir_ / "four.JPEG").string();
    frame->OnCommand(cmd::kExportImage);
    ASSERT_EQ(saveDialog->requests.size(), 1u);
    const ui::FileDialogRequest& request = saveDialog->requests[0];
    EXPECT_TRUE(request.save);
    EXPECT_TRUE(request.confirmOverwrite);
    EXPECT_EQ(request.defaultExtension, "*.bmp");
    EXPECT_TRUE(request.initialName.empty());
    EXPECT_EQ(request.filter, "Bit Map (*.bmp)|*.bmp; *.dib|JPEG Format (*.jpg)|*.jpg; *.jpe; *.jpeg|");
    EXPECT_EQ(std::filesystem::current_path(), dir_); // whatever folder the dialog visited
    EXPECT_TRUE(messages->shown.empty());
    CJpeg jpeg;
    // A .JPEG extension in capitals is still written as JPEG.
    ASSERT_TRUE(jpeg.Load("four.JPEG"));
    EXPECT_EQ(jpeg.GetDib()->GetWidth(), 12); // picture 4 is 12 wide

    saveDialog->answer = (dir_ / "four").string(); // typed without an extension
    frame->OnCommand(cmd::kExportImage);
    CDib bmp;
    // With no extension the command adds .bmp, and the pixels match picture 4.
    ASSERT_TRUE(bmp.Load("four.bmp"));
    EXPECT_EQ(bmp.ToArgb32TopDown(), view->cells[4].picture.ToArgb32TopDown());
    EXPECT_TRUE(messages->shown.empty());

    // An unknown extension gives a message naming it and writes nothing.
    saveDialog->answer = (dir_ / "four.png").string();
    frame->OnCommand(cmd::kExportImage);
    ASSERT_EQ(messages->shown.size(), 1u);
    EXPECT_NE(messages->shown[0].text.find(".png"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "four.png"));

    // A folder that does not exist gives the could-not-be-written message.
    saveDialog->answer = (dir_ / "no" / "four.bmp").string();
    frame->OnCommand(cmd::kExportImage);
    ASSERT_EQ(messages->shown.size(), 2u);
    EXPECT_NE(messages->shown[1].text.find("could not be written"), std::string::npos);

    saveDialog->answer.reset(); // Cancel
    frame->OnCommand(cmd::kExportImage);
    EXPECT_EQ(messages->shown.size(), 2u);
    // Cancel also restores the working folder and shows no message.
    EXPECT_EQ(std::filesystem::current_path(), dir_);

    view->selection = 0; // nothing selected: no dialog at all
    frame->OnCommand(cmd::kExportImage);
    // Five requests from the five earlier runs; the sixth, with nothing selected, opened no
    // dialog.
    EXPECT_EQ(saveDialog->requests.size(), 5u);
}

TEST_F(PictureCommandsTest, SelectAllSelectsEveryFilledSlot) {
    frame->OnCommand(cmd::kSelectAll); // none loaded: the selection is cleared
    EXPECT_EQ(view->selection, 0u);
    // Even with nothing loaded the selection is written exactly once.
    EXPECT_EQ(view->selectionWrites, 1);

    Study(5, 20);
    // An emptied cell is skipped: with cell 1 gone, slots 0, 2, 3 and 4 are selected.
    view->cells[1].picture.Destroy();
    view->loaded = 4;
    frame->OnCommand(cmd::kSelectAll);
    EXPECT_EQ(view->selection, Bits({0, 2, 3, 4}));
    // Neither the Teeth Location dialog is told.
    EXPECT_EQ(teeth->Chart().Record().ImageID, 0);
}

} // namespace
