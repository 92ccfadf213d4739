#pragma once
// What the acquisition dialogs' tests share: message boxes answered by script, and work done
// inside a modal loop once the wanted dialog is up.

#include "tests/support/ScriptedMessageBoxService.h"

#include "tests/platform/ui/QtTestApp.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Runs `work` on the first modal window of type T once one is open (checked between events, for
// at most about 30 seconds, after which `work` gets null). Returns at once.
template <class T> void WhenModal(std::function<void(T*)> work, int triesLeft = 30000) {
    QTimer::singleShot(triesLeft == 30000 ? 0 : 1, [work = std::move(work), triesLeft] {
        if (T* modal = qobject_cast<T*>(QApplication::activeModalWidget());
            modal != nullptr || triesLeft == 0) {
            work(modal);
            return;
        }
        WhenModal<T>(work, triesLeft - 1);
    });
}

class ScriptedBoxes {
protected:
    ScriptedBoxes() { boxes = ui::ScriptedMessageBoxService::Install(boxScope); }
    std::unique_ptr<ui::ScopedMessageBoxService> boxScope;
    std::shared_ptr<ui::ScriptedMessageBoxService::Log> boxes;
};
