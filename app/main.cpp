// The workstation's program: the application object runs the start-up, the message loop and the exit.

#include "app/CDiComApp.h"
#include "app/SystemAppEnvironment.h"
#include "comm/DcmCommManager.h"
#include "platform/ui/MessageBoxService.h"
#include "records/DoDbRequest.h"
#include "records/PatientDb.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <string>
#include <vector>

// The communication object is one of the process's global objects: referencing it here links it
// in, so it is built before main and left idle. The exit ends the process without tearing it down.
[[maybe_unused]] static CDcmCommManager* const s_commManager = &g_commManager;

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dicom"));

    std::vector<std::string> arguments;
    const QStringList all = QApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i)
        arguments.push_back(all[i].toStdString());

    auto connect = [] {
        return g_patientDb.Connect([](const std::string&) {
            // The message box says what the user needs; the reason goes to the log.
            std::fprintf(stderr, "orvex: %s\n", g_patientDb.LastConnectError().c_str());
        });
    };
    // A request the database refuses is abandoned whole; the user is told in a message box.
    SetDbErrorReporter([](const std::string& message) { ui::ShowMessageBox(message); });

    SystemAppEnvironment environment({connect, [] { g_patientDb.Close(); }});
    CDiComApp theApp(environment, std::move(arguments));
    return theApp.Run();
}
