#pragma once
// The one QApplication of a benchmark program that paints widgets, on the offscreen platform unless
// another one is asked for; made by the first benchmark that needs it.

#include <QApplication>

inline QApplication& QtBenchApp() {
    static int argc = 1;
    static char arg0[] = "bench";
    static char* argv[] = {arg0, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}
