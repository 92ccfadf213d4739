#pragma once
// The Edit Pictures dialog opened on a study of real DICOM files and shown maximised on the offscreen
// platform, with scripted message boxes and the interface texts of the picture area's modes and of
// the adjustment dialogs.
#include "EditorTestSupport.h"

#include "editor/EditPicLayout.h"
#include "editor/ui/CEditPicDlg.h"
#include "tests/support/ScriptedMessageBoxService.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

class OpenEditor : public EditorStudy {
protected:
    void SetUp() override {
        EditorStudy::SetUp();
        messages_ = ui::ScriptedMessageBoxService::Install(messageScope_);
        Put("orvex.ini", "[Setting]\r\nLanguage=Test\r\n");
        // Every key of the adjustment dialogs but EDIT_CL_BLUE, whose label then stays empty.
        Put("WinText.ini", "[Test]\r\nEDIT_ZOOM=Lupe\r\nEDIT_DRAWLINE=Zeichnen\r\nEDIT_MEASURE=Messen\r\n"
                           "EDIT_BR_DIALOG=Helligkeit/Kontrast\r\nEDIT_BR_BRIGHT=Helligkeit\r\n"
                           "EDIT_BR_CONTRAST=Kontrast\r\nEDIT_BR_OK=Gut\r\nEDIT_BR_CANCEL=Abbruch\r\n"
                           "EDIT_CL_DIALOG=Farben\r\nEDIT_CL_RED=Rot\r\nEDIT_CL_GREEN=Gruen\r\n"
                           "EDIT_CL_OK=Gut\r\nEDIT_CL_CANCEL=Abbruch\r\n");
    }
    void TearDown() override {
        dialog_.reset();
        g_curPatient.Clear();
        EditorStudy::TearDown();
    }

    // Opens the dialog on picture `index` of a study of `count` pictures, shown and maximised.
    void Open(int count, int index = 0, std::vector<std::pair<int, int>> sizes = {}) {
        WriteStudy(count, g_curPatient, std::move(sizes));
        dialog_ = std::make_unique<CEditPicDlg>();
        dialog_->m_initIndex = index;
        ASSERT_TRUE(dialog_->OnInitDialog());
        dialog_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
        QTRY_VERIFY_WITH_TIMEOUT(dialog_->isMaximized() && dialog_->HomeRect() != Rect{}, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(
            dialog_->PicRect().right == dialog_->ClientArea()->width() - editlayout::kMaximisedInset, 5000);
    }

    QImage Grab() const { return dialog_->ClientArea()->grab().toImage(); }

    // Runs `inDialog` on the modal dialog of type T that `command` opens; false when none opened.
    template <typename T> bool WithModal(int command, const std::function<void(T&)>& inDialog) {
        bool opened = false;
        QTimer::singleShot(0, [&] {
            auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!modal)
                return;
            opened = true;
            inDialog(*modal);
            if (modal->isVisible())
                modal->reject();
        });
        dialog_->OnCommand(command);
        return opened;
    }

    std::unique_ptr<CEditPicDlg> dialog_;
    std::unique_ptr<ui::ScopedMessageBoxService> messageScope_;
    std::shared_ptr<ui::ScriptedMessageBoxService::Log> messages_;
    CapturedOutput output_;
};
