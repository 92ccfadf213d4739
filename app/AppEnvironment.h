#pragma once
// What the start-up and the exit of the application need from the system, one call per step, so
// that tests run both in order with a fake and check every exit code.

#include <functional>

class AppEnvironment {
public:
    virtual ~AppEnvironment() = default;

    // Shows the splash window for its two seconds and hides it again.
    virtual void ShowSplash() = 0;
    // True when another instance runs on the program's folder; it has then been asked to come to the
    // front, or, where it cannot be from here, the user has been told so.
    virtual bool AnotherInstanceRuns() = 0;
    // Marks this process as the running instance; `onActivationRequest` runs when a later instance
    // asks it to come forward. False when that could not be done (the program goes on).
    virtual bool RegisterInstance(std::function<void()> onActivationRequest) = 0;
    virtual void UnregisterInstance() = 0;
    // Makes the program's folder the working directory.
    virtual bool ChangeToProgramFolder() = 0;
    virtual bool ConnectDatabase() = 0;
    virtual void CloseDatabase() = 0;
    // The skin library's exit entry (ordinal 2).
    virtual void SkinExit() = 0;
    // Runs the message loop until the main window has closed.
    virtual int RunMessageLoop() = 0;
    // Flushes standard output and error and ends the process at once; returns only in tests.
    virtual void EndProcess(int code) = 0;
};
