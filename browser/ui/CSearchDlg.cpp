/*
 * Builds the Search dialog and passes its work to SearchForm. The dialog has the patient edits and
 * a study level check box that enables the date and study controls. It also has a disabled record
 * count edit, the buttons and a multi-column result list. Search copies the edits and dates into
 * m_input and lets the form run; on success it refills the list from the form's items and shows
 * the record count. A double click asks the form to open that row, and the dialog closes when the
 * form reports success. Cancel closes without any form call.
 */
#include "browser/ui/CSearchDlg.h"

#include "browser/ui/CNewStudyDlg.h"
#include "browser/ui/TemplateControls.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/MessageBoxService.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

using namespace searchdlg;

namespace {

// These controls apply only to a study level search; they are disabled at the start and follow the
// check box.
constexpr int kStudyLevelControls[] = {kDateFrom, kDateTo, kStudyNo, kAccessionNo, kComments};

QDateEdit* MakeDatePicker(QWidget* parent) {
    // Both pickers start at today's date and show it in the locale's short format.
    auto* picker = new QDateEdit(QDate::currentDate(), parent);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    return picker;
}

CalendarDate DateOf(const QDateEdit* picker) {
    const QDate date = picker->date();
    // QDate months run from 1 to 12 and days from 1, and they are copied unchanged.
    return {date.year(), date.month(), date.day()};
}

} // namespace

CSearchDlg::CSearchDlg(FrameServices& frame, QWidget* parent) : QDialog(parent), m_form(frame) {
    setObjectName(QStringLiteral("CSearchDlg"));
    dlgplace::Placer place(this, 431, 276);

    place.Place(new QGroupBox(this), 1175, 7, 5, 340, 46);
    place.Place(new QGroupBox(this), 1176, 7, 54, 340, 84);
    place.Place(new QGroupBox(this), 1178, 354, 5, 70, 133);

    place.Place(new QLabel(this), 1136, 15, 17, 63, 8);
    place.Place(new QLineEdit(this), kLastName, 80, 15, 92, 12);
    place.Place(new QLabel(this), 1144, 15, 33, 63, 8);
    place.Place(new QLineEdit(this), kPatientNo, 80, 31, 92, 12);
    place.Place(new QLabel(this), 1137, 180, 17, 55, 8);
    place.Place(new QLineEdit(this), kFirstName, 237, 15, 100, 12);

    m_studyLevel = place.Place(new QCheckBox(this), kStudyLevel, 15, 64, 200, 10);
    place.Place(new QLabel(this), 1138, 15, 80, 63, 8);
    m_from = place.Place(MakeDatePicker(this), kDateFrom, 80, 78, 92, 13);
    place.Place(new QLabel(this), 1139, 180, 80, 55, 8);
    m_to = place.Place(MakeDatePicker(this), kDateTo, 237, 78, 100, 13);
    place.Place(new QLabel(this), 1141, 15, 99, 63, 8);
    place.Place(new QLineEdit(this), kStudyNo, 80, 97, 92, 12);
    place.Place(new QLabel(this), 1142, 15, 117, 63, 8);
    place.Place(new QLineEdit(this), kAccessionNo, 80, 115, 92, 12);
    place.Place(new QLabel(this), 1140, 180, 99, 55, 8);
    place.Place(new QLineEdit(this), kComments, 237, 97, 100, 12);
    place.Place(new QLabel(this), 1143, 180, 117, 55, 8);
    // The record count edit only displays a value; DoDataExchange(false) fills it.
    place.Place(new QLineEdit(this), kRecordCount, 237, 115, 100, 12)->setEnabled(false);

    auto* search = place.Place(new QPushButton(this), kSearch, 364, 20, 50, 14);
    auto* keyboard = place.Place(new QPushButton(this), kKeyboard, 364, 44, 50, 14);
    auto* cancel = place.Place(new QPushButton(this), kCancel, 364, 68, 50, 14);
    // As the default button, Search is clicked by Enter in any edit.
    search->setDefault(true);

    m_list = place.Place(new QTreeWidget(this), kResultList, 7, 145, 417, 124);
    m_list->setRootIsDecorated(false);
    // Several rows can be selected, but a double click opens only the row it hits.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setUniformRowHeights(true);

    connect(m_studyLevel, &QCheckBox::clicked, this, ui::Guarded([this] { OnStudyLevel(); }));
    connect(search, &QPushButton::clicked, this, ui::Guarded([this] { OnSearch(); }, "Search"));
    connect(keyboard, &QPushButton::clicked, this, ui::Guarded([] { OpenOnScreenKeyboard(); }));
    // Cancel closes the dialog without telling the form.
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    connect(
        m_list, &QTreeWidget::itemDoubleClicked, this,
        ui::Guarded([this](QTreeWidgetItem* item) { OnDblclkResultList(m_list->indexOfTopLevelItem(item)); },
                    "Open the patient"));
    OnInitDialog();
}

bool CSearchDlg::OnInitDialog() {
    LoadTexts();
    // The study level controls start disabled, matching the check box, which starts unchecked.
    for (int id : kStudyLevelControls) {
        if (auto* control = ui::FindControl<QWidget>(this, id))
            control->setEnabled(false);
    }
    dlgplace::ApplyLimits(this, kSearchLimits);
    // In this direction only the record count is written.
    DoDataExchange(false);
    return true;
}

void CSearchDlg::LoadTexts() {
    dlgplace::ApplyTexts(this, kSearchTexts);
    QStringList headers;
    // The column headers and starting widths come from kResultColumns, in the same column order.
    for (const ResultColumn& column : kResultColumns)
        headers << QString::fromStdString(LoadDialogText(column.key));
    m_list->setColumnCount(static_cast<int>(headers.size()));
    m_list->setHeaderLabels(headers);
    for (int i = 0; i < static_cast<int>(std::size(kResultColumns)); ++i)
        m_list->setColumnWidth(i, kResultColumns[i].width);
}

void CSearchDlg::DoDataExchange(bool save) {
    // Loading writes only the record count and never the search fields, so they keep what the user
    // typed.
    if (!save) {
        dlgplace::SetEditText(this, kRecordCount, m_form.RecordCount());
        return;
    }
    m_input.firstName = dlgplace::EditText(this, kFirstName);
    m_input.lastName = dlgplace::EditText(this, kLastName);
    m_input.patientNo = dlgplace::EditText(this, kPatientNo);
    m_input.studyNo = dlgplace::EditText(this, kStudyNo);
    m_input.accessionNo = dlgplace::EditText(this, kAccessionNo);
    m_input.comments = dlgplace::EditText(this, kComments);
    // Both dates are read whether or not the box is checked; the form already knows that state
    // from OnStudyLevel.
    m_input.from = DateOf(m_from);
    m_input.to = DateOf(m_to);
}

void CSearchDlg::OnStudyLevel() {
    const bool studyLevel = m_studyLevel->isChecked();
    m_form.OnStudyLevel(studyLevel);
    for (int id : kStudyLevelControls) {
        if (auto* control = ui::FindControl<QWidget>(this, id))
            control->setEnabled(studyLevel);
    }
}

void CSearchDlg::OnSearch() {
    DoDataExchange(true);
    const std::string message = m_form.OnSearch(m_input);
    // On a message, the list and the count keep the previous search's results.
    if (!message.empty()) {
        ui::ShowMessageBox(message, ui::MsgButtons::Ok);
        return;
    }
    FillResultList();
    DoDataExchange(false);
}

void CSearchDlg::FillResultList() {
    // Repainting is held off while the rows are rebuilt, then switched back on at the end.
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(m_form.Items().size()));
    for (const ResultItem& result : m_form.Items()) {
        QStringList texts;
        for (const std::string& column : result.columns)
            texts << QString::fromStdString(column);
        // Each string in result.columns fills the next column of the row.
        items.push_back(new QTreeWidgetItem(texts));
    }
    m_list->addTopLevelItems(items);
    // The columns keep their widths, but widen where the dialog font cuts a text short.
    for (int i = 0; i < static_cast<int>(std::size(kResultColumns)); ++i) {
        m_list->resizeColumnToContents(i);
        // With a default width of 80, contents needing 120 widen the column to 120, while contents
        // needing 50 leave it at 80.
        m_list->setColumnWidth(i, std::max(kResultColumns[i].width, m_list->columnWidth(i)));
    }
    m_list->setUpdatesEnabled(true);
}

void CSearchDlg::OnDblclkResultList(int item) {
    // QDialog::accept closes the dialog only when the form opened the row; otherwise it stays
    // open.
    if (m_form.OpenItem(item))
        QDialog::accept();
}
