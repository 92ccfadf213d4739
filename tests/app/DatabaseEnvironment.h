#pragma once
// A start-up of the program on the database of the scratch folder: no splash, no instance lock, the
// working directory as the program's folder; the message loop runs the test's body and then closes
// the main window as the user would.

#include "app/AppEnvironment.h"
#include "app/CMainFrame.h"
#include "records/PatientDb.h"

#include <functional>

class DatabaseEnvironment : public AppEnvironment {
public:
    void ShowSplash() override {}
    bool AnotherInstanceRuns() override { return false; }
    bool RegisterInstance(std::function<void()>) override { return false; }
    void UnregisterInstance() override {}
    bool ChangeToProgramFolder() override { return true; }
    bool ConnectDatabase() override { return g_patientDb.Connect(); }
    void CloseDatabase() override { g_patientDb.Close(); }
    void SkinExit() override {}
    int RunMessageLoop() override {
        if (duringLoop)
            duringLoop();
        if (CMainFrame* frame = CMainFrame::GetMainFrame())
            frame->close();
        return 0;
    }
    void EndProcess(int) override {}

    std::function<void()> duringLoop;
};
