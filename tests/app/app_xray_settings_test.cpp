// The X-ray Settings command: nothing while an acquisition runs, the dialog otherwise, and the
// sensor closed after OK only.

#include "app/XraySettingsCommand.h"

#include "acquire/ui/CXraySettingsDlg.h"
#include "platform/ui/ControlId.h"
#include "services/PictureActions.h"
#include "settings/Settings.h"

#include "app_test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// Records how many times CloseXraySensor is called, and lets a test set the acquiring state. The
// other members do nothing.
class FakeXray final : public XrayAcquisitionService {
public:
    void OpenXraySensor() override {}
    bool IsSensorOpen() const override { return true; }
    void CloseXraySensor() override { ++closes; }
    void StartAcquisition() override {}
    bool StopAcquisition() override { return false; }
    bool IsAcquiring() const override { return acquiring; }
    XrayTick Tick(std::int32_t, std::uint32_t) override { return {}; }
    std::string OnSourceXray() override { return {}; }

    bool acquiring = false;
    int closes = 0;
};

class XraySettingsCommandTest : public AppScratch {
protected:
    // Answers the dialog once it is up: sets the time-out and presses `button`.
    void AnswerDialog(int button, const QString& timeout = {}) {
        // A zero-delay timer fires only once an event loop runs. It must be queued before
        // OnXraySettings, whose modal dialog supplies that loop.
        QTimer::singleShot(0, [this, button, timeout] {
            auto* dialog = qobject_cast<CXraySettingsDlg*>(QApplication::activeModalWidget());
            // If no X-ray Settings dialog is modal, nothing is pressed and shown stays false.
            if (!dialog)
                return;
            shown = true;
            if (!timeout.isEmpty())
                ui::FindControl<QLineEdit>(dialog, CXraySettingsDlg::kIdTimeout)->setText(timeout);
            ui::FindControl<QPushButton>(dialog, button)->click();
        });
    }

    FakeXray xray;
    bool shown = false;
};

} // namespace

TEST_F(XraySettingsCommandTest, OkStoresAndClosesTheSensorCancelDoesNeither) {
    Put("orvex.ini", "[Setting]\r\nXrayTimeout=20\r\n");
    // Cancel with "9" typed in must leave the stored time-out at 20 and the sensor open.
    AnswerDialog(CXraySettingsDlg::kIdCancel, "9");
    OnXraySettings(xray);
    EXPECT_TRUE(shown);
    EXPECT_EQ(xray.closes, 0);
    EXPECT_EQ(ReadIniInt("XrayTimeout"), 20);

    // The flag is reset so the second call must show the dialog again for the test to pass.
    shown = false;
    AnswerDialog(CXraySettingsDlg::kIdOk, "9");
    OnXraySettings(xray);
    EXPECT_TRUE(shown);
    EXPECT_EQ(xray.closes, 1);
    EXPECT_EQ(ReadIniInt("XrayTimeout"), 9);
}

TEST_F(XraySettingsCommandTest, WhileAcquiringItDoesNothing) {
    xray.acquiring = true;
    OnXraySettings(xray); // would block in the dialog's loop if it opened one
    EXPECT_EQ(xray.closes, 0);
    // If no modal widget is left, no dialog was opened. The answer was never queued either.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
