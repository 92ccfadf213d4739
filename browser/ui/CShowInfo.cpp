#include "browser/ui/CShowInfo.h"

#include "browser/DialogTexts.h"
#include "browser/ui/PatientTreeItemModel.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/TemplatePlacer.h"
#include "platform/ui/Utf8EditLimit.h"
#include "records/FieldText.h"
#include "records/PatientContext.h"
#include "records/SearchResultList.h"
#include "resources/Resources.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTreeView>

namespace {

// Form 101 is 160 x 324 dialog units; the frame gives the pane 245 pixels, which the form fills at
// the template's average character width of 6 pixels (240 pixels).
constexpr int kFormWidthUnits = 160;
constexpr int kFormHeightUnits = 324;
constexpr int kFormWidthPixels = 240;

struct LabelSpec {
    int id;
    const char* resourceText;
    int x, y, w, h;
};

// clang-format off
constexpr LabelSpec kLabels[] = {
    {1136, "LastName",    9, 166, 63, 12},
    {1137, "FirstName",   9, 181, 63, 12},
    {1144, "PatientID",   9, 196, 63, 12},
    {1149, "StudyDate",   9, 211, 63, 12},
    {1150, "Description", 9, 226, 63, 12},
    {1151, "Comments",    9, 240, 63, 12},
    {1154, "ImageDate",   9, 256, 63, 12},
    {1152, "ImageType",   9, 271, 63, 12},
    {1153, "Comments",    9, 286, 63, 12},
};

// The group box's title and the labels' texts.
constexpr ControlTextKey kTextKeys[] = {
    {CShowInfo::kInfoGroupId, "SH_INFO"},
    {1136, "SH_LASTNAME"}, {1137, "SH_FIRSTNAME"}, {1144, "SH_PATIENTID"}, {1149, "SH_CHECKDATE"},
    {1150, "SH_DESCR"}, {1151, "SH_COMMENT"}, {1154, "SH_GETDATE"}, {1152, "SH_IMAGETYPE"},
    {1153, "SH_IMAGECOMM"},
};

struct FieldSpec {
    int id;
    int x, y, w, h;
    int limit; // bytes
};

constexpr FieldSpec kFields[] = {
    {CShowInfo::kLastNameId,       77, 164, 66, 13, 64},
    {CShowInfo::kFirstNameId,      77, 179, 66, 13, 64},
    {CShowInfo::kPatientNoId,      77, 194, 66, 13, 16},
    {CShowInfo::kStudyDateId,      77, 209, 66, 13, 10},
    {CShowInfo::kDescriptionId,    77, 224, 66, 13, 64},
    {CShowInfo::kStudyCommentsId,  77, 239, 66, 13, 200},
    {CShowInfo::kImageDateId,      77, 254, 66, 13, 10},
    {CShowInfo::kImageTypeId,      77, 269, 66, 13, 64},
    {CShowInfo::kImageCommentsId,  77, 285, 66, 13, 200},
};
// clang-format on

QString Text(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The template's face at 9 points. A substitute face wider than the template's is made smaller
// until the form fits the pane, so that no field is cut off.
QFont FormFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(9.0);
    while (font.pointSizeF() > 6.0 &&
           ui::DluToPixelsX(kFormWidthUnits, ui::BaseUnitsOf(font)) > kFormWidthPixels)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    return font;
}

} // namespace

CShowInfo::CShowInfo(FrameServices& frame, CSearchResultList& results, CPatientContext& patient,
                     PatientTree::RequestFn request, QWidget* parent)
    : QWidget(parent), m_model(frame, results, patient, std::move(request)),
      m_items(std::make_unique<PatientTreeItemModel>(m_model, QIcon(IconResource(kTreeIconId)))) {
    setObjectName(QStringLiteral("CShowInfo"));
    CreateForm();
}

CShowInfo::CShowInfo(FrameServices& frame, QWidget* parent)
    : CShowInfo(frame, g_searchResults, g_curPatient, {}, parent) {}

CShowInfo::~CShowInfo() = default;

void CShowInfo::CreateForm() {
    // A form view: the form keeps its size and scrolls when the pane is smaller.
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(false);
    m_form = new QWidget;
    ui::SetControlId(m_form, kFormId);
    const QFont font = FormFont();
    m_form->setFont(font);
    const ui::TemplatePlacer placer(font);
    m_form->setFixedSize(placer.Pixels(kFormWidthUnits, kFormHeightUnits));

    m_tree = placer.Place(new QTreeView(m_form), kTreeId, 5, 10, 145, 138);
    m_tree->setModel(m_items.get());
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setExpandsOnDoubleClick(true);
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Long names widen the column and the tree scrolls sideways; only the rows in view are measured.
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setResizeContentsPrecision(0);
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { OnSelchangedTree(current); });
    // Only a double click on a node counts; one off every node does nothing.
    connect(m_tree, &QTreeView::doubleClicked, this,
            ui::Guarded([this](const QModelIndex& node) { OnDblclkTree(node); }, "Opening the patient"));

    auto* group =
        placer.Place(new QGroupBox(QStringLiteral("Information"), m_form), kInfoGroupId, 5, 153, 145, 150);
    // The frame runs through the middle of the title, as the template's group box draws it, so the
    // rows below keep clear of it.
    group->setStyleSheet(
        QStringLiteral("QGroupBox { border: 1px solid palette(mid); margin-top: %1px; }"
                       "QGroupBox::title { subcontrol-origin: margin; left: %2px; padding: 0 2px; }")
            .arg(QFontMetrics(font).height() / 2)
            .arg(ui::DluToPixelsX(3, placer.Base())));

    for (const LabelSpec& spec : kLabels) {
        placer.Place(new QLabel(QString::fromLatin1(spec.resourceText), m_form), spec.id, spec.x, spec.y,
                     spec.w, spec.h);
    }
    for (const FieldSpec& spec : kFields) {
        auto* edit = placer.Place(new QLineEdit(m_form), spec.id, spec.x, spec.y, spec.w, spec.h);
        edit->setReadOnly(true);
        // Read-only fields in the colour of the form, as the platform draws them.
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        edit->setPalette(palette);
    }

    m_scroll->setWidget(m_form);
    m_scroll->setGeometry(rect());
    // The frame's next-pane key gives the focus to the tree.
    setFocusProxy(m_tree);
}

void CShowInfo::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_scroll->setGeometry(rect());
}

void CShowInfo::OnInitialUpdate() {
    LoadTexts();
    for (const FieldSpec& spec : kFields) {
        if (auto* edit = ui::FindControl<QLineEdit>(m_form, spec.id)) {
            ui::SetUtf8ByteLimit(edit, spec.limit);
            edit->setReadOnly(true);
        }
    }
    LoadTodaysPatients();
}

void CShowInfo::LoadTexts() {
    for (const auto& [id, text] : LoadControlTexts(kTextKeys)) {
        if (auto* group = ui::FindControl<QGroupBox>(m_form, id))
            group->setTitle(Text(text));
        else if (auto* label = ui::FindControl<QLabel>(m_form, id))
            label->setText(Text(text));
    }
}

void CShowInfo::LoadTodaysPatients() {
    m_model.LoadTodaysPatients();
}

void CShowInfo::BuildPatientTree(std::int32_t studyId) {
    if (const auto selected = m_model.Build(studyId))
        SelectStudy(selected->patient, selected->study);
}

void CShowInfo::SelectStudy(int patient, int study) {
    m_tree->expand(m_items->PatientIndex(patient));
    m_tree->setCurrentIndex(m_items->StudyIndex(patient, study));
}

void CShowInfo::OnSelchangedTree(const QModelIndex& current) {
    // Selecting a patient node opens it.
    if (current.isValid())
        m_tree->expand(current);
}

void CShowInfo::OnDblclkTree(const QModelIndex& node) {
    if (!node.isValid())
        return;
    switch (m_model.OnDoubleClick(node.data(PatientTreeItemModel::kRowRole).toInt())) {
    case PatientTree::DoubleClick::SameStudy:
    case PatientTree::DoubleClick::OtherStudy:
    case PatientTree::DoubleClick::OtherPatient:
        ShowPatientInfo(m_model.CurRow());
        ShowImageInfo(nullptr);
        break;
    case PatientTree::DoubleClick::LoadFailed:
        // The press has moved the caret to the node that could not be opened; it goes back to
        // the study that stays current.
        if (const auto current = m_model.NodeOfCurrentStudy())
            SelectStudy(current->patient, current->study);
        else
            m_tree->selectionModel()->clear();
        break;
    case PatientTree::DoubleClick::Nothing:
        break;
    }
}

void CShowInfo::ShowInserted(const PatientTree::Insertion& insertion) {
    SelectStudy(insertion.patient, 0);
    ShowPatientInfo(m_model.CurRow());
    ShowImageInfo(nullptr);
}

void CShowInfo::InsertNewPatientNode(std::int32_t row) {
    if (const auto insertion = m_model.InsertNewPatientNode(row))
        ShowInserted(*insertion);
}

void CShowInfo::InsertNewStudyNode(std::int32_t row) {
    if (const auto insertion = m_model.InsertNewStudyNode(row))
        ShowInserted(*insertion);
}

void CShowInfo::SetField(int id, const std::string& text) {
    if (auto* edit = ui::FindControl<QLineEdit>(m_form, id)) {
        edit->setText(Text(text));
        edit->setCursorPosition(0); // a long text shows its start
    }
}

void CShowInfo::ShowPatientInfo(const SearchRow* row) {
    if (!row) {
        for (const int id :
             {kLastNameId, kFirstNameId, kPatientNoId, kStudyDateId, kDescriptionId, kStudyCommentsId})
            SetField(id, {});
        return;
    }
    SetField(kFirstNameId, FieldToString(row->FirstName));
    SetField(kLastNameId, FieldToString(row->LastName));
    SetField(kPatientNoId, FieldToString(row->PatientNo));
    SetField(kStudyDateId, DayText(row->StudyDate));
    SetField(kDescriptionId, FieldToString(row->SDescription));
    SetField(kStudyCommentsId, FieldToString(row->SComments));
}

void CShowInfo::ShowImageInfo(const ImageRecord* record) {
    if (!record) {
        for (const int id : {kImageTypeId, kImageCommentsId, kImageDateId})
            SetField(id, {});
        return;
    }
    SetField(kImageDateId, DayText(record->ImageDate));
    SetField(kImageTypeId, FieldToString(record->ImageType));
    SetField(kImageCommentsId, FieldToString(record->IComments));
}
