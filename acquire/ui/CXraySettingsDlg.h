#pragma once
// The X-ray Settings dialog (template 104): the threshold level and time-out the sensor is given
// when it opens, the offset, gain and pixel-map corrections, the automatic dark offset, and the id
// of the sensor opened last (read-only). It reads the values from the settings when it opens and
// writes them on OK; Cancel writes nothing. Every control is registered under its id.

#include <QDialog>

#include <string>

class QCheckBox;
class QLineEdit;

class CXraySettingsDlg : public QDialog {
    Q_OBJECT
public:
    // Control ids of template 104.
    static constexpr int kTemplateId = 104;
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;
    static constexpr int kIdOffsetCorr = 1030;
    static constexpr int kIdGainCorr = 1031;
    static constexpr int kIdPixelCorr = 1032;
    static constexpr int kIdAutoDark = 1033;
    static constexpr int kIdUpperGroup = 1166;
    static constexpr int kIdLowerGroup = 1167;
    static constexpr int kIdSensorIdLabel = 1179;
    static constexpr int kIdThresholdLabel = 1180;
    static constexpr int kIdTimeoutLabel = 1181;
    static constexpr int kIdSensorId = 1182;
    static constexpr int kIdThreshold = 1183;
    static constexpr int kIdTimeout = 1184;

    // The framework's message when a number edit holds no whole number.
    static constexpr const char* kParseIntMessage = "请键入一个整数。";

    explicit CXraySettingsDlg(QWidget* parent = nullptr);

    // Between the members and the controls, in the template's exchange order. To the controls when
    // `saveAndValidate` is false; from them when it is true, which fails (false) at a number edit
    // that holds no whole number, after the framework's message, with the focus in that edit.
    bool DoDataExchange(bool saveAndValidate);
    // Texts, then the settings into the members and the controls. Runs when the dialog is first shown.
    bool OnInitDialog();
    // Reads the controls, bounds and writes the values; closes with OK only once all are written.
    void OnOK();
    void LoadTexts();
    void LoadSettings();

    void accept() override;

    int m_autoDark = 0;
    std::string m_sensorId;
    int m_threshold = 1000;
    int m_timeout = 20;
    int m_offsetCorr = 0;
    int m_gainCorr = 0;
    int m_pixelCorr = 0;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool ExchangeNumber(QLineEdit* edit, int& value);

    QLineEdit* m_sensorIdEdit = nullptr;
    QLineEdit* m_thresholdEdit = nullptr;
    QLineEdit* m_timeoutEdit = nullptr;
    QCheckBox* m_offsetBox = nullptr;
    QCheckBox* m_gainBox = nullptr;
    QCheckBox* m_pixelBox = nullptr;
    QCheckBox* m_autoDarkBox = nullptr;
    bool m_initialised = false;
};
