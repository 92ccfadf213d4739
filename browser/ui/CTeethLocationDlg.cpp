/*
 * Builds the Teeth Location tool window and keeps its check boxes in step with the
 * TeethLocationController m_chart, which holds the marks and the set shown. The constructor places
 * the quadrant group boxes first, then the two set switches, their labels, Save and one box per
 * entry of ToothBoxes(), all in dialog units. UpdateData copies the boxes into the chart (true) or
 * the chart into the boxes and switches (false). Each handler first saves the boxes into the
 * chart, lets the chart act, then copies the chart back and shows the chosen set. LoadTexts sets
 * the texts in the configured language, and FitTopRow then makes room for them.
 */
#include "browser/ui/CTeethLocationDlg.h"

#include "browser/ui/TemplateControls.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/DialogUnits.h"
#include "services/CommandIds.h"
#include "settings/Settings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

// Converts a loaded interface text, read as UTF-8, to a QString.
QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// One quadrant's group box: its control id, its text key and its place in dialog units.
struct GroupSpec {
    int id;
    const char* key;
    int x, y, w, h; // dialog units
};
// The entries are indexed in step with m_groups by both the constructor and LoadTexts, so this
// array must keep one entry per group box, in the same order.
constexpr GroupSpec kGroups[] = {
    {kIdGroupUpperLeft, "TOOLDLG_LEFTTOP", 2, 18, 84, 24},
    {kIdGroupUpperRight, "TOOLDLG_RIGHTTOP", 89, 18, 84, 24},
    {kIdGroupLowerLeft, "TOOLDLG_LEFTBTM", 2, 44, 84, 24},
    {kIdGroupLowerRight, "TOOLDLG_RIGHTBTM", 89, 44, 84, 24},
};

} // namespace

CTeethLocationDlg::CTeethLocationDlg(QWidget* parent, TeethLocationController::RequestRunner runRequest,
                                     CPatientContext& context)
    : QDialog(parent), m_chart(std::move(runRequest), context) {
    ui::SetControlId(this, cmd::kTeethLocationDialog);
    setObjectName(QStringLiteral("CTeethLocationDlg"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    // The 176 here is also the smallest width FitTopRow lets the window take.
    dlgplace::Placer placer(this, 176, 75);

    // The group boxes first, so that the boxes they frame lie above them.
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        m_groups[i] = new QGroupBox(this);
        placer.Place(m_groups[i], kGroups[i].id, kGroups[i].x, kGroups[i].y, kGroups[i].w, kGroups[i].h);
    }
    m_permanentSet = new QCheckBox(this);
    placer.Place(m_permanentSet, kIdPermanentSet, 5, 4, 10, 10);
    m_permanentLabel = new QLabel(this);
    placer.Place(m_permanentLabel, kIdPermanentLabel, 16, 5, 50, 9);
    m_deciduousSet = new QCheckBox(this);
    placer.Place(m_deciduousSet, kIdDeciduousSet, 68, 4, 10, 10);
    m_deciduousLabel = new QLabel(this);
    placer.Place(m_deciduousLabel, kIdDeciduousLabel, 79, 5, 46, 9);
    m_saveButton = new QPushButton(this);
    placer.Place(m_saveButton, kIdSaveTeeth, 127, 3, 45, 14);
    // Enter does not press Save when the button has the focus, so saving takes an explicit click.
    m_saveButton->setAutoDefault(false);

    // Box i stands for ToothBoxes()[i] and for tooth index i in the chart, which UpdateData and
    // the Show*Boxes loops rely on. The permanent teeth come first, then the deciduous ones.
    for (int i = 0; i < kToothCount; ++i) {
        const ToothBox& spec = ToothBoxes()[static_cast<std::size_t>(i)];
        auto* box = new QCheckBox(this);
        placer.Place(box, spec.controlId, spec.x, spec.y, kToothBoxWidth, kToothBoxHeight);
        box->setToolTip(QString::number(spec.code));
        m_toothBoxes[static_cast<std::size_t>(i)] = box;
    }

    // clicked is used rather than toggled, because UpdateData(false) calls setChecked and would
    // otherwise run the handlers again.
    connect(m_permanentSet, &QCheckBox::clicked, this, [this] { OnPermanentSet(); });
    connect(m_deciduousSet, &QCheckBox::clicked, this, [this] { OnDeciduousSet(); });
    connect(m_saveButton, &QPushButton::clicked, this, [this] { OnSave(); });

    // The texts come first because FitTopRow sizes the top row and the window from them;
    // ShowImageTeeth then fills the boxes from the chart.
    LoadTexts();
    ShowImageTeeth();
}

CTeethLocationDlg::~CTeethLocationDlg() = default;

void CTeethLocationDlg::LoadTexts() {
    // The language is read once and used for every key below.
    const std::string language = ReadIniString("Language");
    setWindowTitle(Text(LoadUiText(language, "TOOLDLG_WINTEXT")));
    m_permanentLabel->setText(Text(LoadUiText(language, "TOOLDLG_HENGYA")));
    m_deciduousLabel->setText(Text(LoadUiText(language, "TOOLDLG_RUYA")));
    m_saveButton->setText(Text(LoadUiText(language, "TOOLDLG_BUTTON")));
    for (std::size_t i = 0; i < m_groups.size(); ++i)
        m_groups[i]->setTitle(Text(LoadUiText(language, kGroups[i].key)));
    // This runs after every text change, because the label and button widths depend on the texts.
    FitTopRow();
}

// Example, at 1.5 pixels per unit: the permanent label's text needs 90 pixels against its template
// 75, so its right edge moves 15 pixels out. The deciduous switch then sits at that edge plus the
// 2-unit gap whenever this is beyond its template 102 pixels, and Save and the window width follow
// in the same way.
void CTeethLocationDlg::FitTopRow() {
    // Each label is at least as wide as its text, so no text is cut off; the second switch, Save and
    // the window's width move out as far as that needs, never in from their template places.
    const ui::DialogBaseUnits base = ui::BaseUnitsOf(font());
    const int gap = ui::DluToPixelsX(2, base);
    // Returns the label's new right edge. The width never drops below the template width.
    auto widen = [](QLabel* label, int minimumWidth) {
        label->resize(std::max(minimumWidth, label->sizeHint().width()), label->height());
        return label->x() + label->width();
    };
    int right = widen(m_permanentLabel, ui::DluToPixelsX(50, base));
    m_deciduousSet->move(std::max(ui::DluToPixelsX(68, base), right + gap), m_deciduousSet->y());
    // The label keeps its 11-unit offset from its switch.
    m_deciduousLabel->move(m_deciduousSet->x() + ui::DluToPixelsX(11, base), m_deciduousLabel->y());
    right = widen(m_deciduousLabel, ui::DluToPixelsX(46, base));
    m_saveButton->resize(std::max(m_saveButton->width(), m_saveButton->sizeHint().width()),
                         m_saveButton->height());
    m_saveButton->move(std::max(ui::DluToPixelsX(127, base), right + gap), m_saveButton->y());
    // The width is at least the template's 176 units, and wide enough for Save plus one gap on its
    // right.
    const int width = std::max(ui::DluToPixelsX(176, base), m_saveButton->x() + m_saveButton->width() + gap);
    // The height stays as placed, and the user cannot resize the window.
    setFixedSize(width, height());
}

// This only hands the record over; the boxes change only when ShowImageTeeth is called.
void CTeethLocationDlg::SetImageRecord(const ImageRecord& record) {
    m_chart.SetImageRecord(record);
}

void CTeethLocationDlg::ShowImageTeeth() {
    // The chart's marks are copied into the boxes and switches before the visibility is chosen
    // from the chart's set.
    m_chart.ShowImageTeeth();
    UpdateData(false);
    ShowChosenSet();
}

// The chart is forgotten only when it holds the deleted picture; deleting any other picture leaves
// it untouched.
void CTeethLocationDlg::OnImageDeleted(std::int32_t imageId) {
    if (m_chart.HoldsImage(imageId))
        ForgetImage();
}

// Saving reads only the tooth boxes; the set switches are written here but never read, since the
// chart's shown set changes only through the handlers.
void CTeethLocationDlg::UpdateData(bool saveAndValidate) {
    for (int i = 0; i < kToothCount; ++i) {
        QCheckBox* box = m_toothBoxes[static_cast<std::size_t>(i)];
        if (saveAndValidate)
            m_chart.SetChecked(i, box->isChecked());
        else
            box->setChecked(m_chart.IsChecked(i));
    }
    if (!saveAndValidate) {
        // Each switch shows whether the chart's shown set is its own, so the clicked switch's
        // state is replaced by the chart's decision.
        m_permanentSet->setChecked(m_chart.ShownSet() == ToothSet::Permanent);
        m_deciduousSet->setChecked(m_chart.ShownSet() == ToothSet::Deciduous);
    }
}

void CTeethLocationDlg::ShowPermanentBoxes(bool show) {
    // The first kPermanentToothCount boxes are the permanent teeth.
    for (int i = 0; i < kPermanentToothCount; ++i)
        m_toothBoxes[static_cast<std::size_t>(i)]->setVisible(show);
}

void CTeethLocationDlg::ShowDeciduousBoxes(bool show) {
    // The deciduous boxes fill the rest of the array.
    for (int i = kPermanentToothCount; i < kToothCount; ++i)
        m_toothBoxes[static_cast<std::size_t>(i)]->setVisible(show);
}

void CTeethLocationDlg::ShowChosenSet() {
    const bool deciduous = m_chart.ShownSet() == ToothSet::Deciduous;
    // Hide first, then show: the two sets share places on the chart.
    ShowPermanentBoxes(false);
    ShowDeciduousBoxes(false);
    ShowPermanentBoxes(!deciduous);
    ShowDeciduousBoxes(deciduous);
}

void CTeethLocationDlg::OnPermanentSet() {
    // The visible marks are saved first so that switching sets does not lose them. The reload then
    // shows the chart's result for the new set.
    UpdateData(true);
    m_chart.OnPermanentSet();
    UpdateData(false);
    ShowChosenSet();
}

void CTeethLocationDlg::OnDeciduousSet() {
    UpdateData(true);
    m_chart.OnDeciduousSet();
    UpdateData(false);
    ShowChosenSet();
}

void CTeethLocationDlg::OnSave() {
    // Without this step Save would store the marks as they were at the last exchange, not the
    // visible checks.
    UpdateData(true);
    // A failed request has said why (the database layer reports it); the marks stay unsaved.
    m_chart.OnSave();
}

void CTeethLocationDlg::closeEvent(QCloseEvent* event) {
    // Hidden, not destroyed: the record and the checks stay until the next caller overwrites them.
    hide();
    // Ignoring the event keeps the dialog alive after hide().
    event->ignore();
}
