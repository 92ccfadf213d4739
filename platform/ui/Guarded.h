#pragma once
// An exception must never leave a slot or a command handler: Qt cannot pass it through its event
// loop, and the program would end. RunGuarded runs a piece of work and stops any exception there:
// the reason is written to standard error and shown in a message box (ShowMessageBox, so tests
// answer it), and the program goes on. Guarded wraps a slot lambda the same way:
//
//   connect(button, &QPushButton::clicked, this, ui::Guarded([this] { OnSave(); }, "Save"));
//
// User-interface thread only.

#include <concepts>
#include <functional>
#include <string>
#include <utility>

namespace ui {

// The text of the box shown when `what` failed for `reason`.
std::string GuardFailureText(const std::string& what, const std::string& reason);

// Runs `work`; returns false when it threw (after the report), true otherwise.
bool RunGuarded(const std::string& what, const std::function<void()>& work) noexcept;

template <class Fn> class GuardedCall {
public:
    GuardedCall(Fn fn, std::string what) : m_fn(std::move(fn)), m_what(std::move(what)) {}

    // Only for the arguments `Fn` takes, so that Qt's connect finds how many of a signal's
    // arguments to pass.
    template <class... Args>
    requires std::invocable<const Fn&, Args...>
    void operator()(Args&&... args) const {
        RunGuarded(m_what, [&] { std::invoke(m_fn, std::forward<Args>(args)...); });
    }

private:
    Fn m_fn;
    std::string m_what;
};

// A callable that runs `fn` through RunGuarded; `what` names the work in the report.
template <class Fn> GuardedCall<std::decay_t<Fn>> Guarded(Fn&& fn, std::string what = "The action") {
    return GuardedCall<std::decay_t<Fn>>(std::forward<Fn>(fn), std::move(what));
}

} // namespace ui
