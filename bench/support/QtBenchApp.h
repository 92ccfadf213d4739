#pragma once
// The one QApplication of a benchmark program that paints widgets, on the offscreen platform unless
// another one is asked for. The program's main holds it (QtBenchMain.cpp is that main for programs
// with no set-up of their own), so it is gone when main returns: an application left to the exit
// handlers outlives Qt's own statics, and its input devices then unregister from a list already
// destroyed.

#include <QApplication>

namespace benchsupport {

// Asks for the offscreen platform before the application is made, unless one is set already.
struct OffscreenUnlessAsked {
    OffscreenUnlessAsked() {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
};

} // namespace benchsupport

class QtBenchApp : private benchsupport::OffscreenUnlessAsked {
public:
    QtBenchApp() = default;
    QtBenchApp(const QtBenchApp&) = delete;
    QtBenchApp& operator=(const QtBenchApp&) = delete;

private:
    int m_argc = 1;
    char m_arg0[6] = "bench";
    char* m_argv[2] = {m_arg0, nullptr};
    QApplication m_app{m_argc, m_argv};
};
