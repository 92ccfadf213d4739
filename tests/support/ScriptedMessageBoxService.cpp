/*
 * Replays scripted answers to message boxes. Each Show call appends the request to the shared Log
 * and takes the oldest queued answer. Install puts a fresh service into the caller's scope holder
 * and returns that service's log.
 */
#include "tests/support/ScriptedMessageBoxService.h"

#include "platform/ui/QtMessageBoxService.h"

namespace ui {

ScriptedMessageBoxService::ScriptedMessageBoxService() : log_(std::make_shared<Log>()) {}

MsgResult ScriptedMessageBoxService::Show(const MessageBoxRequest& request) {
    log_->shown.push_back(request);
    if (log_->answers.empty())
        return DismissResult(request.buttons);
    const MsgResult answer = log_->answers.front();
    log_->answers.pop_front();
    return answer;
}

std::shared_ptr<ScriptedMessageBoxService::Log>
ScriptedMessageBoxService::Install(std::unique_ptr<ScopedMessageBoxService>& scope) {
    auto service = std::make_unique<ScriptedMessageBoxService>();
    auto log = service->log();
    // The previous scope is ended before the new one is made, so the two never exist at once.
    scope.reset();
    scope = std::make_unique<ScopedMessageBoxService>(std::move(service));
    return log;
}

} // namespace ui
