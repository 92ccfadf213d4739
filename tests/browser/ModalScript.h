#pragma once
// Answers the next modal dialog of a test: the action runs inside the dialog's own event loop, as
// soon as the loop has started (a zero timer), on the active modal window.

#include <QApplication>
#include <QTimer>

#include <functional>
#include <memory>

namespace testsupport {

// Runs `act` on the modal window of type T that is open when the event loop next turns; `*seen`
// tells afterwards whether there was one. Without one nothing runs.
template <class T> std::shared_ptr<bool> WhenModal(std::function<void(T&)> act) {
    auto seen = std::make_shared<bool>(false);
    QTimer::singleShot(0, [seen, act = std::move(act)] {
        if (auto* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
            *seen = true;
            act(*window);
        }
    });
    return seen;
}

} // namespace testsupport
