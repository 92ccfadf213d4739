#pragma once
// Shared pieces of the scenarios on the program's own main window: the program folder as the build
// stages it, a fixture that starts the program on it, the mouse as the window system delivers it,
// and a look into the modal dialog a command opens.

#include "imagestore/StoreOutput.h"
#include "platform/db/DatabaseFile.h"
#include "platform/ui/ScriptedMessageBoxService.h"
#include "records/DbDateTime.h"
#include "records/PatientContext.h"
#include "records/PatientDb.h"
#include "records/SearchResultList.h"

#include "tests/support/ScratchDir.h"

#include "DatabaseEnvironment.h"
#include "app_test_support.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

// In the working directory: the interface texts, the settings with the simulated devices, and an
// empty database from the schema.
inline void StageProgramFolder() {
    namespace fs = std::filesystem;
    const fs::path source(ORVEX_SOURCE_DIR);
    fs::copy_file(source / "res/WinText.ini", "WinText.ini");
    fs::copy_file(source / "res/orvex.ini", "orvex.ini");
    std::ofstream("orvex.ini", std::ios::app)
        << "\n[Devices]\nSimulatedSensor=1\nSensorFrames=\nSimulatedCamera=1\nSimulatedScanner="
           "1\nSimulatedCamButton=1\n";
    db::CreateDatabaseFile("orvex.mdb", testsupport::ReadFile((source / "res/schema.sql").string()));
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
