#pragma once
// The start-up's and exit's steps on the real system: the splash window, the single-instance lock in
// the program's folder (with its socket in the user's runtime folder), the program's folder, the
// database, the skin library, Qt's message loop and the immediate end of the process.

#include "app/AppEnvironment.h"
#include "platform/ui/SingleInstance.h"

#include <functional>
#include <memory>
#include <string>

class SystemAppEnvironment : public AppEnvironment {
public:
    struct Database {
        std::function<bool()> connect;
        std::function<void()> close;
    };

    // `instance` null: one instance per program folder, on this display.
    explicit SystemAppEnvironment(Database database, std::unique_ptr<ui::SingleInstance> instance = nullptr);
    ~SystemAppEnvironment() override;

    void ShowSplash() override;
    // Also true when another instance holds the program folder but cannot be brought to the front
    // from here (another user, display or machine): the user is told so in a message.
    bool AnotherInstanceRuns() override;
    bool RegisterInstance(std::function<void()> onActivationRequest) override;
    void UnregisterInstance() override;
    bool ChangeToProgramFolder() override;
    bool ConnectDatabase() override;
    void CloseDatabase() override;
    void SkinExit() override;
    int RunMessageLoop() override;
    [[noreturn]] void EndProcess(int code) override;

    // The folder of the program file; empty when it cannot be found.
    static std::string ProgramFolder();

private:
    Database m_database;
    std::unique_ptr<ui::SingleInstance> m_instance;
};
