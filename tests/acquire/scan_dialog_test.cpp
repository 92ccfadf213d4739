// The Scan For Images dialog: its template, the end without a scanner, the scan on a thread of its
// own with the dialog's buttons and close blocked, the scanner's selection and setup dialogs built
// from the option descriptors (of the simulated scanner and of SANE's test backend), and Save &
// Exit.
#include "acquire/ScanOptionFields.h"
#include "acquire/ui/CScanDlg.h"
#include "acquire/ui/ScannerDialogs.h"
#include "platform/scan/CImgScan.h"
#include "platform/scan/SaneBackend.h"
#include "platform/scan/SimScanBackend.h"
#include "platform/ui/ControlId.h"
#include "services/PictureActions.h"

#include "capture_fixture.h"
#include "dialog_support.h"
#include "tests/platform/scan/SaneTestBackend.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <condition_variable>
#include <mutex>

namespace {

// The simulated scanner, whose scan waits until the test lets it go.
struct ScanGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool scanning = false;
    bool open = false;

    void Open() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

class GatedSession final : public ScanSession {
public:
    GatedSession(std::unique_ptr<ScanSession> inner, std::shared_ptr<ScanGate> gate)
        : m_inner(std::move(inner)), m_gate(std::move(gate)) {}
    const ScanDeviceInfo& Device() const override { return m_inner->Device(); }
    std::vector<ScanOption> GetOptions() override { return m_inner->GetOptions(); }
    ScanOptionResult SetOption(int index, const ScanOptionValue& value) override {
        return m_inner->SetOption(index, value);
    }
    ScanOptionResult SetOptionAuto(int index) override { return m_inner->SetOptionAuto(index); }
    ScanStatus ScanToFile(const std::string& path) override {
        std::unique_lock lock(m_gate->mutex);
        m_gate->scanning = true;
        m_gate->changed.notify_all();
        m_gate->changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_gate->open; });
        lock.unlock();
        return m_inner->ScanToFile(path);
    }

private:
    std::unique_ptr<ScanSession> m_inner;
    std::shared_ptr<ScanGate> m_gate;
};

class GatedScanner final : public ScanBackend {
public:
    explicit GatedScanner(std::shared_ptr<ScanGate> gate) : m_gate(std::move(gate)) {}
    std::vector<ScanDeviceInfo> ListScanners() override { return m_sim.ListScanners(); }
    std::unique_ptr<ScanSession> OpenSession(const std::string& name) override {
        auto inner = m_sim.OpenSession(name);
        return inner ? std::make_unique<GatedSession>(std::move(inner), m_gate) : nullptr;
    }

private:
    SimScanBackend m_sim{SimScanOutcome::CopyFixture};
    std::shared_ptr<ScanGate> m_gate;
};

class ScanDialogTest : public CaptureDb, public ScriptedBoxes {
protected:
    static void SetUpTestSuite() { SaneTestConfig::SetUpSuite(); }
    static void TearDownTestSuite() { SaneTestConfig::TearDownSuite(); }
    void TearDown() override {
        dialog.reset();
        scan.reset();
        CaptureDb::TearDown();
    }
    CScanDlg& Make(std::unique_ptr<ScanBackend> backend) {
        dialog.reset();
        scan = std::make_unique<CImgScan>(std::move(backend));
        dialog = std::make_unique<CScanDlg>(nullptr, *scan, g_curPatient);
        return *dialog;
    }
    QPushButton* Button(int id) { return ui::FindControl<QPushButton>(dialog.get(), id); }

    std::unique_ptr<CImgScan> scan;
    std::unique_ptr<CScanDlg> dialog;
};

TEST_F(ScanDialogTest, TheTemplateHasItsControlsTextsAndStates) {
    PatientWithStudy(1);
    CScanDlg& scanner = Make(std::make_unique<SimScanBackend>(SimScanOutcome::CopyFixture));
    ASSERT_TRUE(scanner.OnInitDialog());
    EXPECT_EQ(scanner.windowTitle(), "Scannen");
    struct Expected {
        int id;
        const char* text;
        bool enabled;
    };
    const Expected buttons[] = {{1005, "Scanner waehlen", true},
                                {1007, "Parameter", false},
                                {1002, "Scan", true},
                                {1006, "Einrichten && Scan", true},
                                {1003, "Sichern && weiter", false},
                                {1004, "Sichern && Ende", false}};
    for (const Expected& e : buttons) {
        QPushButton* b = Button(e.id);
        ASSERT_NE(b, nullptr) << e.id;
        EXPECT_EQ(b->text(), e.text) << e.id;
        EXPECT_EQ(b->isEnabled(), e.enabled) << e.id;
    }
    ASSERT_NE(ui::FindControl<QWidget>(&scanner, 1000), nullptr);
    EXPECT_TRUE(ui::FindControl<QWidget>(&scanner, 1000)->isHidden());
    QWidget* preview = ui::FindControl<QWidget>(&scanner, -1);
    ASSERT_NE(preview, nullptr);
    EXPECT_GT(preview->width(), preview->height()); // 328 x 238 units

    // A scan enables both Save buttons and shows the chart in the preview area; Parameters stays off.
    scanner.OnScan();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scanner.IsScanning(); }, 30000));
    EXPECT_TRUE(Button(1003)->isEnabled());
    EXPECT_TRUE(Button(1004)->isEnabled());
    EXPECT_FALSE(Button(1007)->isEnabled());
    const QImage shot = preview->grab().toImage();
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_NE(shot.pixelColor(3, shot.height() / 2), shot.pixelColor(shot.width() - 4, shot.height() / 2));
}

TEST_F(ScanDialogTest, WithoutAScannerTheDialogEndsWithCodeThreeUnseen) {
    PatientWithStudy(1);
    CScanDlg& scanner = Make(std::make_unique<SimScanBackend>(SimScanOutcome::NoScanner));
    EXPECT_EQ(scanner.exec(), kNoDeviceResult);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, "Kein Scanner");
    EXPECT_FALSE(scanner.isVisible());
}

TEST_F(ScanDialogTest, TheScanRunsOffTheInterfaceThreadWithTheDialogBlocked) {
    PatientWithStudy(1);
    auto gate = std::make_shared<ScanGate>();
    CScanDlg& scanner = Make(std::make_unique<GatedScanner>(gate));
    bool sawBlocked = false;
    WhenModal<CScanDlg>([&](CScanDlg* open) {
        ASSERT_EQ(open, &scanner);
        QTest::mouseClick(Button(1002), Qt::LeftButton);
        {
            std::unique_lock lock(gate->mutex);
            ASSERT_TRUE(
                gate->changed.wait_for(lock, std::chrono::seconds(30), [&] { return gate->scanning; }));
        }
        // The interface thread goes on: the dialog answers, and says it is busy.
        QCoreApplication::processEvents();
        EXPECT_TRUE(scanner.IsScanning());
        for (int id : {1002, 1003, 1004, 1005, 1006, 1007})
            EXPECT_FALSE(Button(id)->isEnabled()) << id;
        EXPECT_EQ(scanner.cursor().shape(), Qt::BusyCursor);
        scanner.close();
        QTest::keyClick(&scanner, Qt::Key_Escape);
        scanner.reject();
        QCoreApplication::processEvents();
        sawBlocked = scanner.isVisible();
        gate->Open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !scanner.IsScanning(); }, 30000));
        EXPECT_EQ(scanner.cursor().shape(), Qt::ArrowCursor);
        EXPECT_TRUE(Button(1004)->isEnabled());
        boxes->answers.push_back(ui::MsgResult::Yes);
        QTest::mouseClick(Button(1004), Qt::LeftButton); // Save & Exit
    });
    EXPECT_EQ(scanner.exec(), QDialog::Rejected);
    EXPECT_TRUE(sawBlocked);
    EXPECT_EQ(Pictures("Scanner", 4), 1);
    EXPECT_EQ(PictureFiles(), 1);
}

TEST_F(ScanDialogTest, SelectScannerAndTheSetupAreBuiltFromWhatTheScannerReports) {
    PatientWithStudy(1);
    CScanDlg& scanner = Make(std::make_unique<SimScanBackend>(SimScanOutcome::CopyFixture));
    ASSERT_TRUE(scanner.OnInitDialog());

    WhenModal<ScannerSelectDlg>([&](ScannerSelectDlg* chooser) {
        ASSERT_NE(chooser, nullptr);
        ASSERT_EQ(chooser->List()->count(), 1);
        EXPECT_EQ(chooser->List()->item(0)->text(), "Orvex Simulated Scanner (sim:scanner)");
        EXPECT_EQ(chooser->List()->currentRow(), 0);
        chooser->accept();
    });
    QTest::mouseClick(Button(1005), Qt::LeftButton);
    EXPECT_EQ(scan->SelectedScanner(), "sim:scanner");

    // Set up & Scan: the scan thread asks for the setup, which runs here; colour at 100 dpi.
    WhenModal<ScannerSetupDlg>([&](ScannerSetupDlg* setup) {
        ASSERT_NE(setup, nullptr);
        auto* mode = qobject_cast<QComboBox*>(setup->Field("mode"));
        auto* resolution = qobject_cast<QSpinBox*>(setup->Field("resolution"));
        ASSERT_NE(mode, nullptr);
        ASSERT_NE(resolution, nullptr);
        EXPECT_EQ(mode->count(), 2);
        EXPECT_EQ(resolution->minimum(), 75);
        EXPECT_EQ(resolution->maximum(), 600);
        EXPECT_EQ(resolution->suffix(), " dpi");
        mode->setCurrentIndex(1);
        emit mode->activated(1);
        resolution->setValue(100);
        emit resolution->editingFinished();
        setup->accept();
    });
    QTest::mouseClick(Button(1006), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scanner.IsScanning(); }, 30000));
    const CDib* picture = scanner.Controller().ScannedPicture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetBitCount(), 24);
    EXPECT_EQ(picture->GetWidth(), 200);

    // A cancelled setup scans nothing; the scan before stays pending.
    WhenModal<ScannerSetupDlg>([](ScannerSetupDlg* setup) {
        ASSERT_NE(setup, nullptr);
        setup->reject();
    });
    boxes->answers.push_back(ui::MsgResult::No);
    QTest::mouseClick(Button(1006), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scanner.IsScanning(); }, 30000));
    EXPECT_FALSE(scanner.Controller().IsPending()); // declined before the scan
    EXPECT_FALSE(Button(1003)->isEnabled());
}

// Each kind of option has its field, every one whole: the form opens as wide as its widest row, with
// no scroll bar across, within the screen; rebuilt for other options, it keeps to that.
TEST_F(ScanDialogTest, TheSetupOfSanesTestScannerHasAWholeFieldForEachKindOfOption) {
    if (!SaneTestConfig::Available())
        GTEST_SKIP() << "SANE's test backend (package libsane1) is not installed";
    SaneTestConfig::WriteConfig("test");
    SaneBackend sane;
    std::unique_ptr<ScanSession> session = sane.OpenSession("");
    ASSERT_NE(session, nullptr);
    ScannerSetupDlg setup(nullptr, *session);
    setup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&setup));
    const auto expectWhole = [&] {
        auto* scroll = setup.findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        QApplication::processEvents();
        const QRect available = setup.screen()->availableGeometry();
        EXPECT_LE(setup.width(), available.width());
        EXPECT_LE(setup.height(), available.height());
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
        const QWidget* page = scroll->widget();
        EXPECT_GE(page->width(), page->sizeHint().width());
        for (const ScanOption& option : setup.Options()) {
            if (option.name.empty() || option.type == ScanOptionType::Group)
                continue;
            const QWidget* field = setup.Field(option.name);
            ASSERT_NE(field, nullptr) << option.name;
            EXPECT_EQ(field->isEnabled(), ScanFieldEditable(option)) << option.name;
            const QRect shown(field->mapTo(scroll->viewport(), QPoint(0, 0)), field->size());
            EXPECT_LE(shown.right(), scroll->viewport()->width() - 1) << option.name;
            EXPECT_GE(field->width(), field->sizeHint().width()) << option.name;
        }
    };
    EXPECT_NE(qobject_cast<QComboBox*>(setup.Field("mode")), nullptr);         // texts from a list
    EXPECT_NE(qobject_cast<QComboBox*>(setup.Field("depth")), nullptr);        // numbers from a list
    EXPECT_NE(qobject_cast<QCheckBox*>(setup.Field("hand-scanner")), nullptr); // a switch
    EXPECT_NE(qobject_cast<QPushButton*>(setup.Field("button")), nullptr);     // an action
    expectWhole();
    // The mode changes other options: the form is read again from the scanner.
    auto* mode = qobject_cast<QComboBox*>(setup.Field("mode"));
    const int colour = mode->findText("Color");
    ASSERT_GE(colour, 0);
    mode->setCurrentIndex(colour);
    emit mode->activated(colour);
    ASSERT_TRUE(QTest::qWaitFor([&] { return setup.Field("mode") != mode; }, 30000));
    EXPECT_EQ(qobject_cast<QComboBox*>(setup.Field("mode"))->currentText(), "Color");
    EXPECT_EQ(FindScanOption(session->GetOptions(), "mode")->text, "Color");
    expectWhole();
}

// A scanner's session that counts the options set on it.
class CountingSession final : public ScanSession {
public:
    explicit CountingSession(std::unique_ptr<ScanSession> inner) : m_inner(std::move(inner)) {}
    const ScanDeviceInfo& Device() const override { return m_inner->Device(); }
    std::vector<ScanOption> GetOptions() override { return m_inner->GetOptions(); }
    ScanOptionResult SetOption(int index, const ScanOptionValue& value) override {
        ++sets;
        return m_inner->SetOption(index, value);
    }
    ScanOptionResult SetOptionAuto(int index) override {
        ++sets;
        return m_inner->SetOptionAuto(index);
    }
    ScanStatus ScanToFile(const std::string& path) override { return m_inner->ScanToFile(path); }

    int sets = 0;

private:
    std::unique_ptr<ScanSession> m_inner;
};

// The wheel over a field that the user has not clicked scrolls the form and changes nothing; a
// field with the focus takes it. A change that rebuilds the form leaves it scrolled where it was,
// the focus on the field that had it. A text longer than its field shows its start.
TEST_F(ScanDialogTest, TheSetupFormScrollsUnderTheWheelAndKeepsItsPlaceWhenRebuilt) {
    if (!SaneTestConfig::Available())
        GTEST_SKIP() << "SANE's test backend (package libsane1) is not installed";
    SaneTestConfig::WriteConfig("test");
    SaneBackend sane;
    std::unique_ptr<ScanSession> opened = sane.OpenSession("");
    ASSERT_NE(opened, nullptr);
    CountingSession session(std::move(opened));
    ScannerSetupDlg setup(nullptr, session);
    setup.show();
    setup.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&setup));
    auto* scroll = setup.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the form is meant to be longer than the dialog";

    const auto values = [&](const std::string& name) {
        const std::vector<ScanOption> options = session.GetOptions();
        const ScanOption* option = FindScanOption(options, name);
        return option ? std::make_pair(option->values, option->text)
                      : std::make_pair(std::vector<double>{}, std::string());
    };
    // One notch down with the pointer on the field, delivered as the window system delivers it: to
    // the window, which hands it to the widget under the pointer.
    const auto turnWheel = [&](QWidget* field) {
        const QPoint at = field->mapTo(&setup, field->rect().center());
        QWheelEvent wheel(at, setup.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        QApplication::instance()->notify(setup.windowHandle(), &wheel);
        QApplication::processEvents();
    };

    // What a field shows: a box's text or a list's choice.
    const auto shownIn = [](QWidget* field) {
        auto* combo = qobject_cast<QComboBox*>(field);
        return combo != nullptr ? combo->currentText() : qobject_cast<QAbstractSpinBox*>(field)->text();
    };

    // Unfocused: a list of texts, a list of numbers and a number box.
    setup.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->setFocus();
    for (const char* name : {"source", "depth", "resolution"}) {
        SCOPED_TRACE(name);
        QPointer<QWidget> field = setup.Field(name);
        ASSERT_NE(field, nullptr);
        ASSERT_FALSE(field->hasFocus());
        EXPECT_EQ(field->focusPolicy(), Qt::StrongFocus); // a click or Tab, not the wheel
        const auto before = values(name);
        const QString shown = shownIn(field);
        bar->setValue(0);
        scroll->ensureWidgetVisible(field);
        const int scrolled = bar->value();
        ASSERT_LT(scrolled, bar->maximum());
        turnWheel(field);
        EXPECT_EQ(values(name), before);
        ASSERT_FALSE(field.isNull()) << "the form was rebuilt";
        EXPECT_GT(bar->value(), scrolled) << "the form did not scroll";
        EXPECT_FALSE(field->hasFocus());
        EXPECT_EQ(shownIn(field), shown);
    }
    EXPECT_EQ(session.sets, 0) << "a wheel turn reached the scanner";

    // Focused, a number box takes the wheel.
    auto* resolution = qobject_cast<QAbstractSpinBox*>(setup.Field("resolution"));
    ASSERT_NE(resolution, nullptr);
    resolution->setFocus();
    ASSERT_TRUE(resolution->hasFocus());
    const QString resolutionText = resolution->text();
    bar->setValue(0);
    scroll->ensureWidgetVisible(resolution);
    const int scrolled = bar->value();
    turnWheel(resolution);
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_NE(resolution->text(), resolutionText);

    // The backend's long text shows its start.
    auto* text = qobject_cast<QLineEdit*>(setup.Field("string"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().startsWith("This is the contents"));
    EXPECT_EQ(text->cursorPosition(), 0);

    // A switch far down the form cleared with a click: other options change, the form is rebuilt.
    QPointer<QCheckBox> tests = qobject_cast<QCheckBox*>(setup.Field("enable-test-options"));
    ASSERT_NE(tests, nullptr);
    ASSERT_TRUE(tests->isChecked());
    scroll->ensureWidgetVisible(tests);
    const int scrolledTo = bar->value();
    ASSERT_GT(scrolledTo, 0);
    QTest::mouseClick(tests, Qt::LeftButton, {}, QPoint(8, tests->height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tests.isNull(); }, 30000));
    QApplication::processEvents();
    auto* rebuilt = qobject_cast<QCheckBox*>(setup.Field("enable-test-options"));
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_FALSE(rebuilt->isChecked());
    EXPECT_FALSE(setup.Field("int")->isEnabled());
    EXPECT_EQ(bar->value(), scrolledTo);
    EXPECT_TRUE(rebuilt->hasFocus());
    setup.reject();
}

} // namespace
