#pragma once
// The Teeth Location tool window (template 157): a modeless dental chart of 52 tooth boxes on which
// the user marks the teeth one picture shows, with the two set switches and Save. The frame creates
// it hidden and keeps it for its whole life; the Teeth Location command, a click on a filled slot of
// the picture view and the patient pane hand it a picture's record. Closing it only hides it.

#include "browser/TeethLocationController.h"
#include "services/TeethLocationService.h"

#include <QDialog>

#include <array>

class CPatientContext;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

class CTeethLocationDlg : public QDialog, public TeethLocationService {
    Q_OBJECT
public:
    // `runRequest` stores the update (DoDbRequest in the program); `context` is g_curPatient.
    CTeethLocationDlg(QWidget* parent, TeethLocationController::RequestRunner runRequest,
                      CPatientContext& context);
    ~CTeethLocationDlg() override;

    // TeethLocationService.
    void SetImageRecord(const ImageRecord& record) override;
    void ShowImageTeeth() override;
    void OnImageDeleted(std::int32_t imageId) override;

    void OnPermanentSet();
    void OnDeciduousSet();
    void OnSave();

    // The interface texts of the caption, the labels, the button and the group boxes.
    void LoadTexts();

    const TeethLocationController& Chart() const { return m_chart; }
    // The tooth box of ToothBoxes()[index].
    QCheckBox* ToothBoxAt(int index) const { return m_toothBoxes[static_cast<std::size_t>(index)]; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The field exchange: the boxes into the chart (true) or the chart into the boxes (false).
    void UpdateData(bool saveAndValidate);
    void ShowPermanentBoxes(bool show);
    void ShowDeciduousBoxes(bool show);
    void ShowChosenSet();
    void FitTopRow();

    TeethLocationController m_chart;
    std::array<QCheckBox*, kToothCount> m_toothBoxes{};
    QCheckBox* m_permanentSet = nullptr;
    QCheckBox* m_deciduousSet = nullptr;
    QLabel* m_permanentLabel = nullptr;
    QLabel* m_deciduousLabel = nullptr;
    QPushButton* m_saveButton = nullptr;
    std::array<QGroupBox*, 4> m_groups{};
};
