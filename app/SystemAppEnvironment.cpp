#include "app/SystemAppEnvironment.h"

#include "app/CSplashScreenEx.h"
#include "platform/skin/SkinLibrary.h"
#include "platform/ui/SingleInstance.h"
#include "services/CommandIds.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <unistd.h>

SystemAppEnvironment::SystemAppEnvironment(Database database)
    : m_database(std::move(database)), m_instance(std::make_unique<ui::SingleInstance>()) {}

SystemAppEnvironment::~SystemAppEnvironment() = default;

void SystemAppEnvironment::ShowSplash() {
    auto* splash = new CSplashScreenEx;
    splash->Create(nullptr, "Initialize System ...", 0, 15);
    splash->SetBitmap(cmd::kSplashBitmap, 255, 0, 255);
    splash->SetTextFont(QStringLiteral("Impact"), 100, 0);
    splash->SetTextRect(QRect(QPoint(85, 316), QPoint(466 - 1, 338 - 1)));
    splash->SetTextColor(0x00ffffff);
    splash->SetTextFormat(37);
    splash->Show();
    // Two seconds in which nothing else of the start-up runs. Only window-system events are
    // handled, so that the splash is drawn; no input is taken.
    QEventLoop pause;
    QTimer::singleShot(2000, &pause, &QEventLoop::quit);
    pause.exec(QEventLoop::ExcludeUserInputEvents);
    splash->Hide();
    // The hidden splash deletes itself; let that happen now, even if no message loop follows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool SystemAppEnvironment::AnotherInstanceRuns() {
    return m_instance->Acquire() == ui::SingleInstance::Outcome::Second;
}

bool SystemAppEnvironment::RegisterInstance(std::function<void()> onActivationRequest) {
    QObject::connect(m_instance.get(), &ui::SingleInstance::activationRequested, m_instance.get(),
                     [handler = std::move(onActivationRequest)] {
                         if (handler)
                             handler();
                     });
    return m_instance->Listen();
}

void SystemAppEnvironment::UnregisterInstance() {
    m_instance->Release();
}

bool SystemAppEnvironment::ChangeToProgramFolder() {
    std::error_code ec;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !program.has_parent_path())
        return false;
    std::filesystem::current_path(program.parent_path(), ec);
    return !ec;
}

bool SystemAppEnvironment::ConnectDatabase() {
    return m_database.connect && m_database.connect();
}

void SystemAppEnvironment::CloseDatabase() {
    if (m_database.close)
        m_database.close();
}

void SystemAppEnvironment::SkinExit() {
    skin::SkinOrdinal2();
}

int SystemAppEnvironment::RunMessageLoop() {
    return QApplication::exec();
}

void SystemAppEnvironment::EndProcess(int code) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::_exit(code);
}
