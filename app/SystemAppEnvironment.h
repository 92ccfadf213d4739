#pragma once
// The start-up's and exit's steps on the real system: the splash window, the single-instance lock
// and socket in the user's runtime folder, the program's folder, the database, the skin library,
// Qt's message loop and the immediate end of the process.

#include "app/AppEnvironment.h"

#include <functional>
#include <memory>

namespace ui {
class SingleInstance;
}

class SystemAppEnvironment : public AppEnvironment {
public:
    struct Database {
        std::function<bool()> connect;
        std::function<void()> close;
    };

    explicit SystemAppEnvironment(Database database);
    ~SystemAppEnvironment() override;

    void ShowSplash() override;
    bool AnotherInstanceRuns() override;
    bool RegisterInstance(std::function<void()> onActivationRequest) override;
    void UnregisterInstance() override;
    bool ChangeToProgramFolder() override;
    bool ConnectDatabase() override;
    void CloseDatabase() override;
    void SkinExit() override;
    int RunMessageLoop() override;
    [[noreturn]] void EndProcess(int code) override;

private:
    Database m_database;
    std::unique_ptr<ui::SingleInstance> m_instance;
};
