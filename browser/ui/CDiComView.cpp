/*
 * Qt widget for the picture view. It forwards commands, mouse clicks and acquisition timer ticks
 * to a PictureViewController, and paints that controller's ViewCells. Layout is lazy: the paint
 * and mouse handlers call EnsureLayout, which lays the cells out again only when the widget size
 * differs from the last layout. UpdateDisplays then rebinds m_displays only when the layout
 * generation has changed. The widget also owns the right-button menu of image sources and the
 * acquisition timer.
 */
#include "browser/ui/CDiComView.h"

#include "platform/ui/ControlId.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/MessageBoxService.h"
#include "records/PatientContext.h"
#include "services/ImageSource.h"
#include "settings/Settings.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

namespace {

// The four items of the context menu: command, resource text, interface-text key.
struct SourceItem {
    int command;
    const char* resourceText;
    const char* key;
};
// Order matters: entry i pairs with handlers[i] in the constructor and with m_sourceActions[i] in
// LoadMenuTexts.
constexpr SourceItem kSourceItems[] = {
    {cmd::kSourceXray, "X-ray", "X_LINE"},
    {cmd::kSourceCamera, "Video", "X_VIDEO"},
    {cmd::kSourceImport, "Import", "X_IMPORT"},
    {cmd::kSourceScanner, "Scanner", "X_SCAN"},
};

constexpr int kFrameWidth = 3;
const QColor kSlotGrey(192, 192, 192);
const QColor kFrameBlue(0, 0, 255);

QRect ToQRect(const Rect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

} // namespace

CDiComView::CDiComView(FrameServices& frame, PictureActions& actions, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CDiComView"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent); // the paint covers the whole client area
    PictureViewSurface& surface = *this;
    // The controller gets this widget as its surface, together with the global current-patient
    // context.
    m_controller = std::make_unique<PictureViewController>(frame, actions, surface, g_curPatient);

    m_contextMenu = new QMenu(QStringLiteral("Property"), this);
    ui::SetControlId(m_contextMenu, kContextMenuResource);
    void (CDiComView::*const handlers[])() = {&CDiComView::OnSourceXray, &CDiComView::OnSourceCamera,
                                              &CDiComView::OnSourceImport, &CDiComView::OnSourceScanner};
    for (std::size_t i = 0; i < m_sourceActions.size(); ++i) {
        QAction* action = m_contextMenu->addAction(QString::fromLatin1(kSourceItems[i].resourceText));
        // Each action carries its command as a control id, which OnRButtonUp reads back to set the
        // check and enabled state.
        ui::SetControlId(action, kSourceItems[i].command);
        action->setCheckable(true);
        const auto handler = handlers[i];
        connect(action, &QAction::triggered, this,
                ui::Guarded([this, handler] { (this->*handler)(); }, "Image source"));
        m_sourceActions[i] = action;
    }
    // Replaces the resource texts just set with the texts of the configured language.
    LoadMenuTexts();

    // The timer is only configured here; it runs between StartAcquisitionTimer and
    // StopAcquisitionTimer.
    m_acquisitionTimer.setInterval(kXrayTimerPeriodMs);
    connect(&m_acquisitionTimer, &QTimer::timeout, this, ui::Guarded([this] { OnTimer(); }, "X-ray"));
}

CDiComView::~CDiComView() {
    // The timer is stopped before the controller is reset, so no later tick calls OnTimer on a
    // missing controller.
    m_acquisitionTimer.stop();
    m_controller.reset(); // ends an acquisition and closes the sensor
}

void CDiComView::LoadMenuTexts() {
    // The language is read on each call, so calling again after a language change retitles every
    // item.
    const std::string language = ReadIniString("Language");
    for (std::size_t i = 0; i < m_sourceActions.size(); ++i)
        m_sourceActions[i]->setText(QString::fromStdString(LoadUiText(language, kSourceItems[i].key)));
}

// --- PictureViewService ---

void CDiComView::OnInitialUpdate() {
    m_controller->OnInitialUpdate();
}

void CDiComView::LoadSeries(CPatientContext* context) {
    m_controller->LoadSeries(context);
}

void CDiComView::ReloadPatient() {
    m_controller->ReloadPatient();
}

std::int32_t CDiComView::LoadedCount() const {
    return m_controller->Cells().LoadedCount();
}

std::int32_t CDiComView::SlotCount() const {
    return m_controller->Cells().SlotCount();
}

std::uint32_t CDiComView::Selection() const {
    return m_controller->Cells().Selection();
}

void CDiComView::SetSelection(std::uint32_t mask) {
    m_controller->SetSelection(mask);
}

int CDiComView::CountSelectedCells() const {
    return m_controller->Cells().CountSelectedCells();
}

std::span<const ImageCell> CDiComView::Cells() const {
    return m_controller->Cells().Cells();
}

bool CDiComView::IsAcquiring() const {
    return m_controller->IsAcquiring();
}

bool CDiComView::StopAcquisition() {
    return m_controller->StopAcquisition();
}

void CDiComView::CloseXraySensor() {
    m_controller->CloseXraySensor();
}

// --- Commands ---

void CDiComView::OnDeleteImages() {
    m_controller->OnDeleteImages();
}

void CDiComView::OnSourceXray() {
    m_controller->OnSourceXray();
}

void CDiComView::OnSourceCamera() {
    m_controller->OnSourceCamera();
}

void CDiComView::OnSourceImport() {
    m_controller->OnSourceImport();
}

void CDiComView::OnSourceScanner() {
    m_controller->OnSourceScanner();
}

void CDiComView::CheckSourceMenu() {
    m_controller->CheckSourceMenu();
}

// --- Layout and painting ---

Rect CDiComView::ClientRect() const {
    return Rect{0, 0, width(), height()};
}

void CDiComView::EnsureLayout() {
    // A burst of resizes costs one layout: the slots are laid out when they are next needed.
    if (m_controller->Cells().LaidOutFor() != ClientRect())
        m_controller->LayoutCells();
}

void CDiComView::UpdateDisplays() {
    const ViewCells& cells = m_controller->Cells();
    // Equal generations mean the bound pointers still name the current display copies.
    if (cells.LayoutGeneration() == m_displaysOfLayout)
        return;
    // Every layout makes new display copies in the same cells.
    for (std::size_t i = 0; i < m_displays.size(); ++i)
        m_displays[i].SetPicture(&cells.Cells()[i].display);
    m_displaysOfLayout = cells.LayoutGeneration();
}

void CDiComView::paintEvent(QPaintEvent*) {
    EnsureLayout();
    UpdateDisplays();
    const ViewCells& cells = m_controller->Cells();
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    // The rectangle is shrunk by one so that the 1-pixel black outline lies inside the widget.
    // Because WA_OpaquePaintEvent is set, this white fill is what covers the background.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(15);
    font.setItalic(true);
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    QPen framePen(kFrameBlue, kFrameWidth);
    framePen.setJoinStyle(Qt::MiterJoin);

    for (int i = 0; i < cells.SlotCount(); ++i) {
        const Rect slot = cells.CellRect(i);
        // The number stands under its slot, black on white.
        painter.setPen(Qt::black);
        // The text box starts 5 pixels left of the slot's centre, at its bottom edge. "%2d" pads
        // one-digit numbers, so slot 0 shows " 1" and slot 11 shows "12".
        painter.drawText(QRect((slot.left + slot.right) / 2 - 5, slot.bottom, 100, 100),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, QString::asprintf("%2d", i + 1));
        // Grey fills the whole slot, and the picture drawn next covers only its fitted part,
        // leaving grey bars around it.
        painter.fillRect(ToQRect(slot), kSlotGrey);
        if (cells.Cells()[std::size_t(i)].display.IsEmpty())
            continue;
        m_displays[std::size_t(i)].Display(painter, cells.DisplayRect(i));
        // Only slots with a display copy get a selection frame, even when the bit of an empty slot
        // is set.
        if (cells.IsSelected(i)) {
            painter.setPen(framePen);
            painter.setBrush(Qt::NoBrush);
            // The polyline runs along slot.right and slot.bottom and closes at the starting
            // corner; mitre joins keep the corners square.
            painter.drawPolyline(QPolygon({QPoint(slot.left, slot.top), QPoint(slot.right, slot.top),
                                           QPoint(slot.right, slot.bottom), QPoint(slot.left, slot.bottom),
                                           QPoint(slot.left, slot.top)}));
        }
    }
    // The first empty slot while an X-ray acquisition waits for an exposure.
    if (const auto& blink = m_controller->Blink(); blink && blink->slot < cells.SlotCount())
        painter.fillRect(ToQRect(cells.CellRect(blink->slot)), QColor(QRgb(blink->rgb)));
}

void CDiComView::RepaintAll() {
    update();
}

void CDiComView::RepaintCellFrame(Rect slot) {
    // The 3-pixel pen stands across the outline: one pixel outside, one on it, one inside.
    update(ToQRect(slot).adjusted(-kFrameWidth, -kFrameWidth, kFrameWidth + 1, kFrameWidth + 1));
}

void CDiComView::OnTimer() {
    m_controller->OnTimer();
}

void CDiComView::RepaintSlot(Rect slot) {
    update(ToQRect(slot));
}

// --- Mouse ---

void CDiComView::mousePressEvent(QMouseEvent* event) {
    // Other buttons go only to the base class; the right button is handled on release.
    if (event->button() == Qt::LeftButton)
        m_controller->OnLButtonDown();
    QWidget::mousePressEvent(event);
}

void CDiComView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        // The cell rectangles may lag behind a resize that has not been painted yet, so laying out
        // first makes the hit test use the current size.
        EnsureLayout();
        const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
        ui::RunGuarded("Selection", [&] { m_controller->OnLButtonUp(ctrl, at.x(), at.y()); });
    } else if (event->button() == Qt::RightButton) {
        // Global coordinates are passed because popup places the menu on the screen.
        OnRButtonUp(event->globalPosition().toPoint());
    }
    QWidget::mouseReleaseEvent(event);
}

void CDiComView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Only the left double click is handled here, and it does not reach the base class.
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    EnsureLayout();
    const QPoint at = event->position().toPoint();
    ui::RunGuarded("Double click", [&] { m_controller->OnLButtonDblClk(at.x(), at.y()); });
}

void CDiComView::contextMenuEvent(QContextMenuEvent* event) {
    // The menu comes on the right button's release.
    event->accept();
}

void CDiComView::OnRButtonUp(const QPoint& globalPosition) {
    const int checked = m_controller->CheckedSourceCommand();
    const bool enabled = m_controller->SourceItemsEnabled();
    // Each item is checked when its command is the controller's current one. The Scanner item is
    // never enabled; the others follow SourceItemsEnabled.
    for (QAction* action : m_sourceActions) {
        const int command = ui::ControlIdOf(action);
        action->setChecked(command == checked);
        action->setEnabled(command != cmd::kSourceScanner && enabled);
    }
    m_contextMenu->popup(globalPosition);
}

// --- Boxes and the timer ---

bool CDiComView::AskYesNo(const std::string& text) {
    return ui::ShowMessageBox(text, ui::MsgButtons::YesNo) == ui::MsgResult::Yes;
}

void CDiComView::ShowMessage(const std::string& text) {
    ui::ShowMessageBox(text, ui::MsgButtons::Ok);
}

void CDiComView::StartAcquisitionTimer() {
    // Ticks every kXrayTimerPeriodMs into OnTimer until stopped.
    m_acquisitionTimer.start();
}

void CDiComView::StopAcquisitionTimer() {
    m_acquisitionTimer.stop();
}
