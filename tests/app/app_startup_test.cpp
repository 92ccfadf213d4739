/*
 * Tests the program's start-up and exit through CDiComApp, driven by a fake environment that
 * records each step as a string, so both the order and the steps that still run after a failure
 * are compared with a list. A test's own checks run inside RunMessageLoop through duringLoop,
 * while the main frame exists, and the loop then closes the frame as a user would. Message boxes
 * and file dialogs are replaced by scripted services for the test's lifetime. The last tests run
 * the document open, the about box and the real SystemAppEnvironment's folder change, instance
 * check and splash.
 */
#include "app/AppEnvironment.h"
#include "app/CAboutDlg.h"
#include "app/CDiComApp.h"
#include "app/CSplashScreenEx.h"
#include "app/SystemAppEnvironment.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/FileDialogService.h"
#include "platform/ui/SingleInstance.h"
#include "services/CommandIds.h"
#include "tests/support/ScriptedMessageBoxService.h"

#include "app_test_support.h"

#include <QAction>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

namespace {

// Records each step of the start-up and the exit; the message loop runs a test's body and then
// closes the main window as the user would.
class FakeEnvironment : public AppEnvironment {
public:
    void ShowSplash() override { calls.push_back("splash"); }
    // Answering true makes the app stop right after this step, before anything is registered.
    bool AnotherInstanceRuns() override {
        calls.push_back("instance");
        return anotherInstance;
    }
    // Keeps the activation callback so a test can call it as a second start-up would; answering
    // false means no "unregister" at exit.
    bool RegisterInstance(std::function<void()> onActivation) override {
        calls.push_back("register");
        activate = std::move(onActivation);
        return registers;
    }
    void UnregisterInstance() override { calls.push_back("unregister"); }
    bool ChangeToProgramFolder() override {
        calls.push_back("chdir");
        return true;
    }
    // The connect hook runs before the answer, so a test sees the folder exactly as the app leaves
    // it when the database is connected.
    bool ConnectDatabase() override {
        calls.push_back("connect");
        if (connect)
            connect();
        return databaseOk;
    }
    void CloseDatabase() override { calls.push_back("close-db"); }
    void SkinExit() override { calls.push_back("skin2"); }
    // The test's body runs first; closing the frame afterwards ends the session, and the loop
    // always reports 0.
    int RunMessageLoop() override {
        calls.push_back("loop");
        if (duringLoop)
            duringLoop();
        if (CMainFrame* frame = CMainFrame::GetMainFrame())
            frame->close();
        return 0;
    }
    void EndProcess(int code) override { calls.push_back("end " + std::to_string(code)); }

    std::vector<std::string> calls;
    bool anotherInstance = false;
    bool registers = true;
    bool databaseOk = true;
    std::function<void()> duringLoop;
    std::function<void()> activate;
    std::function<void()> connect;
};

class StartupTest : public AppScratch {
protected:
    // AppScratch::SetUp runs first; the tests below rely on the working folder being dir_, as the
    // program folder test asserts.
    void SetUp() override {
        AppScratch::SetUp();
        messages_ = ui::ScriptedMessageBoxService::Install(messageScope_);
        WriteTextFixture();
    }
    std::unique_ptr<ui::ScopedMessageBoxService> messageScope_;
    std::shared_ptr<ui::ScriptedMessageBoxService::Log> messages_;
    FakeEnvironment env_;
};

using Calls = std::vector<std::string>;

// Answers file dialogs with a fixed path, after wandering into another folder.
class FixedFileDialog : public ui::FileDialogService {
public:
    // Run records each request, moves the process into wander_ and returns the fixed answer, so a
    // test can check that the app restores its working folder after the dialog.
    FixedFileDialog(std::optional<std::string> answer, std::filesystem::path wander)
        : answer_(std::move(answer)), wander_(std::move(wander)) {}
    std::optional<std::string> Run(const ui::FileDialogRequest& request) override {
        requests.push_back(request);
        std::filesystem::current_path(wander_);
        return answer_;
    }
    std::vector<ui::FileDialogRequest> requests;

private:
    std::optional<std::string> answer_;
    std::filesystem::path wander_;
};

// The defaulted == compares name, size and write time, so rewriting a file with the same bytes
// still counts as a change.
struct DirEntry {
    std::string name;
    std::uintmax_t size;
    std::filesystem::file_time_type time;
    bool operator==(const DirEntry&) const = default;
};

// Sorted by path because directory iteration order is unspecified; entries that are not regular
// files get size 0.
std::vector<DirEntry> Listing(const std::filesystem::path& dir) {
    std::vector<DirEntry> entries;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        entries.push_back({e.path().string(), e.is_regular_file() ? e.file_size() : 0, e.last_write_time()});
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return entries;
}

} // namespace

TEST_F(StartupTest, NormalStartAndExitRunInOrder) {
    bool shownMaximised = false;
    QString title;
    env_.duringLoop = [&] {
        CMainFrame* frame = CMainFrame::GetMainFrame();
        ASSERT_NE(frame, nullptr);
        shownMaximised = frame->isVisible() && frame->isMaximized();
        title = frame->windowTitle();
    };
    CDiComApp app(env_, {});
    EXPECT_EQ(app.Run(), 0);
    // After the loop the skin exit, the release of the instance, the database close and the
    // process end follow in this order.
    EXPECT_EQ(env_.calls, (Calls{"splash", "instance", "register", "chdir", "connect", "loop", "skin2",
                                 "unregister", "close-db", "end 0"}));
    EXPECT_TRUE(shownMaximised);
    EXPECT_EQ(title, "Fixture Title");
    EXPECT_TRUE(messages_->shown.empty());
    // The main frame is destroyed before Run returns, so no pointer to it outlives the session.
    EXPECT_EQ(app.GetMainFrame(), nullptr); // destroyed before the exit routine
}

// Temporaries that writes of an earlier run left when it was killed go before the database is connected.
TEST_F(StartupTest, LeftoversOfKilledWritesAreRemovedAtStartUp) {
    // Leftovers named like the temporary of a file with a suffix; the connect hook checks that
    // both are gone by the time the database is connected.
    Put(".orvex.ini.Dead0001", "[Setting]\r\nLang");
    Put(".Cdib_t.bmp.Dead0002", "BM");
    bool goneBeforeConnecting = false;
    env_.connect = [&] {
        goneBeforeConnecting = !std::filesystem::exists(".orvex.ini.Dead0001") &&
                               !std::filesystem::exists(".Cdib_t.bmp.Dead0002");
    };
    CDiComApp app(env_, {});
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(goneBeforeConnecting);
}

// Restoring the maximised window (the window manager's restore button) gives a normal window
// whose frame, title bar included, lies within the work area.
TEST_F(StartupTest, RestoredMainWindowKeepsItsFrameOnTheScreen) {
    QRect work;
    QRect maximisedFrame;
    QRect restoredFrame;
    QRect restoredClient;
    QRect secondRestore;
    QRect userClient;
    bool restoredState = false;
    // Frame geometries arrive from the platform after state changes, so each step waits for its
    // condition for up to 5 s instead of reading right away.
    env_.duringLoop = [&] {
        CMainFrame* frame = CMainFrame::GetMainFrame();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        work = frame->screen()->availableGeometry();
        maximisedFrame = frame->frameGeometry();
        frame->showNormal();
        // The platform delivers the restored geometry after the state change.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return work.contains(frame->frameGeometry()) && frame->frameGeometry() != maximisedFrame; },
            5000));
        restoredState = frame->windowState() == Qt::WindowNoState;
        restoredFrame = frame->frameGeometry();
        restoredClient = frame->geometry();
        // A geometry the user chose, within the work area, is kept through maximise and restore.
        userClient = QRect(work.left() + 20, work.top() + 40, 500, 300);
        frame->setGeometry(userClient);
        EXPECT_TRUE(QTest::qWaitFor([&] { return frame->geometry() == userClient; }, 5000));
        frame->showMaximized();
        EXPECT_TRUE(QTest::qWaitFor([&] { return frame->frameGeometry() == maximisedFrame; }, 5000));
        frame->showNormal();
        EXPECT_TRUE(QTest::qWaitFor([&] { return frame->frameGeometry() != maximisedFrame; }, 5000));
        // Past the time a restored geometry takes to settle.
        QTest::qWait(300);
        secondRestore = frame->geometry();
    };
    CDiComApp app(env_, {});
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(work.contains(maximisedFrame)) << maximisedFrame.y();
    EXPECT_TRUE(restoredState);
    EXPECT_TRUE(work.contains(restoredFrame)) << "frame at " << restoredFrame.x() << "," << restoredFrame.y();
    EXPECT_GE(restoredFrame.top(), work.top()); // the title bar
    EXPECT_FALSE(restoredClient.isEmpty());
    EXPECT_GT(restoredClient.height(), work.height() / 2);
    EXPECT_LT(restoredFrame.height(), work.height()); // a restored window is visibly not maximised
    // The geometry set by hand must come back after maximise and restore, not the one the first
    // restore produced.
    EXPECT_EQ(secondRestore, userClient);
}

TEST_F(StartupTest, MissingDatabaseShowsTheMessageAndEndsWithCode1) {
    env_.databaseOk = false;
    CDiComApp app(env_, {});
    EXPECT_EQ(app.Run(), 1);
    // A failed connection skips the loop, the skin exit, the release of the instance and the
    // database close, and ends with 1.
    EXPECT_EQ(env_.calls, (Calls{"splash", "instance", "register", "chdir", "connect", "end 1"}));
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(messages_->shown[0].text, "Database cannot be connected, program will be terminated!");
    EXPECT_EQ(messages_->shown[0].caption, "Dicom");
    EXPECT_EQ(messages_->shown[0].icon, ui::MsgIcon::Exclamation);
    EXPECT_EQ(messages_->shown[0].buttons, ui::MsgButtons::Ok);
    // The check above shows that the failure ended the run before any main window was made.
    EXPECT_EQ(CMainFrame::GetMainFrame(), nullptr); // no main window was made
}

TEST_F(StartupTest, SecondInstanceEndsWithCode0AfterItsSplash) {
    env_.anotherInstance = true;
    CDiComApp app(env_, {});
    EXPECT_EQ(app.Run(), 0);
    // Only the splash and the check run: no registration, no database and no end call, yet Run
    // returns 0.
    EXPECT_EQ(env_.calls, (Calls{"splash", "instance"}));
    EXPECT_TRUE(messages_->shown.empty());
    EXPECT_EQ(app.GetMainFrame(), nullptr);
}

TEST_F(StartupTest, UnregisteredInstanceIsNotReleasedAtExit) {
    env_.registers = false;
    CDiComApp app(env_, {});
    EXPECT_EQ(app.Run(), 0);
    // Without a registration there is no "unregister" at exit; every other step runs as usual.
    EXPECT_EQ(env_.calls, (Calls{"splash", "instance", "register", "chdir", "connect", "loop", "skin2",
                                 "close-db", "end 0"}));
}

TEST_F(StartupTest, ActivationRequestBringsTheWindowForward) {
    env_.duringLoop = [&] {
        CMainFrame* frame = CMainFrame::GetMainFrame();
        frame->showMinimized();
        QApplication::processEvents();
        ASSERT_TRUE(env_.activate);
        // The kept callback stands in for the request that a second start-up sends; it must
        // restore the minimised frame.
        env_.activate();
        EXPECT_FALSE(frame->isMinimized());
    };
    CDiComApp app(env_, {});
    EXPECT_EQ(app.Run(), 0);
}

TEST_F(StartupTest, DocumentArgumentThatCannotBeOpenedFailsTheStartUp) {
    // An option-like argument is passed over and the path is taken as the document; failing to
    // open it skips the loop but still runs the exit steps before ending with 1.
    CDiComApp app(env_, {"-platformtheme-is-ignored", (dir_ / "missing.bmp").string()});
    EXPECT_EQ(app.Run(), 1);
    EXPECT_EQ(env_.calls, (Calls{"splash", "instance", "register", "chdir", "connect", "skin2", "unregister",
                                 "close-db", "end 1"}));
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(messages_->shown[0].caption, "Dicom");
}

TEST_F(StartupTest, DocumentArgumentIsOpenedAndOnlyRetitlesTheDocument) {
    Put("notapicture.txt", "hello");
    int updates = 0;
    env_.duringLoop = [&] {
        CDiComApp* app = CDiComApp::Instance();
        EXPECT_EQ(app->GetDocument().GetTitle(), "notapicture.txt");
        EXPECT_EQ(app->GetMainFrame()->windowTitle(), "Fixture Title");
        app->GetMainFrame()->SetInitialUpdateHandler([&] { ++updates; });
        // Opening the path that is already open must give no initial update, which the count of 0
        // below confirms.
        app->OpenDocumentFile("notapicture.txt"); // the same path again changes nothing
    };
    CDiComApp app(env_, {"notapicture.txt"});
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(Get("notapicture.txt"), "hello");
}

TEST_F(StartupTest, KeysOfTheFrame) {
    Put("document.bmp", "BM not really a picture");
    std::filesystem::create_directory("elsewhere");
    // The dialog answers with document.bmp after moving into "elsewhere"; folderAfterOpen being
    // dir_ shows the app moved back.
    auto dialog = std::make_unique<FixedFileDialog>((dir_ / "document.bmp").string(), dir_ / "elsewhere");
    FixedFileDialog* dialogSeen = dialog.get();
    ui::ScopedFileDialogService dialogScope(std::move(dialog));
    int updates = 0;
    std::vector<DirEntry> before;
    std::vector<DirEntry> afterSave;
    std::filesystem::path folderAfterOpen;
    env_.duringLoop = [&] {
        CMainFrame* frame = CMainFrame::GetMainFrame();
        frame->SetInitialUpdateHandler([&] { ++updates; });
        QApplication::setActiveWindow(frame);
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));

        QTest::keyClick(frame, Qt::Key_O, Qt::ControlModifier); // File Open
        folderAfterOpen = std::filesystem::current_path();
        // The listing before and after Save and Print must match in names, sizes and times, so
        // neither key writes anything.
        before = Listing(dir_);
        QTest::keyClick(frame, Qt::Key_S, Qt::ControlModifier); // Save writes nothing
        QTest::keyClick(frame, Qt::Key_P, Qt::ControlModifier); // Print is grayed
        afterSave = Listing(dir_);
        QTest::keyClick(frame, Qt::Key_N, Qt::ControlModifier); // New
    };
    CDiComApp app(env_, {});
    EXPECT_EQ(app.Run(), 0);
    ASSERT_EQ(dialogSeen->requests.size(), 1u);
    EXPECT_FALSE(dialogSeen->requests[0].save);
    EXPECT_EQ(dialogSeen->requests[0].defaultExtension, "*.bmp");
    EXPECT_EQ(dialogSeen->requests[0].filter, kFileOpenFilter);
    EXPECT_EQ(folderAfterOpen, dir_);
    // Two updates: one from the Open and one from the New; Save and Print give none.
    EXPECT_EQ(updates, 2); // after Open and after New
    EXPECT_EQ(app.RecentFiles().front(), (dir_ / "document.bmp").string());
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(afterSave, before);
    EXPECT_EQ(Get("document.bmp"), "BM not really a picture");
    EXPECT_TRUE(messages_->shown.empty());
}

TEST_F(StartupTest, FileOpenOfAMissingFileShowsAMessageAndChangesNothing) {
    // The dialog returns a path that does not exist, so OnFileOpen must fail with the message and
    // keep the document's title and empty path.
    auto dialog = std::make_unique<FixedFileDialog>((dir_ / "gone.bmp").string(), dir_);
    ui::ScopedFileDialogService dialogScope(std::move(dialog));
    int updates = 0;
    std::string title;
    env_.duringLoop = [&] {
        CDiComApp* app = CDiComApp::Instance();
        app->GetMainFrame()->SetInitialUpdateHandler([&] { ++updates; });
        title = app->GetDocument().GetTitle();
        app->OnFileOpen();
        EXPECT_EQ(app->GetDocument().GetTitle(), title);
        EXPECT_TRUE(app->GetDocument().GetPathName().empty());
    };
    CDiComApp app(env_, {});
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(updates, 0);
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(messages_->shown[0].text, kOpenDocumentFailureMessage);
}

TEST_F(StartupTest, DocumentOpensWhatCanBeReadWithoutWaitingForAPipe) {
    Put("picture.bmp", "BM");
    std::filesystem::create_directory("folder");
    // A named pipe with no writer; an open that waited for a writer would hang the test instead of
    // failing it.
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    const struct {
        const char* path;
        bool opens;
    } cases[] = {{"picture.bmp", true},
                 {"missing.bmp", false},
                 {"folder", false},
                 {"", false},
                 {"pipe", true}}; // a named pipe with no writer must not hold the program
    for (const auto& c : cases) {
        CDiComDoc document;
        document.OnNewDocument();
        // A fresh document for each case; only the result is compared, and OnOpenDocument leaves
        // the path for its caller to set.
        EXPECT_EQ(document.OnOpenDocument(c.path), c.opens) << c.path;
        EXPECT_TRUE(document.GetPathName().empty()) << c.path; // the caller sets the path
    }
    EXPECT_EQ(Get("picture.bmp"), "BM");
}

TEST_F(StartupTest, AboutBoxHasItsFixedTextsAndClosesWithOk) {
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), "About Dicom");
    // The OK button is looked up by its control id 1 and must be the default button.
    auto* ok = ui::FindControl<QPushButton>(&about, 1);
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
    bool closed = false;
    // The zero time-out runs once exec's loop has started, so clicking OK there ends the modal
    // dialog with Accepted.
    QTimer::singleShot(0, [&] {
        ok->click();
        closed = true;
    });
    EXPECT_EQ(about.exec(), QDialog::Accepted);
    EXPECT_TRUE(closed);
}

TEST_F(StartupTest, ProgramFolderBecomesTheWorkingDirectory) {
    // The real environment changes into the folder of the test program itself.
    SystemAppEnvironment system({});
    ASSERT_EQ(std::filesystem::current_path(), dir_);
    EXPECT_TRUE(system.ChangeToProgramFolder());
    EXPECT_EQ(std::filesystem::current_path(),
              std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()));
}

// The instance check of the real start-up, on a program folder and runtime folder of the test's own.
TEST_F(StartupTest, InstanceOfTheFolderThatCannotComeForwardHereIsReported) {
    std::filesystem::create_directory("program");
    std::filesystem::create_directory("runtime");
    const QString folder = QString::fromStdString((dir_ / "program").string());
    const QString runtime = QString::fromStdString((dir_ / "runtime").string());
    const auto instance = [&](const char* display) {
        return std::make_unique<ui::SingleInstance>(folder, runtime, QString::fromLatin1(display));
    };
    // The running instance takes the folder first and listens; the spy counts the activation
    // requests it receives.
    ui::SingleInstance running(folder, runtime, "display-2");
    ASSERT_EQ(running.Acquire(), ui::SingleInstance::Outcome::First);
    ASSERT_TRUE(running.Listen());
    QSignalSpy forward(&running, &ui::SingleInstance::activationRequested);

    // On another display: a message says where it runs, and it is not asked forward.
    {
        // The second start-up on another display finds the folder taken, reports the running
        // instance's display in a message and asks nothing forward.
        SystemAppEnvironment system({}, instance("display-1"));
        EXPECT_TRUE(system.AnotherInstanceRuns());
        ASSERT_EQ(messages_->shown.size(), 1u);
        const std::string& text = messages_->shown[0].text;
        EXPECT_NE(text.find("already running from this folder"), std::string::npos) << text;
        EXPECT_NE(text.find("display-2"), std::string::npos) << text;
        EXPECT_EQ(messages_->shown[0].caption, "Dicom");
        QCoreApplication::processEvents();
        EXPECT_EQ(forward.count(), 0);
    }
    // On its display: it is asked forward, without a message.
    {
        // On the running instance's display the request reaches it within 5 s and no second
        // message is shown.
        SystemAppEnvironment system({}, instance("display-2"));
        EXPECT_TRUE(system.AnotherInstanceRuns());
        EXPECT_TRUE(forward.wait(5000));
        EXPECT_EQ(messages_->shown.size(), 1u);
    }
    // Once it has ended, the next start-up is the folder's instance.
    running.Release();
    SystemAppEnvironment system({}, instance("display-1"));
    EXPECT_FALSE(system.AnotherInstanceRuns());
    EXPECT_TRUE(system.RegisterInstance([] {}));
    system.UnregisterInstance();
    EXPECT_EQ(messages_->shown.size(), 1u);
}

TEST_F(StartupTest, SplashOfTheStartUpIsGoneAfterItsTwoSeconds) {
    SystemAppEnvironment system({});
    // The check runs right after ShowSplash returns, with no wait, so the splash must already be
    // deleted by then.
    system.ShowSplash();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        EXPECT_EQ(qobject_cast<CSplashScreenEx*>(widget), nullptr);
    }
}
