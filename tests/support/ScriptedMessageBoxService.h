#pragma once
// A message-box service for tests: records every box and answers from a queue of results. With the
// queue empty, a box gets the answer of closing it without a button.

#include "platform/ui/MessageBoxService.h"

#include <deque>
#include <memory>
#include <vector>

namespace ui {

class ScriptedMessageBoxService : public MessageBoxService {
public:
    // The state is shared, so a test keeps a view of it after handing the service over.
    struct Log {
        std::vector<MessageBoxRequest> shown;
        std::deque<MsgResult> answers;
    };

    ScriptedMessageBoxService();
    MsgResult Show(const MessageBoxRequest& request) override;
    std::shared_ptr<Log> log() const { return log_; }

    // Installs a new scripted service for the caller's scope and returns its log.
    static std::shared_ptr<Log> Install(std::unique_ptr<ScopedMessageBoxService>& scope);

private:
    std::shared_ptr<Log> log_;
};

} // namespace ui
