// The patient pane in the program's own main window: today's patients at start-up, and again after
// the framework's New and File Open give the panes their first update.
#include "app/CDiComApp.h"
#include "platform/ui/FileDialogService.h"
#include "records/DoDbRequest.h"
#include "records/PatientContext.h"
#include "records/PatientDb.h"
#include "records/SearchResultList.h"
#include "services/PatientPaneService.h"
#include "tests/support/ScriptedMessageBoxService.h"

#include "ScenarioSupport.h"

#include <QTreeView>

#include <functional>

namespace {

// Answers every file dialog with the path given at construction, whatever the request asks, so
// File Open takes that file without a window.
class AnswerFileDialog : public ui::FileDialogService {
public:
    explicit AnswerFileDialog(std::string path) : path_(std::move(path)) {}
    std::optional<std::string> Run(const ui::FileDialogRequest&) override { return path_; }

private:
    std::string path_;
};

// Every study of the test is dated on the fixture's one fixed day, which is "today" for the list.
class PaneInFrameTest : public ProgramFolderTest {
protected:
    // Stores a patient through DoDbRequest with g_curPatient as the target; a refused request
    // fails the test at once.
    static void NewPatient(const char* first, const char* last) {
        DbRequest r = NewPatientRequest(first, last, 2, &g_curPatient);
        ASSERT_TRUE(DoDbRequest(r));
    }
    // Reads the top-level rows of the main frame's tree view named 1007; with no such tree or no
    // model the list stays empty.
    static QStringList TreeTexts() {
        QStringList texts;
        const auto* tree = CMainFrame::GetMainFrame()->findChild<QTreeView*>(QStringLiteral("1007"));
        const QAbstractItemModel* nodes = tree ? tree->model() : nullptr;
        for (int i = 0; nodes && i < nodes->rowCount(); ++i)
            texts << nodes->index(i, 0).data().toString();
        return texts;
    }
};

} // namespace

TEST_F(PaneInFrameTest, NewAndOpenReloadTodaysPatients) {
    Put("document.txt", "no picture");
    ui::ScopedFileDialogService dialogScope(
        std::make_unique<AnswerFileDialog>((dir_ / "document.txt").string()));
    QStringList atStart, afterNew, afterOpen;
    bool rowForgotten = false;
    // The lambda runs while the application runs and writes into locals captured by reference,
    // which are checked only after Run returns.
    env_.duringLoop = [&] {
        CMainFrame* frame = CMainFrame::GetMainFrame();
        ASSERT_NE(frame->PatientPane(), nullptr);
        EXPECT_EQ(frame->m_patientPane->objectName(), "CShowInfo");
        atStart = TreeTexts();

        NewPatient("Anna", "Baker");
        frame->PatientPane()->SetCurRow(0);
        EXPECT_NE(frame->PatientPane()->CurRow(), nullptr);
        CDiComApp::Instance()->OnFileNew();
        afterNew = TreeTexts();
        // New must drop the row picked above, so the pane's current row is null afterwards.
        rowForgotten = frame->PatientPane()->CurRow() == nullptr;

        NewPatient("Bob", "Zed");
        CDiComApp::Instance()->OnFileOpen();
        afterOpen = TreeTexts();
    };
    // Aaron is stored before the application starts and the connection is closed again, so the
    // start-up list shows only him.
    ASSERT_TRUE(g_patientDb.Connect());
    NewPatient("Aaron", "First");
    g_patientDb.Close();
    CDiComApp app(env_, {});
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(atStart, QStringList{"Aaron,First"});
    // Each reload reads the list anew, so the patients added inside the loop appear after the next
    // New or Open.
    EXPECT_EQ(afterNew, (QStringList{"Aaron,First", "Anna,Baker"}));
    EXPECT_TRUE(rowForgotten);
    EXPECT_EQ(afterOpen, (QStringList{"Aaron,First", "Anna,Baker", "Bob,Zed"}));
    EXPECT_TRUE(messages_->shown.empty());
}
