#pragma once
// Shared pieces of the scenarios on the program's own main window: the program folder as the build
// stages it, a fixture that starts the program on it, a patient registered and a study opened as
// the user does it, the mouse as the window system delivers it, a look into the modal dialog a
// command opens, and a look into the database file.

#include "app/CMainFrame.h"
#include "browser/ui/CDiComView.h"
#include "browser/ui/CShowInfo.h"
#include "browser/ui/PatientTreeItemModel.h"
#include "imagestore/StoreOutput.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseFile.h"
#include "platform/geometry/Rect.h"
#include "platform/ui/FileDialogService.h"
#include "records/DbDateTime.h"
#include "records/DbRequest.h"
#include "records/FieldText.h"
#include "records/PatientContext.h"
#include "records/PatientDb.h"
#include "records/SearchResultList.h"
#include "tests/support/ScriptedMessageBoxService.h"

#include "tests/records/NewPatientRequest.h"
#include "tests/support/ScratchDir.h"

#include "DatabaseEnvironment.h"
#include "app_test_support.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// In the working directory: the interface texts and settings of res/, and an empty database from
// the schema.
inline void CopyProgramFiles() {
    namespace fs = std::filesystem;
    const fs::path source(ORVEX_SOURCE_DIR);
    fs::copy_file(source / "res/WinText.ini", "WinText.ini");
    fs::copy_file(source / "res/orvex.ini", "orvex.ini");
    db::CreateDatabaseFile("orvex.mdb", testsupport::ReadFile((source / "res/schema.sql").string()));
}

// The program files, with the simulated devices turned on in the settings.
inline void StageProgramFolder() {
    CopyProgramFiles();
    std::ofstream("orvex.ini", std::ios::app)
        << "\n[Devices]\nSimulatedSensor=1\nSensorFrames=\nSimulatedCamera=1\nSimulatedScanner="
           "1\nSimulatedCamButton=1\n";
}

// The first field of the first row `sql` gives, read from orvex.mdb through a connection of its own.
inline std::int64_t QueryNumber(const std::string& sql) {
    db::Connection look;
    look.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=orvex.mdb");
    return db::AsInteger(look.Query(sql).Field(0));
}
inline std::string QueryText(const std::string& sql) {
    db::Connection look;
    look.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=orvex.mdb");
    return db::AsText(look.Query(sql).Field(0));
}

// Answers the file dialogs from a queue of paths.
class QueuedFileDialog : public ui::FileDialogService {
public:
    explicit QueuedFileDialog(std::deque<std::string>& answers) : answers_(answers) {}
    std::optional<std::string> Run(const ui::FileDialogRequest&) override {
        if (answers_.empty())
            return std::nullopt;
        std::string next = answers_.front();
        answers_.pop_front();
        return next;
    }

private:
    std::deque<std::string>& answers_;
};

inline QPoint Centre(const Rect& r) {
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}
inline QPoint SlotCentre(CDiComView* view, int slot) {
    return Centre(view->Controller().Cells().CellRect(slot));
}

// A double click: press, release, double click, release.
inline void DoubleClickAt(QWidget* widget, QPoint at) {
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &twice);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

// The first patient's first study of the tree opened into the view with a double click, as the user
// does it, in a main window of 1245 x 800. Null without the patient pane or the picture view.
inline CDiComView* OpenFirstStudy() {
    CMainFrame* frame = CMainFrame::GetMainFrame();
    auto* pane = qobject_cast<CShowInfo*>(frame->m_patientPane);
    auto* view = qobject_cast<CDiComView*>(frame->m_view);
    if (!pane || !view)
        return nullptr;
    frame->resize(1245, 800);
    QApplication::processEvents();
    PatientTreeItemModel& nodes = *pane->TreeItems();
    const QModelIndex study = nodes.StudyIndex(0, 0);
    pane->Tree()->expand(nodes.PatientIndex(0));
    pane->Tree()->scrollTo(study);
    DoubleClickAt(pane->Tree()->viewport(), pane->Tree()->visualRect(study).center());
    return view;
}

// Runs `inspect` on the modal dialog the next command opens, then closes it if it is still open.
inline void WhenModalOpens(std::function<void(QWidget*)> inspect) {
    QTimer::singleShot(0, [inspect] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return WhenModalOpens(inspect);
        inspect(modal);
        if (modal->isVisible())
            modal->close();
    });
}

// Each test in a staged program folder of its own, with message boxes answered by script, the
// store's diagnostics silenced and the database's clock on 5 March 2024, 10:00 ("today").
class ProgramFolderTest : public AppScratch {
protected:
    void SetUp() override {
        AppScratch::SetUp();
        messages_ = ui::ScriptedMessageBoxService::Install(messageScope_);
        SetStoreSink([](StoreStream, std::string_view) {});
        StageProgramFolder();
        g_curPatient.Clear();
        g_searchResults.Clear();
        g_patientDb.SetClock([] { return *MakeDateTime(CivilDateTime{2024, 3, 5, 10, 0, 0}); });
    }
    void TearDown() override {
        g_patientDb.Close();
        g_patientDb.SetClock({});
        g_curPatient.Clear();
        g_searchResults.Clear();
        SetStoreSink({});
        AppScratch::TearDown();
    }

    std::unique_ptr<ui::ScopedMessageBoxService> messageScope_;
    std::shared_ptr<ui::ScriptedMessageBoxService::Log> messages_;
    DatabaseEnvironment env_;
};
