// The Edit Pictures dialog on the offscreen platform: its menu, toolbar and texts, the strip's
// frames and paging, the centred picture, the maximised inset, the messages, closing and printing.
#include "EditorTestSupport.h"

#include "tests/platform/ui/QtTestApp.h"

#include "editor/EditCommands.h"
#include "editor/EditPicLayout.h"
#include "editor/ui/CEditPicDlg.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/PrintService.h"
#include "tests/support/ScriptedMessageBoxService.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gmock/gmock.h>
#include <sys/stat.h>

namespace {

using namespace editlayout;

// Colours the grabbed pixels are compared with. The current slot's outline is blue and the other
// outlines are white. A slot with no picture behind it stays grey inside.
const QColor kBlue(0, 0, 255);
const QColor kWhite(255, 255, 255);
const QColor kGrey(192, 192, 192);

// Each test starts with the scripted message box service installed and the Test language texts
// written. Open leaves the shown, maximised dialog in dialog_. Tests that only need menus and
// commands build their own CEditPicDlg and call OnInitDialog without showing it.
class EditPicDlgTest : public EditorStudy {
protected:
    void SetUp() override {
        EditorStudy::SetUp();
        // Installing the service before any dialog exists sends every message box into the
        // messages_ log, and the answers come from that log's queue. messageScope_ keeps the
        // service installed for the fixture's lifetime.
        messages_ = ui::ScriptedMessageBoxService::Install(messageScope_);
        // The language named here picks the [Test] section of the WinText.ini written next, which
        // holds the dialog's texts.
        Put("orvex.ini", "[Setting]\r\nLanguage=Test\r\n");
        // Every key of the dialog but EDIT_MEASURE, whose texts then become empty.
        Put("WinText.ini", "[Test]\r\n"
                           "EDIT_DIALOG=Bilder bearbeiten\r\nEDIT_EDIT=&Datei\r\nEDIT_UNDO=&Rueckgaengig\r\n"
                           "EDIT_REDO=&Wiederholen\r\nEDIT_SAVE=&Speichern\r\nEDIT_PRINT=&Drucken\r\n"
                           "EDIT_CLOSE=&Schliessen\r\nEDIT_TRANSFORM=&Drehen\r\nEDIT_ROTATE90=90 Grad\r\n"
                           "EDIT_ROTATE180=180 Grad\r\nEDIT_ROTATE270=270 Grad\r\nEDIT_HMIRROR=Waagrecht\r\n"
                           "EDIT_VMIRROR=Senkrecht\r\nEDIT_COLORPROCESS=&Farbe\r\nEDIT_ADJUSTCOLOR=Farben\r\n"
                           "EDIT_BRIGHTCONTR=Helligkeit\r\nEDIT_GRAY=Grau\r\nEDIT_CORRECTGAMMA=Gamma\r\n"
                           "EDIT_NEGATIVE=Negativ\r\nEDIT_IMAGEPROCESS=&Bild\r\nEDIT_LOWPASS=Glaetten\r\n"
                           "EDIT_HIGHPASS=Schaerfen\r\nEDIT_DIFFEDGEDT=Kanten\r\nEDIT_MEDIANFILTER=Median\r\n"
                           "EDIT_EMBOSSMENT=Relief\r\nEDIT_OTHERS=&Andere\r\nEDIT_ZOOM=Lupe\r\n"
                           "EDIT_DRAWLINE=Zeichnen\r\nEDIT_COLOR=Farben\r\nEDIT_BRT_CON=Helligkeit\r\n"
                           "MSG_SAVE_OR_NOT=Bild speichern?\r\n");
    }
    void TearDown() override {
        // Open and several tests fill the global g_curPatient through WriteStudy. Clearing it lets
        // a later test, such as the one without a patient, start with none.
        g_curPatient.Clear();
        EditorStudy::TearDown();
    }

    // Opens the dialog on picture `index` of a study of `count` pictures and shows it; the first
    // paint maximises it.
    void Open(int count, int index, std::vector<std::pair<int, int>> sizes = {}) {
        // The dialog takes no patient argument and opens the study that WriteStudy puts into
        // g_curPatient. Empty sizes keep the default picture sizes.
        WriteStudy(count, g_curPatient, std::move(sizes));
        dialog_ = std::make_unique<CEditPicDlg>();
        CEditPicDlg* dialog = dialog_.get();
        // Set before OnInitDialog, which picks the starting picture and the strip from it.
        dialog->m_initIndex = index;
        // An ASSERT in this void helper only leaves Open, so callers wrap Open in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(dialog->OnInitDialog());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        // Maximising happens on the first paint, after the event loop runs. The wait polls for up
        // to 5 seconds until the window is maximised and the home rectangle is set.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isMaximized() && dialog->HomeRect() != Rect{}, 5000);
        // The picture area reaches the inset only once the maximised size is laid out, so a
        // maximised window alone is not enough before tests read PicRect.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->PicRect().right == dialog->ClientArea()->width() - kMaximisedInset,
                                 5000);
    }

    // Grabbing paints the client area, so it also rebuilds the display copy that later checks
    // read.
    static QImage Grab(CEditPicDlg& dialog) { return dialog.ClientArea()->grab().toImage(); }

    static QColor At(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

    // The colour of slot s's outline (its top-left corner) and of its inside next to the corner.
    static QColor Frame(const QImage& image, const Rect& slot) { return At(image, slot.left, slot.top); }

    // Held by the fixture so the dialog that Open creates outlives Open itself.
    std::unique_ptr<CEditPicDlg> dialog_;
    std::unique_ptr<ui::ScopedMessageBoxService> messageScope_;
    // Filled by the scripted service. shown holds each box's text and buttons in order, and
    // answers is the queue of replies a test sets before a question.
    std::shared_ptr<ui::ScriptedMessageBoxService::Log> messages_;
    // Catches the store's diagnostic output for the length of the test.
    CapturedOutput output_;
};

TEST_F(EditPicDlgTest, MenuAndToolbarCarryTheirCommandsAndInterfaceTexts) {
    // Two pictures, opened on the first. Titles and items come from the [Test] section that SetUp
    // wrote.
    ASSERT_NO_FATAL_FAILURE(Open(2, 0));
    CEditPicDlg* dialog = dialog_.get();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Bilder bearbeiten"));
    const QList<QAction*> popups = dialog->MenuBar()->actions();
    ASSERT_EQ(popups.size(), 5);
    EXPECT_EQ(popups[0]->text(), QStringLiteral("&Datei"));
    EXPECT_EQ(popups[4]->text(), QStringLiteral("&Andere"));
    for (const MenuPopup& popup : EditMenuLayout()) {
        for (const MenuItem& item : popup.items) {
            // Layout entries with command 0 carry no action to look up, so only real commands are
            // checked.
            if (item.command == 0)
                continue;
            const QAction* action = dialog->MenuAction(item.command);
            ASSERT_NE(action, nullptr) << item.command;
            // The id read back from each action must be the command the layout gives that item.
            EXPECT_EQ(ui::ControlIdOf(action), item.command);
        }
    }
    EXPECT_EQ(dialog->MenuAction(editcmd::kRotate90)->text(), QStringLiteral("90 Grad"));
    // EDIT_MEASURE is the one key left out of the section, so its item's text is empty rather than
    // a fallback.
    EXPECT_EQ(dialog->MenuAction(editcmd::kMeasure)->text(), QString()); // missing text: empty
    // Print Picture is grayed in the template; setting its text enabled it.
    EXPECT_TRUE(dialog->MenuAction(editcmd::kPrintPicture)->isEnabled());

    // The toolbar sits flush at the client area's top-left corner and spans its full width.
    QToolBar* toolBar = dialog->ToolBar();
    ASSERT_NE(toolBar, nullptr);
    EXPECT_EQ(toolBar->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(toolBar->width(), dialog->ClientArea()->width());
    EXPECT_GE(toolBar->height(), kToolbarHeight);
    // Every button shows its text whole under its image.
    EXPECT_GE(toolBar->height(), toolBar->widgetForAction(toolBar->actions()[0])->height());
    const QList<QAction*> buttons = toolBar->actions();
    // Ten buttons, each with an icon, in the order and with the command ids of EditToolbarLayout.
    ASSERT_EQ(buttons.size(), 10);
    const auto layout = EditToolbarLayout();
    // -1 marks that no width has been taken yet. The first button's width becomes the one every
    // later button must match, so all ten end up equally wide.
    int width = -1;
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(ui::ControlIdOf(buttons[i]), layout[static_cast<std::size_t>(i)].command) << i;
        EXPECT_FALSE(buttons[i]->icon().isNull()) << i;
        auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(buttons[i]));
        ASSERT_NE(button, nullptr);
        width = width < 0 ? button->width() : width;
        EXPECT_EQ(button->width(), width) << i;
    }
    // However long the texts are, the shared width stays within the layout's minimum and maximum.
    EXPECT_GE(width, kToolbarButtonMinWidth);
    EXPECT_LE(width, kToolbarButtonMaxWidth);
    // Button 3 shows the EDIT_LOWPASS text. Button 7 finds no text in the section and stays empty.
    EXPECT_EQ(buttons[3]->text(), QStringLiteral("Glaetten"));
    EXPECT_EQ(buttons[7]->text(), QString());
}

// Without the five popup texts the menu bar keeps the template's titles: an untitled popup is a
// blank sliver, and Undo, Redo, Print and the operations would be out of reach.
TEST_F(EditPicDlgTest, WithoutThePopupTextsTheMenuBarKeepsTheTemplateTitles) {
    // Overwrites the texts SetUp wrote before the dialog opens. Only the title and Undo keys
    // remain, and none of the five popup keys.
    Put("WinText.ini", "[Test]\r\nEDIT_DIALOG=Bilder bearbeiten\r\nEDIT_UNDO=&Rueckgaengig\r\n");
    ASSERT_NO_FATAL_FAILURE(Open(2, 0));
    CEditPicDlg* dialog = dialog_.get();
    QMenuBar* menuBar = dialog->MenuBar();
    const QList<QAction*> popups = menuBar->actions();
    const auto layout = EditMenuLayout();
    ASSERT_EQ(static_cast<std::size_t>(popups.size()), layout.size());
    for (std::size_t i = 0; i < layout.size(); ++i) {
        QAction* popup = popups[static_cast<qsizetype>(i)];
        // With no text in the section, each popup keeps the layout's own title.
        EXPECT_EQ(popup->text().toStdString(), layout[i].text) << i;
        const int textWidth = menuBar->fontMetrics().horizontalAdvance(popup->text());
        EXPECT_GT(textWidth, 0) << i;
        // A title of positive width, laid out wider than its text, gives each popup a visible
        // place in the bar that a click can hit.
        EXPECT_GT(menuBar->actionGeometry(popup).width(), textWidth) << i;
    }
    // The bar is taller than one line of text, so the titles are not cut off.
    EXPECT_GT(menuBar->height(), menuBar->fontMetrics().height());
    // The items keep their own texts, empty where the section has none.
    EXPECT_EQ(dialog->MenuAction(editcmd::kUndo)->text(), QStringLiteral("&Rueckgaengig"));
    // EDIT_REDO is not in the section, so Redo's text is empty.
    EXPECT_EQ(dialog->MenuAction(editcmd::kRedo)->text(), QString());

    // Undo is reachable with the mouse: open the first popup and find its item there.
    QMenu* fileMenu = popups[0]->menu();
    ASSERT_NE(fileMenu, nullptr);
    // The menu opens only after the event loop runs, so the wait polls for up to 5 seconds.
    QTest::mouseClick(menuBar, Qt::LeftButton, {}, menuBar->actionGeometry(popups[0]).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileMenu->isVisible(); }, 5000));
    // A non-empty geometry means Undo is laid out in the open menu, where a click can reach it.
    EXPECT_FALSE(fileMenu->actionGeometry(dialog->MenuAction(editcmd::kUndo)).isEmpty());
    // Closes the popup before the test ends.
    fileMenu->hide();
}

TEST_F(EditPicDlgTest, TheCurrentSlotIsFramedBlueTheOthersWhiteAndPagingMovesTheFrame) {
    // Twelve pictures opened at picture 7. The strip starts at 5, so picture 7 sits in slot 7 - 5
    // = 2, the slot expected to be framed blue.
    ASSERT_NO_FATAL_FAILURE(Open(12, 7));
    CEditPicDlg* dialog = dialog_.get();
    const EditSession& session = dialog->Session();
    QImage image = Grab(*dialog);
    for (int s = 0; s < kThumbSlotCount; ++s) {
        const Rect slot = session.SlotRect(s);
        // The top-left corner lies on the slot's outline.
        EXPECT_EQ(Frame(image, slot), s == 2 ? kBlue : kWhite) << s;
        EXPECT_EQ(At(image, slot.right, slot.bottom), s == 2 ? kBlue : kWhite)
            << s; // right and bottom included
        // The thumbnail is drawn in its slot.
        EXPECT_NE(At(image, (slot.left + slot.right) / 2, (slot.top + slot.bottom) / 2), kGrey) << s;
    }
    // The two separator lines above the picture area's home position.
    const int y = dialog->HomeRect().top;
    // Points on the two separator lines: column 5 of the upper one and the last column of the
    // lower one, each at its fixed offset above the home top.
    EXPECT_EQ(At(image, 5, y - kUpperSeparatorOffset), QColor(168, 168, 168));
    EXPECT_EQ(At(image, image.width() - 1, y - kLowerSeparatorOffset), QColor(64, 64, 64));

    // The paging buttons are found in the client area by their control ids.
    auto* next = ui::FindControl<QPushButton>(dialog->ClientArea(), kNextThumbs);
    ASSERT_NE(next, nullptr);
    QTest::mouseClick(next, Qt::LeftButton);
    // Next moves the strip by five, from 5 to 10, so pictures 10 and 11 fill slots 0 and 1.
    EXPECT_EQ(session.FirstThumb(), 10);
    image = Grab(*dialog);
    for (int s = 0; s < kThumbSlotCount; ++s) {
        const Rect slot = session.SlotRect(s);
        EXPECT_EQ(Frame(image, slot), kWhite) << s; // picture 7 scrolled out: no blue frame
        if (s >= 2) {                               // pictures 12 to 14 do not exist: grey with a white frame
            EXPECT_EQ(At(image, (slot.left + slot.right) / 2, (slot.top + slot.bottom) / 2), kGrey) << s;
        }
    }
    // Previous moves back from 10 to 5, which brings picture 7 into slot 2 and its blue frame with
    // it.
    QTest::mouseClick(ui::FindControl<QPushButton>(dialog->ClientArea(), kPrevThumbs), Qt::LeftButton);
    EXPECT_EQ(session.FirstThumb(), 5);
    EXPECT_EQ(Frame(Grab(*dialog), session.SlotRect(2)), kBlue);
}

TEST_F(EditPicDlgTest, APortraitPictureIsCentredWithGreyBandsInsideTheMaximisedInset) {
    // One picture of 18 x 40 pixels, taller than wide, so it cannot fill the maximised area's
    // width.
    ASSERT_NO_FATAL_FAILURE(Open(1, 0, {{18, 40}}));
    CEditPicDlg* dialog = dialog_.get();
    const Rect area = dialog->PicRect();
    QWidget* client = dialog->ClientArea();
    // The area keeps its home left and top and stretches to kMaximisedInset from the client's
    // right and bottom edges.
    EXPECT_EQ(area.right, client->width() - kMaximisedInset);
    EXPECT_EQ(area.bottom, client->height() - kMaximisedInset);
    EXPECT_EQ(area.left, dialog->HomeRect().left);
    EXPECT_EQ(area.top, dialog->HomeRect().top);
    const QWidget* frame = ui::FindControl<QWidget>(client, kPictureArea);
    ASSERT_NE(frame, nullptr);
    // The picture-area control covers PicRect exactly.
    EXPECT_EQ(frame->geometry(), QRect(area.left, area.top, area.Width(), area.Height()));

    const QImage image = Grab(*dialog);
    // The middle row crosses the picture. Columns left + 1 to right - 2 skip the area's own
    // border, and the first and last non-grey columns mark the picture's ends.
    const int row = (area.top + area.bottom) / 2;
    int first = -1;
    int last = -1;
    for (int x = area.left + 1; x < area.right - 1; ++x) {
        if (At(image, x, row) != kGrey) {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    // A first non-grey column past left + 1 shows there is a grey band on the left.
    ASSERT_GT(first, area.left + 1);
    const int leftBand = first - area.left;
    // For an area 400 high the picture is 400 * 18 / 40 = 180 wide, and the grey left over is
    // split between the two bands.
    const int rightBand = area.right - 1 - last;
    // Bands equal to within one pixel mean the picture is centred. An odd leftover puts the spare
    // pixel on one side.
    EXPECT_NEAR(leftBand, rightBand, 1);
    // The picture takes the area's height at the picture's ratio.
    EXPECT_NEAR(last - first + 1, area.Height() * 18 / 40, 2);
    // The display copy holds the fitted size.
    EXPECT_EQ(dialog->Session().DisplayCopy().GetHeight(), area.Height());
}

TEST_F(EditPicDlgTest, LeavingTheMaximisedStateReturnsThePictureAreaHomeAndCoveringTheScreenInsetsItAgain) {
    ASSERT_NO_FATAL_FAILURE(Open(1, 0));
    CEditPicDlg* dialog = dialog_.get();
    // Leaving the maximised state must bring PicRect back to HomeRect. The layout follows only
    // after the event loop runs, hence the wait.
    dialog->showNormal();
    QTRY_COMPARE_WITH_TIMEOUT(dialog->PicRect(), dialog->HomeRect(), 5000);
    // Where no window manager carries out the maximised state, covering the work area counts.
    dialog->setGeometry(dialog->screen()->availableGeometry());
    // A window covering the screen's available geometry is laid out like a maximised one, with the
    // inset.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->PicRect().right, dialog->ClientArea()->width() - kMaximisedInset, 5000);
}

TEST_F(EditPicDlgTest, EditCommandsSetTheMenuStatesAndRepaintTheEditedPicture) {
    // Picture 1 of two is 24-bit and has no saves in its file, so Save and Undo start disabled.
    ASSERT_NO_FATAL_FAILURE(Open(2, 1));
    CEditPicDlg* dialog = dialog_.get();
    EXPECT_FALSE(dialog->MenuAction(editcmd::kSave)->isEnabled());
    EXPECT_FALSE(dialog->MenuAction(editcmd::kUndo)->isEnabled());
    // Triggering the menu action takes the same path as a click on the item.
    dialog->MenuAction(editcmd::kRotate90)->trigger();
    EXPECT_TRUE(dialog->MenuAction(editcmd::kSave)->isEnabled());
    EXPECT_TRUE(dialog->MenuAction(editcmd::kUndo)->isEnabled());
    EXPECT_FALSE(dialog->MenuAction(editcmd::kRedo)->isEnabled());
    // Working holds the stored pixels with the rotation applied.
    EXPECT_TRUE(SamePicture(Applied(pictures_[1], {{PA_ROTATE90, 0}}), dialog->Session().Working()));
    // The repaint rebuilds the display copy at the rotated picture's ratio (taller than wide).
    Grab(*dialog);
    // The grab above repainted the dialog, and that paint rebuilt the display copy for the rotated
    // picture.
    EXPECT_GT(dialog->Session().DisplayCopy().GetHeight(), dialog->Session().DisplayCopy().GetWidth());

    // An edit that keeps the size shows as well: the painted picture is the new one.
    const Rect area = dialog->PicRect();
    const QPoint centre((area.left + area.right) / 2, (area.top + area.bottom) / 2);
    // The centre pixel lies on the picture. Negative keeps the size and turns each channel into
    // 255 minus its old value, so (200, 100, 30) becomes (55, 155, 225).
    const QColor before = Grab(*dialog).pixelColor(centre);
    dialog->MenuAction(editcmd::kNegative)->trigger();
    const QColor after = Grab(*dialog).pixelColor(centre);
    EXPECT_EQ(after, QColor(255 - before.red(), 255 - before.green(), 255 - before.blue()));
    // Undoes the negative and leaves the rotation.
    dialog->MenuAction(editcmd::kUndo)->trigger();

    // Undoes the rotation too. Nothing is left to undo, and Redo can bring the rotation back.
    dialog->MenuAction(editcmd::kUndo)->trigger();
    EXPECT_FALSE(dialog->MenuAction(editcmd::kUndo)->isEnabled());
    EXPECT_TRUE(dialog->MenuAction(editcmd::kRedo)->isEnabled());
    // Saving disables the Save item. The file of picture 1 then holds one save, and no message was
    // shown.
    dialog->MenuAction(editcmd::kSave)->trigger();
    EXPECT_FALSE(dialog->MenuAction(editcmd::kSave)->isEnabled());
    // Only the menu items change: the toolbar's Save stays enabled.
    for (QAction* button : dialog->ToolBar()->actions()) {
        // The menu states are set on the menu items only; the toolbar's Save button is a separate
        // action.
        if (ui::ControlIdOf(button) == editcmd::kSave) {
            EXPECT_TRUE(button->isEnabled());
        }
    }
    EXPECT_EQ(FileHistory(1).saveNum, 1u);
    EXPECT_TRUE(messages_->shown.empty());
}

TEST_F(EditPicDlgTest, AnUnreadablePictureDisablesTheEditCommandsInMenuAndToolbar) {
    // The dialog is not shown here. OnInitDialog alone builds the menu and toolbar and reads the
    // pictures, and picture 0 is the damaged one.
    WriteStudy(2, g_curPatient);
    Damage(0);
    CEditPicDlg dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    // Every command in kEditCommands is disabled in the menu.
    for (const EditCommand& edit : kEditCommands)
        EXPECT_FALSE(dialog.MenuAction(edit.command)->isEnabled()) << edit.command;
    for (QAction* button : dialog.ToolBar()->actions()) {
        const int id = ui::ControlIdOf(button);
        // On the toolbar only the edit commands are disabled, and the remaining buttons stay
        // enabled.
        EXPECT_EQ(button->isEnabled(), !IsEditCommand(id)) << id;
    }
    // A rotation sent straight to OnCommand is not applied either.
    dialog.OnCommand(editcmd::kRotate90);
    EXPECT_FALSE(dialog.Session().IsModified());
}

TEST_F(EditPicDlgTest, AFailedSaveIsReportedAndTheSwitchQuestionAsksWithItsText) {
    ASSERT_NO_FATAL_FAILURE(Open(3, 0));
    CEditPicDlg* dialog = dialog_.get();
    // The file is made read-only after Open has loaded the picture, so the save below fails.
    ASSERT_EQ(::chmod(PathOf(0).c_str(), 0444), 0);
    dialog->OnCommand(editcmd::kRotate90);
    dialog->OnCommand(editcmd::kSave);
    ASSERT_EQ(messages_->shown.size(), 1u);
    // One message with the failure text. Save stays enabled because the edit is kept.
    EXPECT_EQ(messages_->shown[0].text, kSaveFailedText);
    EXPECT_TRUE(dialog->MenuAction(editcmd::kSave)->isEnabled());

    // Yes at the question fails the same way: a second message, and the dialog stays.
    messages_->answers = {ui::MsgResult::Yes};
    // The next question will be answered Yes. Slot 1 holds picture 1, so a double click five
    // pixels inside its corner chooses it.
    const Rect slot = dialog->Session().SlotRect(1);
    // The picture is modified, so the question is asked, and Yes runs the same failing save. The
    // failure, the question and the second failure make three messages, and picture 0 stays
    // current.
    QTest::mouseDClick(dialog->ClientArea(), Qt::LeftButton, {}, QPoint(slot.left + 5, slot.top + 5));
    ASSERT_EQ(messages_->shown.size(), 3u);
    EXPECT_EQ(messages_->shown[1].text, "Bild speichern?");
    EXPECT_EQ(messages_->shown[1].buttons, ui::MsgButtons::YesNoCancel);
    EXPECT_EQ(messages_->shown[2].text, kSaveFailedText);
    EXPECT_EQ(dialog->Session().CurPic(), 0);

    // No drops the edit without saving and switches to picture 1, whose slot takes the blue frame.
    messages_->answers = {ui::MsgResult::No};
    QTest::mouseDClick(dialog->ClientArea(), Qt::LeftButton, {}, QPoint(slot.left + 5, slot.top + 5));
    EXPECT_EQ(dialog->Session().CurPic(), 1);
    EXPECT_EQ(Frame(Grab(*dialog), slot), kBlue);
    ::chmod(PathOf(0).c_str(), 0644);
}

TEST_F(EditPicDlgTest, CloseExitAndEscapeEndTheDialogAsCancelled) {
    WriteStudy(1, g_curPatient);
    // Three ways to end the dialog, each with an unsaved rotation: the Close command, the exit
    // command and the Escape key. Each route gets a fresh dialog.
    for (int route = 0; route < 3; ++route) {
        CEditPicDlg dialog;
        ASSERT_TRUE(dialog.OnInitDialog());
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.OnCommand(editcmd::kRotate90);
        if (route == 0)
            dialog.OnCommand(editcmd::kClose);
        else if (route == 1)
            dialog.OnCommand(editcmd::kAppExit);
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
        // Each route hides the dialog and ends it as rejected.
        EXPECT_FALSE(dialog.isVisible()) << route;
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << route;
    }
    EXPECT_TRUE(messages_->shown.empty()); // unsaved edits are dropped without a question
    // No save reached picture 0's file.
    EXPECT_EQ(FileHistory(0).saveNum, 0u);
}

TEST_F(EditPicDlgTest, WithoutAPatientTheDialogEndsBeforeItIsShown) {
    // TearDown cleared g_curPatient and this test writes no study, so there is no patient to open.
    CEditPicDlg dialog;
    // exec returns Rejected without ever showing the window.
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(EditPicDlgTest, PrintPictureGivesOnePdfPageWithThePictureOnIt) {
    ASSERT_NO_FATAL_FAILURE(Open(2, 1));
    CEditPicDlg* dialog = dialog_.get();
    // The PDF print service writes the printed page to print.pdf in the test directory. It records
    // dialogs, pages, the job name and the page size in its log.
    const std::string pdf = (dir_ / "print.pdf").string();
    auto service = std::make_unique<ui::PdfPrintService>(pdf);
    // The log stays readable after the service is moved into the scope.
    const auto log = service->log();
    {
        // The scope installs the service for this block only.
        ui::ScopedPrintService scope(std::move(service));
        dialog->MenuAction(editcmd::kPrintPicture)->trigger();
    }
    EXPECT_EQ(log->dialogs, 1);
    EXPECT_EQ(log->pages, 1);
    EXPECT_EQ(log->jobName, kPrintJobName);
    // One print dialog and one page, under kPrintJobName, on a page wider than 100 mm.
    EXPECT_GT(log->page.widthMm, 100.0);
    // The PDF is read as Latin-1 so that each byte becomes one character and the regexes can
    // search its object dictionaries. The [^s] after /Page keeps /Pages from being counted.
    const QString text = QString::fromLatin1(QByteArray::fromStdString(testsupport::ReadFile(pdf)));
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))), 1);
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("/Subtype\\s*/Image"))));
    // The picture's own size is what the page holds: 25 x 18 pixels.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("/Width\\s+25\\b"))));

    // A cancelled print dialog prints nothing.
    auto cancelling = std::make_unique<ui::PdfPrintService>((dir_ / "none.pdf").string(), false);
    // The false argument makes this service's print dialog come back cancelled.
    const auto none = cancelling->log();
    // This scope lasts until the end of the test.
    ui::ScopedPrintService scope(std::move(cancelling));
    dialog->OnCommand(editcmd::kPrintPicture);
    EXPECT_EQ(none->dialogs, 1);
    EXPECT_EQ(none->pages, 0);
    // With no page printed, no file is written.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "none.pdf"));
}

TEST_F(EditPicDlgTest, AnEditRefusedAtTheActionLimitSaysWhyAndChangesNothing) {
    // One picture, opened without showing the dialog.
    WriteStudy(1, g_curPatient);
    CEditPicDlg dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    // kMaxActions mirrors fill the first save. None of them is refused, so no message appears.
    for (std::uint32_t k = 0; k < kMaxActions; ++k)
        dialog.OnCommand(editcmd::kMirrorHorz);
    ASSERT_TRUE(messages_->shown.empty());
    // The next edit is refused with kActionLimitText, and the first save's count stays at
    // kMaxActions.
    dialog.OnCommand(editcmd::kRotate90);
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(messages_->shown[0].text, kActionLimitText);
    EXPECT_EQ(dialog.Session().History().saves[0].actionNum, kMaxActions);
    // Saving makes room again.
    dialog.OnCommand(editcmd::kSave);
    // The save above closed the first save. This rotation opens the second save with one action
    // and shows no message.
    dialog.OnCommand(editcmd::kRotate90);
    EXPECT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(dialog.Session().History().saves[1].actionNum, 1u);
}

// A picture whose file holds its 10 saves: Undo then Redo bring it back to what its file holds, so
// it is not modified, and choosing another picture asks nothing (no save could succeed).
TEST_F(EditPicDlgTest, AtTheSaveLimitUndoThenRedoLeavesThePictureUnmodified) {
    // Picture 0's file is given its full history of saves before the dialog reads it.
    WriteStudy(2, g_curPatient);
    ASSERT_NO_FATAL_FAILURE(WriteFullHistory(0));
    // Kept to show at the end that neither the save nor the switch wrote the file.
    const std::string bytes = testsupport::ReadFile(PathOf(0));
    dialog_ = std::make_unique<CEditPicDlg>();
    CEditPicDlg& dialog = *dialog_;
    ASSERT_TRUE(dialog.OnInitDialog());
    // The picture as loaded, with all its saved edits applied.
    const CDib loaded = Copy(dialog.Session().Working());

    // Undo reopens the last save, so the picture counts as modified and Save is enabled.
    dialog.OnCommand(editcmd::kUndo);
    EXPECT_TRUE(dialog.Session().IsModified());
    EXPECT_TRUE(dialog.MenuAction(editcmd::kSave)->isEnabled());
    // Redo completes that save again. The picture then matches what the file holds, Save is
    // disabled and Undo stays enabled.
    dialog.OnCommand(editcmd::kRedo);
    EXPECT_TRUE(SamePicture(loaded, dialog.Session().Working()));
    EXPECT_FALSE(dialog.Session().IsModified());
    EXPECT_FALSE(dialog.MenuAction(editcmd::kSave)->isEnabled());
    EXPECT_TRUE(dialog.MenuAction(editcmd::kUndo)->isEnabled());
    // Save with nothing modified shows no message.
    dialog.OnCommand(editcmd::kSave);
    EXPECT_TRUE(messages_->shown.empty());

    const Rect slot = dialog.Session().SlotRect(1);
    // A double click five pixels inside slot 1 chooses picture 1. Nothing is modified, so there is
    // no question and the file's bytes stay the same.
    dialog.OnLButtonDblClk(slot.left + 5, slot.top + 5);
    EXPECT_TRUE(messages_->shown.empty());
    EXPECT_EQ(dialog.Session().CurPic(), 1);
    EXPECT_EQ(testsupport::ReadFile(PathOf(0)), bytes);
}

} // namespace
