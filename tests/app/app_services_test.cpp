// The frame as the widgets' FrameServices: the composition root's factories plug the panes and the
// Teeth Location dialog in, the frame reaches them through their interfaces, and a command handler
// that throws is reported without ending the program.

#include "app/CMainFrame.h"
#include "services/CommandIds.h"
#include "tests/support/ScriptedMessageBoxService.h"

#include "app_fake_panes.h"
#include "app_test_support.h"

#include <QAction>
#include <QSplitter>
#include <QStatusBar>

#include <stdexcept>

namespace {

class FrameServicesTest : public AppScratch {
protected:
    std::unique_ptr<CMainFrame> MakePluggedFrame() {
        auto frame = std::make_unique<CMainFrame>();
        frame->SetPanes(panes.Factories());
        EXPECT_TRUE(frame->Create());
        return frame;
    }
    FakePanes panes;
};

} // namespace

TEST_F(FrameServicesTest, FactoriesPlugThePanesAndTheDialogIntoTheFrame) {
    auto frame = MakePluggedFrame();
    ASSERT_TRUE(panes.pane && panes.view && panes.teeth);
    // Placed where the frame's placeholders stood, each reachable as widget and as service.
    EXPECT_EQ(frame->Splitter()->widget(0), panes.pane);
    EXPECT_EQ(frame->Splitter()->widget(1), panes.view);
    EXPECT_EQ(frame->m_patientPane, panes.pane);
    EXPECT_EQ(frame->m_view, panes.view);
    EXPECT_EQ(frame->m_teethDlg, panes.teeth);
    EXPECT_EQ(frame->PatientPane(), panes.pane);
    EXPECT_EQ(frame->PictureView(), panes.view);
    EXPECT_EQ(frame->TeethLocation(), panes.teeth);
    // Every factory was handed the frame itself; the dialog is the frame's, hidden and modeless.
    FrameServices* services = frame.get();
    EXPECT_EQ(panes.pane->frame, services);
    EXPECT_EQ(panes.view->frame, services);
    EXPECT_EQ(panes.teeth->frame, services);
    EXPECT_EQ(panes.teeth->parentWidget(), frame.get());
    EXPECT_FALSE(panes.teeth->isVisible());
    EXPECT_FALSE(panes.teeth->isModal());
    // The dialog lives as long as the frame: after the close no one reaches it any more.
    frame->close();
    EXPECT_EQ(frame->TeethLocation(), nullptr);
    EXPECT_EQ(frame->m_teethDlg, nullptr);
}

TEST_F(FrameServicesTest, WithoutFactoriesThePlaceholdersOfferNoService) {
    CMainFrame frame;
    ASSERT_TRUE(frame.Create());
    EXPECT_EQ(frame.m_view->objectName(), "CDiComView");
    EXPECT_EQ(frame.PatientPane(), nullptr);
    EXPECT_EQ(frame.PictureView(), nullptr);
    EXPECT_EQ(frame.TeethLocation(), nullptr);
    frame.OnInitialUpdatePanes(); // nothing to update, nothing fails
    EXPECT_TRUE(frame.MenuAction(cmd::kXraySettings)->isEnabled());
}

TEST_F(FrameServicesTest, InitialUpdateReachesBothPanesEachTime) {
    auto frame = MakePluggedFrame();
    frame->OnInitialUpdatePanes();
    frame->OnInitialUpdatePanes(); // New and Open give the panes their first update again
    EXPECT_EQ(panes.pane->initialUpdates, 2);
    EXPECT_EQ(panes.view->initialUpdates, 2);
}

TEST_F(FrameServicesTest, TheViewsReloadGraysXraySettingsWhileItAcquires) {
    auto frame = MakePluggedFrame();
    QAction* settings = frame->MenuAction(cmd::kXraySettings);
    EXPECT_TRUE(settings->isEnabled());
    panes.view->acquiring = true;
    EXPECT_TRUE(settings->isEnabled()); // only the next reload changes the item
    panes.view->LoadSeries(nullptr);
    EXPECT_FALSE(settings->isEnabled());
    panes.view->StopAcquisition();
    panes.view->LoadSeries(nullptr);
    EXPECT_TRUE(settings->isEnabled());
}

TEST_F(FrameServicesTest, StatusTextAndSourceCheckMarksThroughTheServices) {
    auto frame = MakePluggedFrame();
    FrameServices& services = *frame;
    services.SetStatusText(" Ready to import pictures from external files.");
    EXPECT_EQ(frame->statusBar()->currentMessage(), " Ready to import pictures from external files.");
    services.CheckMenuItem(cmd::kSourceCamera, true);
    EXPECT_TRUE(frame->MenuAction(cmd::kSourceCamera)->isChecked());
    services.CheckMenuItem(cmd::kSourceCamera, false);
    EXPECT_FALSE(frame->MenuAction(cmd::kSourceCamera)->isChecked());
    services.CheckMenuItem(12345, true); // no such item: nothing happens
}

TEST_F(FrameServicesTest, AThrowingCommandIsReportedAndTheFrameGoesOn) {
    std::unique_ptr<ui::ScopedMessageBoxService> scope;
    auto boxes = ui::ScriptedMessageBoxService::Install(scope);
    auto frame = MakePluggedFrame();
    frame->show();
    int searches = 0;
    frame->SetCommandHandler(cmd::kNewPatient, [] { throw std::runtime_error("disk full"); });
    frame->SetCommandHandler(cmd::kSearch, [] { throw 42; });
    frame->SetCommandHandler(cmd::kTile, [&] { ++searches; });

    frame->MenuAction(cmd::kNewPatient)->trigger(); // from the menu
    frame->ToolbarAction(1)->trigger();             // from the toolbar: not a std::exception
    frame->OnCommand(cmd::kTile);                   // the frame still runs its commands

    ASSERT_EQ(boxes->shown.size(), 2u);
    EXPECT_NE(boxes->shown[0].text.find("disk full"), std::string::npos) << boxes->shown[0].text;
    EXPECT_NE(boxes->shown[0].text.find("32840"), std::string::npos) << boxes->shown[0].text;
    EXPECT_EQ(boxes->shown[0].icon, ui::MsgIcon::Error);
    EXPECT_NE(boxes->shown[1].text.find("unknown error"), std::string::npos) << boxes->shown[1].text;
    EXPECT_EQ(searches, 1);
    EXPECT_TRUE(frame->isVisible());
}
