/*
 * Carries out the start-up and exit steps on the real system through Qt, the filesystem, the two
 * injected database functions and the single-instance lock. The lock object is either passed in or
 * made for the program folder by the constructor, so the other methods use m_instance without
 * checking it. AnotherInstanceRuns acquires the lock. RegisterInstance then wires the activation
 * signal and listens, and UnregisterInstance releases the lock. EndProcess flushes the C++ and C
 * streams and ends at once with _exit, so no destructors or atexit handlers run.
 */
#include "app/SystemAppEnvironment.h"

#include "app/CSplashScreenEx.h"
#include "platform/skin/SkinLibrary.h"
#include "platform/ui/MessageBoxService.h"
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

namespace {

// What a later copy says when the folder's instance cannot be brought to the front from here.
std::string RunsElsewhereMessage(const ui::SingleInstance::Holder& holder) {
    // This wording is used unless both the user and the display are known. The host is added only
    // in that case, and only when it is known.
    std::string where = "for another user or on another display";
    if (!holder.user.isEmpty() && !holder.display.isEmpty()) {
        where = "for user " + holder.user.toStdString() + " on display " + holder.display.toStdString();
        if (!holder.host.isEmpty())
            where += " of " + holder.host.toStdString();
    }
    return "The program is already running from this folder, " + where +
           ". It cannot be brought to the front here: close it there first.";
}

} // namespace

SystemAppEnvironment::SystemAppEnvironment(Database database, std::unique_ptr<ui::SingleInstance> instance)
    : m_database(std::move(database)), m_instance(std::move(instance)) {
    if (!m_instance)
        m_instance = std::make_unique<ui::SingleInstance>(QString::fromStdString(ProgramFolder()));
}

SystemAppEnvironment::~SystemAppEnvironment() = default;

void SystemAppEnvironment::ShowSplash() {
    // Created with new and not deleted here: hiding it makes it delete itself, and the
    // sendPostedEvents call below carries that out.
    auto* splash = new CSplashScreenEx;
    splash->Create(nullptr, "Initialize System ...", 0, 15);
    splash->SetBitmap(cmd::kSplashBitmap, 255, 0, 255);
    splash->SetTextFont(QStringLiteral("Impact"), 100, 0);
    // QRect(QPoint, QPoint) takes inclusive corners, hence the -1. The result is 381 x 22 at
    // (85,316).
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
    // Second returns true without a message. Unavailable is treated like First, so start-up goes
    // on when the lock cannot be used.
    switch (m_instance->Acquire()) {
    case ui::SingleInstance::Outcome::Second:
        return true;
    case ui::SingleInstance::Outcome::Elsewhere:
        ui::ShowMessageBox(RunsElsewhereMessage(m_instance->holder()), ui::MsgButtons::Ok);
        return true;
    case ui::SingleInstance::Outcome::First:
    case ui::SingleInstance::Outcome::Unavailable:
        break;
    }
    return false;
}

bool SystemAppEnvironment::RegisterInstance(std::function<void()> onActivationRequest) {
    // The handler is moved into the lambda and tested on each signal, so an empty std::function
    // may be passed. The lock object is the connection's context, so the connection ends when that
    // object does.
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

std::string SystemAppEnvironment::ProgramFolder() {
    std::error_code ec;
    // On Linux, /proc/self/exe is a link to the running program file.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !program.has_parent_path())
        return {};
    return program.parent_path().string();
}

bool SystemAppEnvironment::ChangeToProgramFolder() {
    const std::string folder = ProgramFolder();
    // Without a folder the working directory is left unchanged.
    if (folder.empty())
        return false;
    std::error_code ec;
    std::filesystem::current_path(folder, ec);
    return !ec;
}

bool SystemAppEnvironment::ConnectDatabase() {
    // An unset connect function counts as a failed connection and is never called.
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
    // These flushes come first because _exit does not flush iostream or stdio buffers.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::_exit(code);
}
