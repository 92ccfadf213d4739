/*
 * Runs a piece of work and turns any exception it throws into a line on standard error and a
 * message box, then returns whether the work finished.
 */
#include "platform/ui/Guarded.h"

#include "platform/ui/MessageBoxService.h"

#include <cstdio>
#include <exception>

namespace ui {
namespace {

void Report(const std::string& what, const std::string& reason) noexcept {
    std::fprintf(stderr, "orvex: %s failed: %s\n", what.c_str(), reason.c_str());
    std::fflush(stderr);
    // Standard error is written and flushed first, so the failure is recorded even when the box
    // cannot be shown.
    try {
        ShowMessageBox(GuardFailureText(what, reason), MsgButtons::Ok, MsgIcon::Error);
    } catch (...) {
        // The box itself failed (no memory); the line on standard error has to do.
    }
}

} // namespace

std::string GuardFailureText(const std::string& what, const std::string& reason) {
    return what + " could not be completed:\n" + reason;
}

bool RunGuarded(const std::string& what, const std::function<void()>& work) noexcept {
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        Report(what, e.what());
    } catch (...) {
        Report(what, "unknown error");
    }
    return false;
}

} // namespace ui
