// The Edit Pictures dialog's modes: drawing and measuring over the picture, the zoom view, and the
// two adjustment dialogs with their preview.
#include "editor/ui/CEditPicDlg.h"

#include "editor/AdjustPreview.h"
#include "editor/AdjustValues.h"
#include "editor/EditCommands.h"
#include "editor/ui/CAdjustBrightDlg.h"
#include "editor/ui/CAdjustColorDlg.h"
#include "editor/ui/CPicSView.h"

#include <QAction>
#include <QFrame>
#include <QPainter>

#include <algorithm>

namespace {

QRect AreaRect(const Rect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// What a segment of the overlay covers, its pen's width included.
QRect SegmentBounds(const OverlaySegment& segment) {
    const QRect line =
        QRect(QPoint(segment.from.x, segment.from.y), QPoint(segment.to.x, segment.to.y)).normalized();
    const int margin = kOverlayPenWidth;
    return line.adjusted(-margin, -margin, margin, margin);
}

// A measurement's text with its opaque background.
QRect TextBounds(const QFontMetrics& metrics, const OverlaySegment& segment) {
    const DrawPoint origin = MeasurementTextOrigin(segment);
    const QString text = QString::fromStdString(MeasurementText(segment));
    return QRect(QPoint(origin.x, origin.y), metrics.size(Qt::TextSingleLine, text));
}

} // namespace

void CEditPicDlg::OnZoom() {
    SetModeCommand(kModeZoom);
}

void CEditPicDlg::OnDrawing() {
    SetModeCommand(kModeDrawing);
}

void CEditPicDlg::OnMeasure() {
    SetModeCommand(kModeMeasuring);
}

void CEditPicDlg::SetModeCommand(std::int32_t mode) {
    if (mode == kModeZoom && m_points.m_mode != kModeZoom && m_zoomView) {
        // Every entry into zoom mode starts at step 0 on the working picture as it is now.
        m_lastZoomedChange = m_session.WorkingChanges();
        m_zoomView->SetStep(0);
        m_zoomView->SetPicture(&m_session.Working(), m_lastZoomedChange);
        m_zoomView->UpdateZoom(false);
    }
    ToggleMode(m_points, mode);
    ReleaseZoomOutsideZoomMode();
    // Only the menu items show the mode; the toolbar's buttons have no pressed state.
    const std::pair<int, std::int32_t> items[] = {
        {editcmd::kZoom, kModeZoom}, {editcmd::kDrawing, kModeDrawing}, {editcmd::kMeasure, kModeMeasuring}};
    for (const auto& [command, itemMode] : items) {
        if (QAction* item = MenuAction(command))
            item->setChecked(m_points.m_mode == itemMode);
    }
    UpdatePictureAreaWidgets();
    Repaint();
}

void CEditPicDlg::CreateZoomView() {
    if (m_zoomView)
        return;
    m_zoomView = new CPicSView(m_client);
    m_zoomView->hide();
    LayoutZoomView();
    UpdatePictureAreaWidgets();
}

void CEditPicDlg::ReleaseZoomOutsideZoomMode() {
    if (m_zoomView && m_points.m_mode != kModeZoom)
        m_zoomView->ReleasePicture();
}

void CEditPicDlg::LayoutZoomView() {
    if (!m_zoomView)
        return;
    m_zoomView->setGeometry(AreaRect(m_picRect));
    m_zoomView->SetViewSize(m_picRect.Width(), m_picRect.Height());
    if (m_points.m_mode == kModeZoom) {
        m_zoomView->SetStep(0);
        m_zoomView->UpdateZoom(false);
    }
}

void CEditPicDlg::SyncZoomView() {
    if (!m_zoomView || m_points.m_mode != kModeZoom)
        return;
    if (m_lastZoomedChange == m_session.WorkingChanges())
        return;
    // An edit, an undo or a redo in zoom mode: the rectangle follows the picture's new proportions.
    m_lastZoomedChange = m_session.WorkingChanges();
    m_zoomView->SetPicture(&m_session.Working(), m_lastZoomedChange);
    m_zoomView->UpdateZoom(true);
}

bool CEditPicDlg::ZoomViewShown() const {
    // A preview of an adjustment shows in the picture area in every mode.
    const bool previewing = m_preview && !m_preview->IsEmpty();
    return m_zoomView && m_points.m_mode == kModeZoom && !previewing;
}

void CEditPicDlg::UpdatePictureAreaWidgets() {
    const bool zoom = ZoomViewShown();
    if (m_zoomView)
        m_zoomView->setVisible(zoom);
    if (m_pictureStatic)
        m_pictureStatic->setVisible(!zoom);
}

void CEditPicDlg::OnMouseMove(int x, int y, bool onlyLeftButton) {
    if (m_points.m_mode != kModeDrawing && m_points.m_mode != kModeMeasuring)
        return;
    if (const std::optional<OverlaySegment> piece =
            OverlayMouseMove(m_points, m_picRect, x, y, onlyLeftButton))
        UpdateOverlay(*piece, false);
}

void CEditPicDlg::OnLButtonUp(int x, int y) {
    if (const std::optional<OverlaySegment> measured = OverlayLButtonUp(m_points, m_picRect, x, y))
        UpdateOverlay(*measured, true);
}

void CEditPicDlg::UpdateOverlay(const OverlaySegment& segment, bool measured) {
    // The new piece shows at once: only its rectangle is painted again.
    QRect dirty = SegmentBounds(segment);
    if (measured)
        dirty |= TextBounds(m_client->fontMetrics(), segment).adjusted(-1, -1, 1, 1);
    m_client->update(dirty);
}

void CEditPicDlg::PaintOverlay(QPainter& painter) {
    const bool measuring = m_points.m_mode == kModeMeasuring;
    if (m_points.m_mode != kModeDrawing && !measuring)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QPen red(QColor(kOverlayRed, 0, 0), kOverlayPenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QFontMetrics metrics = m_client->fontMetrics();
    for (const OverlaySegment& segment : OverlaySegments(m_points)) {
        painter.setPen(red);
        painter.drawLine(segment.from.x, segment.from.y, segment.to.x, segment.to.y);
        if (!measuring)
            continue;
        // The length in black on an opaque white background, at the segment's midpoint.
        const QRect box = TextBounds(metrics, segment);
        painter.fillRect(box, Qt::white);
        painter.setPen(Qt::black);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         QString::fromStdString(MeasurementText(segment)));
    }
    painter.restore();
}

int CEditPicDlg::RunAdjustDialog(AdjustDialog& dialog) {
    dialog.m_editor = this;
    // The display copy when there is one (built now if needed), so previews are computed on a
    // picture no larger than the picture area.
    const CDib& display = m_session.Display(m_picRect);
    if (!WritePreviewSource(display.IsEmpty() ? m_session.Working() : display, kPreviewSourceFile))
        dialog.NoPreviewSource();
    SetPreview(&dialog.m_previewPic);
    const int result = dialog.exec();
    SetPreview(nullptr);
    UpdatePictureAreaWidgets();
    return result;
}

void CEditPicDlg::RecordActions(std::span<const PicAction> actions) {
    for (const PicAction& action : actions) {
        const std::uint64_t before = m_session.WorkingChanges();
        DoAction(action);
        // A refused action (the history's limits) was reported once; the ones after it would be too.
        if (m_session.WorkingChanges() == before)
            return;
    }
}

void CEditPicDlg::OnColors() {
    CAdjustColorDlg dialog(this);
    if (RunAdjustDialog(dialog) == QDialog::Accepted) {
        if (const std::optional<PicAction> action =
                adjust::ColorAction(dialog.m_red, dialog.m_green, dialog.m_blue))
            RecordActions(std::span(&*action, 1));
    }
    Repaint(); // the working picture again, or the edited one
}

void CEditPicDlg::OnBrightContrast() {
    CAdjustBrightDlg dialog(this);
    if (RunAdjustDialog(dialog) == QDialog::Accepted)
        RecordActions(adjust::BrightContrastActions(dialog.m_brightness, dialog.m_contrast));
    Repaint();
}
