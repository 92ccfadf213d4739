// AnyModalOpen: message boxes and file dialogs of the ui services while they run, and modal Qt
// windows; a modeless dialog does not count.
#include "platform/ui/ModalState.h"
#include "platform/ui/FileDialogService.h"
#include "platform/ui/MessageBoxService.h"

#include "QtTestApp.h"

#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

using namespace ui;

namespace {

// A box or file dialog that notes whether a modal window counted as open while it ran.
struct Probe {
    bool seenOpen = false;
};

class ProbingBoxes : public MessageBoxService {
public:
    explicit ProbingBoxes(Probe& probe) : m_probe(probe) {}
    MsgResult Show(const MessageBoxRequest&) override {
        m_probe.seenOpen = AnyModalOpen();
        return MsgResult::Ok;
    }

private:
    Probe& m_probe;
};

class ProbingFileDialogs : public FileDialogService {
public:
    explicit ProbingFileDialogs(Probe& probe) : m_probe(probe) {}
    std::optional<std::string> Run(const FileDialogRequest&) override {
        m_probe.seenOpen = AnyModalOpen();
        return std::nullopt;
    }

private:
    Probe& m_probe;
};

} // namespace

TEST(ModalState, MessageBoxesAndFileDialogsCountWhileTheyRun) {
    EXPECT_FALSE(AnyModalOpen());
    Probe box;
    {
        ScopedMessageBoxService scope(std::make_unique<ProbingBoxes>(box));
        ShowMessageBox("question");
    }
    EXPECT_TRUE(box.seenOpen);
    Probe file;
    {
        ScopedFileDialogService scope(std::make_unique<ProbingFileDialogs>(file));
        RunFileDialog({});
    }
    EXPECT_TRUE(file.seenOpen);
    EXPECT_FALSE(AnyModalOpen());
}

TEST(ModalState, AModalDialogCountsAndAModelessOneDoesNot) {
    QDialog modeless;
    modeless.setModal(false);
    modeless.show();
    EXPECT_FALSE(AnyModalOpen());
    modeless.hide();

    // Seen from inside the dialog's own event loop, as a timer of another window sees it.
    QDialog modal;
    bool seenOpen = false;
    QTimer::singleShot(0, &modal, [&] {
        seenOpen = AnyModalOpen();
        modal.reject();
    });
    modal.exec();
    EXPECT_TRUE(seenOpen);
    EXPECT_FALSE(AnyModalOpen());
}
