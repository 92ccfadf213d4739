/*
 * Builds template 104's controls from dialog-unit rectangles, then fills them on the first show.
 * Stored values travel LoadXraySettings, then the members, then DoDataExchange(false), then the
 * controls. On OK they travel back the same way: the controls, then DoDataExchange(true), then the
 * members, then StoreXraySettings. The public members hold the values between the two exchanges,
 * so they must be set before an exchange to the controls and read only after a successful exchange
 * from them. Captions are looked up by control id, so a control must be placed under its id before
 * LoadTexts runs.
 */
#include "acquire/ui/CXraySettingsDlg.h"

#include "acquire/XraySettings.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/MessageBoxService.h"
#include "platform/ui/TemplatePlacer.h"
#include "platform/ui/Utf8EditLimit.h"
#include "settings/Settings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Lengths handed to SetUtf8ByteLimit in LoadSettings, the first for the threshold edit and the
// second for the time-out edit.
constexpr int kThresholdChars = 4;
constexpr int kTimeoutChars = 2;

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

CXraySettingsDlg::CXraySettingsDlg(QWidget* parent) : QDialog(parent) {
    ui::SetControlId(this, kTemplateId);
    setWindowTitle(QStringLiteral("X-ray Settings"));
    // Converts the template's dialog units to pixels for a size-9 font; every rectangle below and
    // the fixed size are given in those units.
    const auto placer = ui::TemplatePlacer::ForDialog(*this, 9);
    setFixedSize(placer.Pixels(219, 181));

    placer.Place(new QGroupBox(this), kIdUpperGroup, 15, 7, 186, 59);
    placer.Place(new QLabel(QStringLiteral("Sensor ID"), this), kIdSensorIdLabel, 22, 18, 84, 11);
    m_sensorIdEdit = new QLineEdit(this);
    placer.Place(m_sensorIdEdit, kIdSensorId, 110, 16, 81, 13);
    placer.Place(new QLabel(QStringLiteral("Threshold Level"), this), kIdThresholdLabel, 22, 34, 86, 11);
    m_thresholdEdit = new QLineEdit(this);
    placer.Place(m_thresholdEdit, kIdThreshold, 110, 32, 81, 13);
    placer.Place(new QLabel(QStringLiteral("Timeout (sec)"), this), kIdTimeoutLabel, 22, 49, 84, 11);
    m_timeoutEdit = new QLineEdit(this);
    placer.Place(m_timeoutEdit, kIdTimeout, 110, 47, 81, 13);

    placer.Place(new QGroupBox(this), kIdLowerGroup, 15, 69, 186, 74);
    m_offsetBox = new QCheckBox(QStringLiteral("Enable Offset Correction"), this);
    placer.Place(m_offsetBox, kIdOffsetCorr, 23, 80, 127, 10);
    m_gainBox = new QCheckBox(QStringLiteral("Enable Gain Correction"), this);
    placer.Place(m_gainBox, kIdGainCorr, 23, 95, 127, 10);
    m_pixelBox = new QCheckBox(QStringLiteral("Enable Pixel Correction"), this);
    placer.Place(m_pixelBox, kIdPixelCorr, 23, 110, 127, 10);
    m_autoDarkBox = new QCheckBox(QStringLiteral("Perform Auto Dark Offset"), this);
    placer.Place(m_autoDarkBox, kIdAutoDark, 23, 126, 127, 10);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    placer.Place(ok, kIdOk, 40, 152, 50, 14);
    // OK is the default and Cancel is not auto-default, so Enter reaches accept and its validation
    // rather than closing through Cancel.
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    placer.Place(cancel, kIdCancel, 121, 152, 50, 14);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &CXraySettingsDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CXraySettingsDlg::showEvent(QShowEvent* event) {
    // Loads only on the first show, so a dialog that is hidden and shown again keeps what the user
    // typed instead of rereading the settings.
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

bool CXraySettingsDlg::OnInitDialog() {
    LoadTexts();
    LoadSettings();
    return true;
}

void CXraySettingsDlg::LoadTexts() {
    const std::string language = ReadIniString("Language");
    setWindowTitle(Text(LoadUiText(language, "XRAY_DIALOG")));
    // Pairs each control id with its text key; the caption is set separately above.
    const std::pair<int, const char*> keys[] = {
        {kIdSensorIdLabel, "XRAY_SENSORID"}, {kIdThresholdLabel, "XRAY_THRESLEVEL"},
        {kIdTimeoutLabel, "XRAY_TIMEOUT"},   {kIdOffsetCorr, "XRAY_OFFSET_CORR"},
        {kIdGainCorr, "XRAY_GAIN_CORR"},     {kIdPixelCorr, "XRAY_PIXEL_CORR"},
        {kIdAutoDark, "XRAY_AUTO_DARK"},     {kIdOk, "XRAY_OKAY"},
        {kIdCancel, "XRAY_CANCEL"},
    };
    // Each id is tried as a label first, then as any button, which covers both the check boxes and
    // OK and Cancel; an id that finds neither is skipped.
    for (const auto& [id, key] : keys) {
        const QString text = Text(LoadUiText(language, key));
        if (auto* label = ui::FindControl<QLabel>(this, id))
            label->setText(text);
        else if (auto* button = ui::FindControl<QAbstractButton>(this, id))
            button->setText(text);
    }
}

void CXraySettingsDlg::LoadSettings() {
    const XraySettingsValues values = LoadXraySettings();
    m_sensorId = values.sensorId;
    // The sensor id is shown only; DoDataExchange(true) still reads it back, so OnOK stores it
    // unchanged.
    m_sensorIdEdit->setReadOnly(true);
    ui::SetUtf8ByteLimit(m_thresholdEdit, kThresholdChars);
    ui::SetUtf8ByteLimit(m_timeoutEdit, kTimeoutChars);
    m_threshold = values.threshold;
    m_timeout = values.timeout;
    m_offsetCorr = values.offsetCorr;
    m_gainCorr = values.gainCorr;
    m_pixelCorr = values.pixelCorr;
    m_autoDark = values.autoDark;
    // Runs after the members are loaded, so the controls show the stored values; this direction
    // always returns true.
    DoDataExchange(false);
}

// On a bad number, `value` keeps its old content and the user sees kParseIntMessage, with the edit
// focused and fully selected so retyping replaces it.
bool CXraySettingsDlg::ExchangeNumber(QLineEdit* edit, int& value) {
    const std::optional<int> number = ParseDialogInteger(edit->text().toStdString());
    if (!number) {
        ui::ShowMessageBox(kParseIntMessage, ui::MsgButtons::Ok);
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        return false;
    }
    value = *number;
    return true;
}

bool CXraySettingsDlg::DoDataExchange(bool saveAndValidate) {
    if (!saveAndValidate) {
        m_sensorIdEdit->setText(Text(m_sensorId));
        m_thresholdEdit->setText(QString::number(m_threshold));
        m_timeoutEdit->setText(QString::number(m_timeout));
        // Any nonzero stored flag shows as checked and is saved back as 1; for example, a stored 2
        // is rewritten as 1 on OK.
        m_gainBox->setChecked(m_gainCorr != 0);
        m_offsetBox->setChecked(m_offsetCorr != 0);
        m_pixelBox->setChecked(m_pixelCorr != 0);
        m_autoDarkBox->setChecked(m_autoDark != 0);
        return true;
    }
    m_sensorId = m_sensorIdEdit->text().toStdString();
    // The threshold is checked before the time-out, and the || stops at the first bad number, so
    // at most one message appears. Members read before the failure keep their new values: with
    // threshold "12" and time-out "x", m_threshold becomes 12, m_timeout keeps its old value, and
    // the flags are not read.
    if (!ExchangeNumber(m_thresholdEdit, m_threshold) || !ExchangeNumber(m_timeoutEdit, m_timeout))
        return false;
    m_gainCorr = m_gainBox->isChecked() ? 1 : 0;
    m_offsetCorr = m_offsetBox->isChecked() ? 1 : 0;
    m_pixelCorr = m_pixelBox->isChecked() ? 1 : 0;
    m_autoDark = m_autoDarkBox->isChecked() ? 1 : 0;
    return true;
}

// Both the OK button and Enter come here, so the dialog closes only through OnOK's validation and
// write.
void CXraySettingsDlg::accept() {
    OnOK();
}

void CXraySettingsDlg::OnOK() {
    if (!DoDataExchange(true))
        return;
    // A fresh value set is filled from the members, with every field assigned, so nothing from an
    // earlier load leaks into the write.
    XraySettingsValues values;
    values.autoDark = m_autoDark;
    values.sensorId = m_sensorId;
    values.threshold = m_threshold;
    values.timeout = m_timeout;
    values.offsetCorr = m_offsetCorr;
    values.gainCorr = m_gainCorr;
    values.pixelCorr = m_pixelCorr;
    // A write that fails keeps the dialog open, so the user knows the values were not kept.
    if (!StoreXraySettings(values)) {
        ui::ShowMessageBox(kXraySettingsWriteFailedText, ui::MsgButtons::Ok);
        return;
    }
    QDialog::accept();
}
