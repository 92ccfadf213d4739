/*
 * Tests the main frame window that CMainFrame::Create builds. They cover the title, menu and
 * toolbar texts taken from the language section, and the fallback when that section is missing.
 * They also check the menus against MainMenuLayout, menu enabling driven by the patient and
 * acquisition probes, toolbar and splitter geometry, status-bar messages, bar toggles, the teeth
 * dialog's lifetime, command dispatch, F6 focus and restoring a minimised window. Each test builds
 * its own frame; the menu-state test plugs in FakePanes before Create so it can set the view's
 * acquisition state.
 */
#include "app/CMainFrame.h"
#include "app/MainFrameLayout.h"
#include "app/MenuStates.h"
#include "platform/ui/ControlId.h"
#include "records/PatientContext.h"
#include "services/CommandIds.h"

#include "app_fake_panes.h"
#include "app_test_support.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <set>

namespace {

// The fixture files are written through the inherited WriteTextFixture, Put and Get.
class FrameTest : public AppScratch {
protected:
    std::unique_ptr<CMainFrame> MakeFrame() {
        auto frame = std::make_unique<CMainFrame>();
        EXPECT_TRUE(frame->Create());
        return frame;
    }
    // Returns "<no item>" when no action carries the id, so a missing item is never mistaken for
    // an item with empty text.
    static QString ItemText(const CMainFrame& frame, int id) {
        const QAction* action = frame.MenuAction(id);
        return action ? action->text() : QStringLiteral("<no item>");
    }
    // One entry per menu-bar action in bar order; an action without a menu yields nullptr.
    static std::vector<QMenu*> Popups(const CMainFrame& frame) {
        std::vector<QMenu*> popups;
        for (QAction* action : frame.menuBar()->actions())
            popups.push_back(action->menu());
        return popups;
    }
};

} // namespace

TEST_F(FrameTest, TitleMenuAndToolbarTextsComeFromTheLanguageSection) {
    WriteTextFixture();
    auto frame = MakeFrame();
    EXPECT_EQ(frame->windowTitle(), "Fixture Title");
    const auto popups = Popups(*frame);
    ASSERT_EQ(popups.size(), 5u);
    EXPECT_EQ(popups[0]->title(), "&Datei");
    EXPECT_EQ(popups[1]->title(), "&Patient");
    // Popup 3 is not checked here; popup 2 falls back because its key is absent from the fixture.
    EXPECT_EQ(popups[2]->title(), "Image Operation"); // MENU_PICOP is missing
    EXPECT_EQ(popups[4]->title(), "&Hilfe");
    EXPECT_EQ(ItemText(*frame, cmd::kViewToolbar), "Werkzeug&leiste");
    EXPECT_EQ(ItemText(*frame, cmd::kAppExit), "&Beenden");
    EXPECT_EQ(ItemText(*frame, cmd::kNewPatient), "&Neuer Patient");
    EXPECT_EQ(ItemText(*frame, cmd::kAppAbout), "&Info");
    // Missing keys give empty items, which keep their ids.
    for (int id :
         {cmd::kViewStatusBar, cmd::kFilePrint, cmd::kSearch, cmd::kXraySettings, cmd::kDeleteImages}) {
        // These fixture keys are absent, so each item exists (ItemText is not "<no item>") but has
        // empty text.
        EXPECT_EQ(ItemText(*frame, id), "") << id;
    }
    // Index i of ToolbarAction matches position i in this list.
    const QStringList toolbar = {"Neu", "Suche", "Kachel", "Abspielen", "Bearbeiten", "Zahn"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(frame->ToolbarAction(i)->iconText(), toolbar[i]);
}

// Without a language, or with one the interface-text file has no section for, every text is empty,
// except the five menu-bar titles: an untitled menu is not shown by the menu bar, which would leave
// no way to Exit. They keep the resource texts; their items keep their empty texts.
TEST_F(FrameTest, WithoutTheLanguageSectionTheMenusStayReachable) {
    const std::vector<std::string> resourceTitles = {"File/View", "Basic Operation", "Image Operation",
                                                     "Image Source", "Help"};
    WriteTextFixture();
    // The first settings have no Language key; the second name a language that WinText.ini has no
    // section for.
    for (const std::string settings :
         {"[Setting]\r\nDefaDevice=2\r\n", "[Setting]\r\nLanguage=Klingon\r\n"}) {
        // Replaces the settings file the fixture wrote, so the frame built next sees no usable
        // language.
        Put("orvex.ini", settings);
        auto frame = MakeFrame();
        frame->show();
        // The menu bar has real action geometry only once the window has been shown and exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        EXPECT_EQ(frame->windowTitle(), "") << settings;
        const auto popups = Popups(*frame);
        ASSERT_EQ(popups.size(), resourceTitles.size());
        for (std::size_t i = 0; i < popups.size(); ++i) {
            EXPECT_EQ(popups[i]->title().toStdString(), resourceTitles[i]) << settings;
            // The bar gives the title room for its text (an untitled menu is a blank sliver).
            const int textWidth = frame->menuBar()->fontMetrics().horizontalAdvance(popups[i]->title());
            // The title's slot must be wider than its text, so it is not a blank sliver.
            EXPECT_GT(frame->menuBar()->actionGeometry(popups[i]->menuAction()).width(), textWidth) << i;
            EXPECT_GT(textWidth, 0) << i;
        }
        for (int id : {cmd::kNewPatient, cmd::kAppExit, cmd::kAppAbout})
            EXPECT_EQ(ItemText(*frame, id), "") << settings << " id " << id;
        EXPECT_EQ(frame->ToolbarAction(0)->iconText(), "");

        // Exit is reachable with the mouse: open the first menu, click its last item.
        QMenuBar* menuBar = frame->menuBar();
        QTest::mouseClick(menuBar, Qt::LeftButton, {},
                          menuBar->actionGeometry(popups[0]->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return popups[0]->isVisible(); }, 5000)) << settings;
        const QRect exitItem = popups[0]->actionGeometry(frame->MenuAction(cmd::kAppExit));
        ASSERT_FALSE(exitItem.isEmpty());
        QTest::mouseClick(popups[0], Qt::LeftButton, {}, exitItem.center());
        // Exit closing the frame proves the untitled-items menu is still usable with the mouse.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !frame->isVisible(); }, 5000)) << settings;
    }
    // With the section but without a popup's key, that popup keeps its resource text too.
    WriteTextFixture();
    auto frame = MakeFrame();
    EXPECT_EQ(Popups(*frame)[2]->title().toStdString(), "Image Operation");
    EXPECT_EQ(Popups(*frame)[0]->title().toStdString(), "&Datei");
}

TEST_F(FrameTest, MenusCarryTheCommandIdsInOrder) {
    auto frame = MakeFrame();
    const auto popups = Popups(*frame);
    const auto& layout = MainMenuLayout();
    ASSERT_EQ(popups.size(), layout.size());
    for (std::size_t p = 0; p < layout.size(); ++p) {
        const auto actions = popups[p]->actions();
        ASSERT_EQ(actions.size(), static_cast<qsizetype>(layout[p].items.size())) << "popup " << p;
        for (std::size_t i = 0; i < layout[p].items.size(); ++i) {
            const int id = layout[p].items[i].command;
            const QAction* action = actions[static_cast<qsizetype>(i)];
            // In the layout, command 0 marks a separator.
            if (id == 0) {
                EXPECT_TRUE(action->isSeparator());
            } else {
                EXPECT_EQ(ui::ControlIdOf(action), id);
                // Lookup by id inside the popup must find this very action, so no earlier action
                // in the popup shares the id.
                EXPECT_EQ(ui::FindControl<QAction>(popups[p], id), action);
            }
        }
    }
    // The image-source popup, as the view's commands expect it.
    const std::vector<int> sources = {
        cmd::kSourceXray, cmd::kSourceCamera, cmd::kSourceImport, cmd::kSourceScanner, 0, cmd::kXraySettings};
    ASSERT_EQ(layout[3].items.size(), sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i)
        EXPECT_EQ(layout[3].items[i].command, sources[i]);
}

TEST_F(FrameTest, MenuStatesFollowPatientAndAcquisition) {
    const std::set<int> patientItems = {cmd::kEditPatient, cmd::kDeletePatient, cmd::kTile,
                                        cmd::kPlay,        cmd::kTeethLocation, cmd::kEditImages,
                                        cmd::kExportImage, cmd::kSelectAll,     cmd::kDeleteImages,
                                        cmd::kSourceXray,  cmd::kSourceCamera,  cmd::kSourceImport};
    const std::vector<int> alwaysEnabled = {cmd::kNewPatient,    cmd::kSearch,  cmd::kViewToolbar,
                                            cmd::kViewStatusBar, cmd::kAppExit, cmd::kAppAbout};
    struct Case {
        bool patient;
        bool acquiring;
    };
    FakePanes panes;
    auto frame = std::make_unique<CMainFrame>();
    // SetPanes must come before Create, which is when the factories run and panes.view gets set.
    frame->SetPanes(panes.Factories());
    ASSERT_TRUE(frame->Create());
    bool patient = false;
    // The probe replaces the frame's own patient check; flipping `patient` takes effect only at
    // the next UpdateMenuStates.
    frame->SetPatientStateProbe([&] { return patient; });
    for (const Case c :
         {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}, Case{false, false}}) {
        patient = c.patient;
        panes.view->acquiring = c.acquiring; // the view's acquisition state
        frame->UpdateMenuStates();
        const std::string where = std::string("patient ") + (c.patient ? "yes" : "no") + ", acquiring " +
                                  (c.acquiring ? "yes" : "no");
        for (int id : patientItems)
            EXPECT_EQ(frame->MenuAction(id)->isEnabled(), c.patient) << where << " id " << id;
        // Scanner and print stay disabled in every case.
        EXPECT_FALSE(frame->MenuAction(cmd::kSourceScanner)->isEnabled()) << where;
        EXPECT_FALSE(frame->MenuAction(cmd::kFilePrint)->isEnabled()) << where;
        // X-ray settings depend on acquisition alone, whether or not a patient is loaded.
        EXPECT_EQ(frame->MenuAction(cmd::kXraySettings)->isEnabled(), !c.acquiring) << where;
        for (int id : alwaysEnabled)
            EXPECT_TRUE(frame->MenuAction(id)->isEnabled()) << where << " id " << id;
        // The toolbar is not tied to the menu states.
        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE(frame->ToolbarAction(i)->isEnabled()) << where;
    }
    // The table covers exactly the items that change.
    EXPECT_EQ(ComputeMenuStates(true, false).size(), patientItems.size() + 3);
}

TEST_F(FrameTest, PatientStateComesFromTheCurrentPatientContext) {
    g_curPatient.Clear();
    // g_curPatient was cleared above, so the default probe starts with no patient.
    auto frame = MakeFrame(); // the default probes: the context, no acquisition
    EXPECT_FALSE(frame->MenuAction(cmd::kEditPatient)->isEnabled());
    EXPECT_TRUE(frame->MenuAction(cmd::kXraySettings)->isEnabled());
    // A nonzero PatientID is enough for the default probe to report a patient.
    g_curPatient.GetPatient().PatientID = 7;
    frame->UpdateMenuStates();
    EXPECT_TRUE(frame->MenuAction(cmd::kEditPatient)->isEnabled());
    EXPECT_TRUE(frame->MenuAction(cmd::kSourceImport)->isEnabled());
    EXPECT_FALSE(frame->MenuAction(cmd::kSourceScanner)->isEnabled());
    g_curPatient.Clear();
    frame->UpdateMenuStates();
    EXPECT_FALSE(frame->MenuAction(cmd::kEditPatient)->isEnabled());
}

TEST_F(FrameTest, ToolbarHasSixEqualButtonsWithTextUnderIcons) {
    WriteTextFixture();
    const std::string longText(25, 'W');
    std::string texts = Get("WinText.ini");
    // Replaces exactly the 22 characters of "TOOLBAR_NEWPATIENT=Neu"; the fixture must contain
    // that exact text, or find yields npos and replace throws.
    texts.replace(texts.find("TOOLBAR_NEWPATIENT=Neu"), 22, "TOOLBAR_NEWPATIENT=" + longText);
    Put("WinText.ini", texts);
    auto frame = MakeFrame();
    QToolBar* bar = ui::FindControl<QToolBar>(frame.get(), cmd::kToolBarWindow);
    ASSERT_EQ(bar, frame->ToolBar());
    EXPECT_EQ(bar->iconSize(), QSize(32, 32));
    EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    const std::vector<int> commands = {cmd::kNewPatient, cmd::kSearch,     cmd::kTile,
                                       cmd::kPlay,       cmd::kEditImages, cmd::kTeethLocation};
    QSize first;
    for (int i = 0; i < 6; ++i) {
        QAction* action = frame->ToolbarAction(i);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(ui::ControlIdOf(action), commands[i]);
        EXPECT_FALSE(action->icon().isNull());
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
        ASSERT_NE(button, nullptr);
        if (i == 0)
            first = button->size();
        // Equal minimum and maximum mean the button has a fixed size; all six match button 0.
        EXPECT_EQ(button->minimumSize(), button->maximumSize()); // fixed
        EXPECT_EQ(button->maximumSize(), first);
    }
    // The long text is passed whole and the button stops at its widest.
    EXPECT_EQ(frame->ToolbarAction(0)->iconText().toStdString(), longText);
    // Twenty-five W's are wider than the limit, so the width stops at kToolbarButtonMaxWidth while
    // the text stays whole.
    EXPECT_EQ(first.width(), kToolbarButtonMaxWidth);
}

TEST_F(FrameTest, ToolbarButtonsTakeTheWidestTextNotTheFirst) {
    WriteTextFixture(); // button 0 "Neu" is the shortest text, "Bearbeiten" the widest
    auto frame = MakeFrame();
    QToolBar* bar = frame->ToolBar();
    int widest = 0;
    for (int i = 0; i < 6; ++i) {
        // Each text is measured with its own button's font, the same font the button lays out
        // with.
        const QFontMetrics metrics(bar->widgetForAction(frame->ToolbarAction(i))->font());
        widest = std::max(widest, metrics.horizontalAdvance(frame->ToolbarAction(i)->iconText()));
    }
    // If the widest text reached the maximum, clamping would hide whether the widest text was
    // used.
    ASSERT_LT(widest, kToolbarButtonMaxWidth);
    for (int i = 0; i < 6; ++i) {
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(frame->ToolbarAction(i)));
        ASSERT_NE(button, nullptr);
        EXPECT_GE(button->width(), widest) << i; // no text is clipped
        EXPECT_GE(button->width(), kToolbarButtonMinWidth) << i;
    }
}

TEST_F(FrameTest, PatientPaneStaysAt245PixelsAfterResizes) {
    auto frame = MakeFrame();
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    QSplitter* splitter = ui::FindControl<QSplitter>(frame.get(), cmd::kSplitterWindow);
    ASSERT_EQ(splitter, frame->Splitter());
    EXPECT_EQ(frame->m_patientPane->objectName(), "CShowInfo");
    EXPECT_EQ(frame->m_view->objectName(), "CDiComView");
    // Shrinking, growing and shrinking again: the pane keeps its width each time.
    for (const QSize size :
         {QSize(1024, 700), QSize(640, 480), QSize(1600, 1000), QSize(500, 400), QSize(800, 600)}) {
        frame->resize(size);
        // Lets the splitter apply the new size before it is measured.
        QApplication::processEvents();
        EXPECT_EQ(frame->m_patientPane->width(), kPatientPaneWidth) << size.width();
        // The view gets the rest: for a 1000-pixel splitter with a 5-pixel handle, that is 1000 -
        // 245 - 5 = 750.
        EXPECT_EQ(frame->m_view->width(), splitter->width() - kPatientPaneWidth - splitter->handleWidth())
            << size.width();
    }
}

TEST_F(FrameTest, StatusBarPanesAndText) {
    auto frame = MakeFrame();
    QStatusBar* bar = ui::FindControl<QStatusBar>(frame.get(), cmd::kStatusBarWindow);
    ASSERT_EQ(bar, frame->statusBar());
    EXPECT_EQ(bar->currentMessage(), "Ready");
    for (int id : {cmd::kIndicatorCaps, cmd::kIndicatorNum, cmd::kIndicatorScroll}) {
        EXPECT_NE(ui::FindControl<QLabel>(bar, id), nullptr) << id;
    }
    frame->SetStatusText("Waiting for X-ray ...");
    EXPECT_EQ(bar->currentMessage(), "Waiting for X-ray ...");
    // A menu that closes puts the idle text back.
    QMenu* popup = frame->menuBar()->actions().front()->menu();
    // Emitting aboutToHide directly stands in for a menu closing, without opening one.
    emit popup->aboutToHide();
    EXPECT_EQ(bar->currentMessage(), "Ready");
    // An empty text stays empty; only a closing menu brings back "Ready".
    frame->SetStatusText("");
    EXPECT_EQ(bar->currentMessage(), "");
}

// Through the menu bar as a user does it: Qt's menus clear the message pane with an empty status
// tip as they close, after their aboutToHide.
TEST_F(FrameTest, ReadyComesBackWhenAMenuCloses) {
    WriteTextFixture();
    auto frame = MakeFrame();
    frame->show();
    QApplication::setActiveWindow(frame.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    QStatusBar* bar = frame->statusBar();
    QMenuBar* menuBar = frame->menuBar();
    // Returns nullptr when the popup is not visible within five seconds, which the callers assert
    // against.
    const auto openPopup = [&](int position) {
        QAction* title = menuBar->actions().at(position);
        QTest::mouseClick(menuBar, Qt::LeftButton, {}, menuBar->actionGeometry(title).center());
        QMenu* popup = title->menu();
        return QTest::qWaitFor([popup] { return popup->isVisible(); }, 5000) ? popup : nullptr;
    };

    // Highlighting an item of the system's own shows its prompt, which is empty; closing the menu
    // with Escape or by clicking elsewhere shows "Ready".
    for (const bool escape : {true, false}) {
        frame->SetStatusText("Waiting for X-ray ...");
        QMenu* popup = openPopup(1);
        ASSERT_NE(popup, nullptr);
        // Down highlights the popup's first item, and its status tip replaces the message.
        QTest::keyClick(popup, Qt::Key_Down);
        ASSERT_NE(popup->activeAction(), nullptr);
        EXPECT_EQ(bar->currentMessage().toStdString(), "");
        if (escape) {
            QTest::keyClick(popup, Qt::Key_Escape);
        } else {
            popup->hide();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!popup->isVisible(), 5000);
        EXPECT_EQ(bar->currentMessage().toStdString(), "Ready") << (escape ? "escape" : "hidden");
        // The extra Escape is sent only when no popup is still open, so it cannot close another
        // menu.
        if (escape && QApplication::activePopupWidget() == nullptr)
            QTest::keyClick(menuBar, Qt::Key_Escape); // leave the bar's keyboard mode
        // Any late event from the closing menu is handled before the second check, so "Ready" must
        // survive it.
        QApplication::processEvents();
        EXPECT_EQ(bar->currentMessage().toStdString(), "Ready") << (escape ? "escape" : "hidden");
    }

    // A command chosen from a menu comes after the menu closed: its own text stays.
    frame->SetCommandHandler(cmd::kNewPatient, [&] { frame->SetStatusText("New patient ..."); });
    QMenu* popup = openPopup(1);
    ASSERT_NE(popup, nullptr);
    QTest::keyClick(popup, Qt::Key_Down);
    // Down reached kNewPatient, so Return runs the handler set above.
    ASSERT_EQ(ui::ControlIdOf(popup->activeAction()), cmd::kNewPatient);
    QTest::keyClick(popup, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!popup->isVisible(), 5000);
    QApplication::processEvents();
    // The handler runs after the menu cleared the pane, so its own text is what remains.
    EXPECT_EQ(bar->currentMessage().toStdString(), "New patient ...");
}

TEST_F(FrameTest, BarItemsHideAndShowTheBarsWithCheckMarks) {
    WriteTextFixture();
    auto frame = MakeFrame();
    frame->show();
    QAction* toolbarItem = frame->MenuAction(cmd::kViewToolbar);
    QAction* statusItem = frame->MenuAction(cmd::kViewStatusBar);
    // Both bars start shown, with their items checked.
    EXPECT_TRUE(toolbarItem->isChecked());
    EXPECT_TRUE(statusItem->isChecked());
    toolbarItem->trigger();
    EXPECT_TRUE(frame->ToolBar()->isHidden());
    EXPECT_FALSE(toolbarItem->isChecked());
    toolbarItem->trigger();
    EXPECT_FALSE(frame->ToolBar()->isHidden());
    EXPECT_TRUE(toolbarItem->isChecked());
    // Hiding and showing the toolbar keeps all six actions and their texts.
    EXPECT_EQ(frame->ToolBar()->actions().size(), 6);
    EXPECT_EQ(frame->ToolbarAction(5)->iconText(), "Zahn");
    statusItem->trigger();
    EXPECT_TRUE(frame->statusBar()->isHidden());
    EXPECT_FALSE(statusItem->isChecked());
    statusItem->trigger();
    EXPECT_FALSE(frame->statusBar()->isHidden());
}

TEST_F(FrameTest, TeethLocationDialogIsHiddenAndLivesWithTheFrame) {
    auto frame = MakeFrame();
    frame->show();
    // QPointer turns null once the dialog is deleted, which the last check relies on.
    QPointer<QDialog> dialog = frame->m_teethDlg;
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->parentWidget(), frame.get());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    frame->close();
    // Closing the frame deletes the dialog and clears the frame's pointer to it.
    EXPECT_EQ(frame->m_teethDlg, nullptr);
    EXPECT_TRUE(dialog.isNull());
}

TEST_F(FrameTest, CommandsReachTheirHandlersAndExitCloses) {
    auto frame = MakeFrame();
    frame->show();
    std::vector<int> seen;
    for (int id : {cmd::kNewPatient, cmd::kSearch, cmd::kTile})
        frame->SetCommandHandler(id, [&seen, id] { seen.push_back(id); });
    frame->MenuAction(cmd::kNewPatient)->trigger();
    frame->ToolbarAction(1)->trigger();
    frame->ToolbarAction(2)->trigger(); // enabled on the toolbar although its menu item is grayed
    EXPECT_EQ(seen, (std::vector<int>{cmd::kNewPatient, cmd::kSearch, cmd::kTile}));
    frame->OnCommand(cmd::kEditUndo); // no handler: nothing happens
    frame->MenuAction(cmd::kAppExit)->trigger();
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(FrameTest, F6MovesTheFocusBetweenThePanes) {
    auto frame = MakeFrame();
    frame->show();
    QApplication::setActiveWindow(frame.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    // Focus starts in the view; F6 moves it to the patient pane and Shift+F6 moves it back.
    frame->m_view->setFocus();
    QTest::keyClick(frame.get(), Qt::Key_F6);
    EXPECT_TRUE(frame->m_patientPane->hasFocus());
    QTest::keyClick(frame.get(), Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_TRUE(frame->m_view->hasFocus());
}

TEST_F(FrameTest, BringToFrontRestoresAMinimisedWindow) {
    auto frame = MakeFrame();
    frame->showMinimized();
    QApplication::processEvents();
    // Minimising must be complete before BringToFront, or there would be nothing to restore.
    ASSERT_TRUE(frame->isMinimized());
    frame->BringToFront();
    EXPECT_FALSE(frame->isMinimized());
    EXPECT_TRUE(frame->isVisible());
}
