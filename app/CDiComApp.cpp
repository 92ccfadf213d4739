/*
 * Runs the application's life against an AppEnvironment. InitInstance performs the start-up steps
 * in order, Run picks by its result between the message loop and the different exits, and
 * ExitInstance releases everything in a fixed order before ending the process. The main frame gets
 * its command handlers and the panes from MakeFramePanes, and then the first command-line document
 * or a new one is loaded. A file-static pointer holds the first application object constructed,
 * and opened files are kept in a four-entry recent list.
 */
#include "app/CDiComApp.h"

#include "app/AppEnvironment.h"
#include "app/AppPictureActions.h"
#include "app/CAboutDlg.h"
#include "app/EditImagesCommand.h"
#include "app/MainWindowPlacement.h"
#include "app/PatientCommands.h"
#include "app/PictureCommands.h"
#include "app/ViewCommands.h"
#include "app/XraySettingsCommand.h"
#include "browser/ui/CDiComView.h"
#include "browser/ui/CShowInfo.h"
#include "browser/ui/CTeethLocationDlg.h"
#include "imagestore/StoreRecovery.h"
#include "platform/cambutton/SimCamButton.h"
#include "platform/devices/DeviceConfig.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/profile/ProgramFiles.h"
#include "platform/ui/FileDialogService.h"
#include "platform/ui/MessageBoxService.h"
#include "records/DoDbRequest.h"
#include "records/PatientContext.h"
#include "services/CommandIds.h"

#include <QCoreApplication>

#include <csignal>
#include <filesystem>
#include <system_error>

const char* const kFileOpenFilter =
    "图象文件|*.bmp; *.dib; *.gif; *.jpg; *.jpe; *.jpeg; *.pcx; *.tga; *.tif; *.tiff|位图文件 (*.bmp;*.dib)|"
    "*.bmp; *.dib|GIF文件 (*.gif)|*.gif|JPEG文件 (*.jpg;*.jpe;*.jpeg)|*.jpg; *.jpe; *.jpeg|PCX文件 "
    "(*.pcx)|*.pcx|"
    "TGA文件 (*.tga)|*.tga|TIFF文件 (*.tif;*.tiff)|*.tif; *.tiff|All Files (*.*)|*.*||";

namespace {

// Set only by the first object constructed and cleared only by its destructor.
CDiComApp* g_app = nullptr;
constexpr std::size_t kRecentFileCount = 4;

} // namespace

CDiComApp::CDiComApp(AppEnvironment& environment, std::vector<std::string> arguments)
    : m_env(environment), m_arguments(std::move(arguments)),
      m_pictureActions(std::make_unique<AppPictureActions>()) {
    if (!g_app)
        g_app = this;
}

CDiComApp::~CDiComApp() {
    // The frame goes while g_app still points at this object.
    m_frame.reset();
    if (g_app == this)
        g_app = nullptr;
}

CDiComApp* CDiComApp::Instance() {
    return g_app;
}

int CDiComApp::Run() {
    switch (InitInstance()) {
    case StartResult::Running:
        // The loop's return value is ignored; a normal run always exits with 0.
        m_env.RunMessageLoop();
        // The main window and its panes go before the exit routine, as when the frame is destroyed.
        m_frame.reset();
        return ExitInstance(0);
    case StartResult::SecondInstance:
        return 0;
    case StartResult::DatabaseFailed:
        // This path skips ExitInstance: no skin exit, no unregistering, no database close.
        m_env.EndProcess(kDbConnectFailedExitCode);
        return kDbConnectFailedExitCode;
    case StartResult::Failed:
        m_frame.reset();
        // A start-up that failed is not reported as success.
        return ExitInstance(1);
    }
    // Reached only for a value outside the enum.
    return 1;
}

CDiComApp::StartResult CDiComApp::InitInstance() {
    m_env.ShowSplash();
    // Reset first so that the exit routine unregisters only what this run registered.
    m_classRegistered = false;
    if (m_env.AnotherInstanceRuns())
        return StartResult::SecondInstance;
    // The callback brings the frame forward only once the frame exists; before that a request does
    // nothing.
    m_classRegistered = m_env.RegisterInstance([this] {
        if (m_frame)
            m_frame->BringToFront();
    });
    m_env.ChangeToProgramFolder(); // a failure is not reported; the start-up goes on
    // What writes of the settings file and of the store's scratch bitmap left when an earlier run was
    // killed in the middle of one.
    profile::RemoveLeftoverTemporaries(profile::kSettingsFile);
    storerecovery::RemoveScratchTemporaries();
    // A simulated camera button takes its presses from outside the program: kill -USR1 <pid>.
    if (DeviceConfig::Read().simulatedCamButton)
        SimCamButton::InstallPressSignal(SIGUSR1);
    if (!m_env.ConnectDatabase()) {
        // The message is shown before any main window exists.
        ui::ShowMessageBox(kDatabaseFailureMessage, ui::MsgButtons::Ok);
        return StartResult::DatabaseFailed;
    }
    if (!ProcessShellCommand())
        return StartResult::Failed;
    ShowMaximisedInWorkArea(*m_frame);
    m_frame->repaint();
    return StartResult::Running;
}

FramePanes CDiComApp::MakeFramePanes() {
    // An empty factory gives the frame a placeholder.
    FramePanes panes;
    // Each factory returns the same object as the frame's widget and as its service.
    panes.patientPane = [](FrameServices& frame) {
        auto* pane = new CShowInfo(frame);
        return PluggedPatientPane{pane, pane};
    };
    panes.teethLocation = [](FrameServices&, QWidget* parent) {
        auto* dialog = new CTeethLocationDlg(parent, DoDbRequest, g_curPatient);
        return PluggedTeethDialog{dialog, dialog};
    };
    // The view is recorded so CreateMainFrame can register its commands once Create has run this
    // factory.
    panes.pictureView = [this](FrameServices& frame) {
        m_view = new CDiComView(frame, *m_pictureActions);
        return PluggedView{m_view, m_view};
    };
    return panes;
}

bool CDiComApp::CreateMainFrame() {
    auto frame = std::make_unique<CMainFrame>();
    frame->SetPanes(MakeFramePanes());
    frame->SetCommandHandler(cmd::kAppAbout, [this] { OnAppAbout(); });
    frame->SetCommandHandler(cmd::kFileOpen, [this] { OnFileOpen(); });
    frame->SetCommandHandler(cmd::kFileNew, [this] { OnFileNew(); });
    frame->SetCommandHandler(cmd::kFileSave, [this] { OnFileSave(); });
    RegisterPictureCommands(*frame, g_curPatient);
    frame->SetCommandHandler(cmd::kEditImages, [this] { OnEditImages(*m_pictureActions); });
    RegisterPatientCommands(*frame);
    frame->SetCommandHandler(cmd::kXraySettings, [this] { OnXraySettings(m_pictureActions->Xray()); });
    // Handlers are set before Create, which calls the pane factories; on failure the local pointer
    // deletes the frame and m_frame stays empty.
    if (!frame->Create())
        return false;
    // m_view is set only if the view factory ran.
    if (m_view)
        RegisterPictureViewCommands(*frame, *m_view);
    // Closing the frame quits the event loop, which ends RunMessageLoop.
    QObject::connect(frame.get(), &CMainFrame::closed, QCoreApplication::instance(), &QCoreApplication::quit);
    m_frame = std::move(frame);
    return true;
}

bool CDiComApp::ProcessShellCommand() {
    // The framework's switches begin with '-'; they have no meaning here. The first other argument
    // names a document to open.
    std::string file;
    for (const auto& argument : m_arguments) {
        // Example: arguments "-x", "a.dcm", "b.dcm" open a.dcm; empty arguments are skipped.
        if (!argument.empty() && argument[0] != '-') {
            file = argument;
            break;
        }
    }
    if (!CreateMainFrame())
        return false;
    if (file.empty()) {
        // Without a file the panes get their initial update here; OpenDocumentFile does it on the
        // other path.
        m_document.OnNewDocument();
        m_frame->OnInitialUpdatePanes();
        return true;
    }
    return OpenDocumentFile(file);
}

int CDiComApp::ExitInstance(int code) {
    m_env.SkinExit();
    // Unregistering happens only after a successful registration, and at most once.
    if (m_classRegistered) {
        m_env.UnregisterInstance();
        m_classRegistered = false;
    }
    m_env.CloseDatabase();
    m_env.EndProcess(code);
    return code;
}

void CDiComApp::OnAppAbout() {
    CAboutDlg about(m_frame.get());
    about.exec();
}

void CDiComApp::OnFileOpen() {
    std::error_code ec;
    // The file dialog may change the working directory; it is restored afterwards, but only if it
    // could be read first.
    const auto folder = std::filesystem::current_path(ec);
    ui::FileDialogRequest request;
    request.save = false;
    request.defaultExtension = "*.bmp";
    request.filter = kFileOpenFilter;
    const auto chosen = ui::RunFileDialog(request);
    if (!ec)
        std::filesystem::current_path(folder, ec);
    if (chosen)
        OpenDocumentFile(*chosen);
}

bool CDiComApp::OpenDocumentFile(const std::string& path) {
    std::error_code ec;
    const auto absolute = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    // If the absolute or canonical form fails, the path is used as given.
    const std::string full = ec ? path : absolute.string();
    // Opening the current document again returns true without reopening it or updating the panes.
    if (!m_document.GetPathName().empty() && m_document.GetPathName() == full)
        return true;
    if (!m_document.OnOpenDocument(full)) {
        ui::ShowMessageBox(kOpenDocumentFailureMessage, ui::MsgButtons::Ok);
        return false;
    }
    m_document.SetPathName(full);
    // Example: with A, B, C, D listed, opening C gives C, A, B, D, and then opening E gives E, C,
    // A, B.
    std::erase(m_recentFiles, full);
    m_recentFiles.push_front(full);
    if (m_recentFiles.size() > kRecentFileCount)
        m_recentFiles.pop_back();
    // Without a frame the panes are not updated.
    if (m_frame)
        m_frame->OnInitialUpdatePanes();
    return true;
}

void CDiComApp::OnFileNew() {
    m_document.OnNewDocument();
    if (m_frame)
        m_frame->OnInitialUpdatePanes();
}

void CDiComApp::OnFileSave() {
    // The document has no content: saving writes or truncates no file.
    m_document.OnSaveDocument();
}
