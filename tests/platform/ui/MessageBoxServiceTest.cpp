/*
 * Exercises the message box front end in two ways. ShowMessageBox calls go to a scripted service
 * installed through a scope object, which logs each request in `shown` and answers from its
 * `answers` queue, and the scope puts the earlier service back when it ends. The Qt service is
 * then driven with real QMessageBox windows, each closed by a key that a zero-delay timer sends
 * from inside the modal loop.
 */
#include "platform/ui/MessageBoxService.h"
#include "platform/ui/QtMessageBoxService.h"
#include "tests/support/ScriptedMessageBoxService.h"

#include "QtTestApp.h"

#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace ui;

// The first call gives only text, so it pins the defaults: Ok alone and the exclamation icon. The
// caption stays the same whatever icon is asked for.
TEST(MessageBoxService, CaptionIsDicomAndUnnamedIconIsExclamation) {
    std::unique_ptr<ScopedMessageBoxService> scope;
    auto log = ScriptedMessageBoxService::Install(scope);
    ShowMessageBox("first");
    ShowMessageBox("second", MsgButtons::YesNo, MsgIcon::Question);
    ASSERT_EQ(log->shown.size(), 2u);
    EXPECT_EQ(log->shown[0].caption, "Dicom");
    EXPECT_EQ(log->shown[0].text, "first");
    EXPECT_EQ(log->shown[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(log->shown[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(log->shown[1].caption, "Dicom");
    EXPECT_EQ(log->shown[1].icon, MsgIcon::Question);
}

TEST(MessageBoxService, ScriptedAnswersThenDismissal) {
    std::unique_ptr<ScopedMessageBoxService> scope;
    auto log = ScriptedMessageBoxService::Install(scope);
    log->answers = {MsgResult::Yes};
    EXPECT_EQ(ShowMessageBox("q", MsgButtons::YesNo), MsgResult::Yes);
    // Queue empty: the answer of closing the box.
    EXPECT_EQ(ShowMessageBox("q", MsgButtons::YesNo), MsgResult::No);
    // With no answer left, the result follows the buttons: No for Yes/No, Cancel when a Cancel
    // button exists, and Ok for Ok alone.
    EXPECT_EQ(ShowMessageBox("q", MsgButtons::YesNoCancel), MsgResult::Cancel);
    EXPECT_EQ(ShowMessageBox("q", MsgButtons::Ok), MsgResult::Ok);
}

TEST(MessageBoxService, ScopeRestoresThePreviousService) {
    std::unique_ptr<ScopedMessageBoxService> outer;
    auto outerLog = ScriptedMessageBoxService::Install(outer);
    {
        std::unique_ptr<ScopedMessageBoxService> inner;
        auto innerLog = ScriptedMessageBoxService::Install(inner);
        ShowMessageBox("inner");
        EXPECT_EQ(innerLog->shown.size(), 1u);
    }
    ShowMessageBox("outer");
    ASSERT_EQ(outerLog->shown.size(), 1u);
    EXPECT_EQ(outerLog->shown[0].text, "outer");
}

namespace {

// Closes the next modal message box with a key once it is shown, recording what it displayed.
struct BoxSeen {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// The timer fires inside the modal loop that Show runs; if no QMessageBox is active yet, it
// re-arms itself for the next pass. `seen` is captured by reference, so it must outlive the box.
void AnswerNextBox(BoxSeen& seen, int key) {
    QTimer::singleShot(0, [&seen, key] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return AnswerNextBox(seen, key);
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        QTest::keyClick(box, static_cast<Qt::Key>(key));
    });
}

} // namespace

TEST(QtMessageBoxService, ShowsCaptionIconAndMapsEscape) {
    QtMessageBoxService service;
    BoxSeen seen;
    AnswerNextBox(seen, Qt::Key_Escape);
    const MsgResult result = service.Show({"Dicom", "Delete?", MsgButtons::YesNo, MsgIcon::Exclamation});
    EXPECT_EQ(result, MsgResult::No);
    EXPECT_EQ(seen.title, "Dicom");
    EXPECT_EQ(seen.text, "Delete?");
    EXPECT_EQ(seen.icon, QMessageBox::Warning);

    AnswerNextBox(seen, Qt::Key_Return);
    EXPECT_EQ(service.Show({"Dicom", "Delete?", MsgButtons::YesNo, MsgIcon::Question}), MsgResult::Yes);
    EXPECT_EQ(seen.icon, QMessageBox::Question);
}
