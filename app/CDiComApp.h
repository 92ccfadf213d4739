#pragma once
// The application object: start-up (splash, single instance, program folder, database, document and
// main window) and exit (skin, instance, database, immediate end of the process). It is the
// composition root: it builds the patient pane, the picture view and the Teeth Location dialog
// (MakeFramePanes) and the picture actions, and hands them to the main frame.

#include "app/CDiComDoc.h"
#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "records/PatientDb.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

class AppEnvironment;
class CDiComView;
class PictureActions;

class CDiComApp {
public:
    enum class StartResult {
        Running,        // the main window is shown; run the message loop
        SecondInstance, // another instance was asked to come forward; end with code 0
        DatabaseFailed, // the message was shown; end at once with kDbConnectFailedExitCode (1)
        Failed,         // the main window or the document could not be made; run the exit routine
    };

    // `arguments` are the program's arguments after the program name (Qt's own already removed).
    CDiComApp(AppEnvironment& environment, std::vector<std::string> arguments);
    ~CDiComApp();
    CDiComApp(const CDiComApp&) = delete;
    CDiComApp& operator=(const CDiComApp&) = delete;

    // The whole life of the process: start-up, message loop, exit. Returns the exit code (in the
    // real process the exit routine ends the process before returning).
    int Run();

    StartResult InitInstance();
    // Skin exit entry, instance release, database close, then the end of the process with `code`.
    int ExitInstance(int code);

    void OnAppAbout();
    void OnFileOpen();
    void OnFileNew();
    void OnFileSave();
    // The framework's open of the document; false (after its message) when the file cannot be opened.
    bool OpenDocumentFile(const std::string& path);

    CMainFrame* GetMainFrame() const { return m_frame.get(); }
    CDiComDoc& GetDocument() { return m_document; }
    const std::deque<std::string>& RecentFiles() const { return m_recentFiles; }

    // The running application object, or null.
    static CDiComApp* Instance();

    bool m_classRegistered = false;

private:
    bool CreateMainFrame();
    // The factories of the frame's panes and dialog; each subsystem plugs its class in here.
    FramePanes MakeFramePanes();
    bool ProcessShellCommand();

    AppEnvironment& m_env;
    std::vector<std::string> m_arguments;
    CDiComDoc m_document;
    std::unique_ptr<PictureActions> m_pictureActions;
    std::unique_ptr<CMainFrame> m_frame;
    // The picture view the factory built, as its own class (the frame owns it and holds it as a
    // pane); used while the frame is created.
    CDiComView* m_view = nullptr;
    std::deque<std::string> m_recentFiles; // in memory only; nothing writes it
};

// The message shown when no database can be opened.
inline constexpr const char* kDatabaseFailureMessage = kDbConnectFailedMessage;
// The framework's message when a document file cannot be opened.
inline constexpr const char* kOpenDocumentFailureMessage = "打开文档失败。";
// The open dialog's filter of File Open.
extern const char* const kFileOpenFilter;
