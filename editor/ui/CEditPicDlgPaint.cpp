// The Edit Pictures dialog's painting, layout and printing.
#include "editor/ui/CEditPicDlg.h"

#include "editor/EditPicLayout.h"
#include "platform/geometry/RatioFit.h"
#include "platform/ui/PrintService.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPainter>
#include <QScreen>
#include <QToolBar>

namespace {

using namespace editlayout;

QColor ColorOf(Rgb rgb) {
    return QColor(rgb.red, rgb.green, rgb.blue);
}

QRect ToQRect(const Rect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

Rect Fitted(Rect area, const CDib& picture) {
    FitRectToAspect(area, static_cast<double>(picture.GetWidth()) / static_cast<double>(picture.GetHeight()));
    return area;
}

// A 1-pixel outline through the rectangle's four corners, the right and bottom edges included.
void Outline(QPainter& painter, const Rect& r, const QColor& color) {
    const int w = r.Width();
    const int h = r.Height();
    painter.fillRect(QRect(r.left, r.top, w + 1, 1), color);
    painter.fillRect(QRect(r.left, r.bottom, w + 1, 1), color);
    painter.fillRect(QRect(r.left, r.top, 1, h + 1), color);
    painter.fillRect(QRect(r.right, r.top, 1, h + 1), color);
}

} // namespace

void CEditPicDlg::OnPaint(QPainter& painter) {
    // The first paint of the shown dialog records the picture area's home and maximises the dialog.
    if (m_homeRect == Rect{} && isVisible() && m_opened) {
        m_homeRect = m_picRect;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Where no window manager carries out the maximised state the normal size fills
                // the work area as well.
                showMaximized();
                if (const QScreen* screen =
                        this->screen() ? this->screen() : QGuiApplication::primaryScreen())
                    setGeometry(screen->availableGeometry());
                OnSize(); // the size may have stayed while the state changed
            },
            Qt::QueuedConnection);
    }
    const int width = m_client->width();
    painter.fillRect(QRect(0, m_homeRect.top - kUpperSeparatorOffset, width, 1), ColorOf(kUpperSeparator));
    painter.fillRect(QRect(0, m_homeRect.top - kLowerSeparatorOffset, width, 1), ColorOf(kLowerSeparator));

    const int first = m_session.FirstThumb();
    for (int s = 0; s < kThumbSlotCount; ++s) {
        const Rect slot = m_session.SlotRect(s);
        const int index = first + s;
        painter.fillRect(ToQRect(slot), ColorOf(kBackground));
        const CDib& thumb = m_session.Thumb(index);
        if (!thumb.IsEmpty()) {
            DibDisplay& display = m_thumbDisplays[static_cast<std::size_t>(index)];
            if (display.Picture() != &thumb)
                display.SetPicture(&thumb);
            display.Display(painter, Fitted(slot, thumb));
        }
        Outline(painter, slot, ColorOf(index == m_session.CurPic() ? kCurrentFrame : kOtherFrame));
    }
    PaintPictureArea(painter);
    PaintOverlay(painter);
}

void CEditPicDlg::PaintPictureArea(QPainter& painter) {
    // The zoom view, when its mode is on, paints the picture area itself; in every other mode the
    // dialog paints the picture (and the drawing and measuring overlay over it).
    if (ZoomViewShown())
        return;
    m_pictureStatic->show();
    painter.fillRect(ToQRect(m_picRect), ColorOf(kBackground));
    if (m_preview && !m_preview->IsEmpty()) {
        if (m_previewDisplay.Picture() != m_preview)
            m_previewDisplay.SetPicture(m_preview);
        m_previewDisplay.Display(painter, Fitted(m_picRect, *m_preview));
        return;
    }
    const CDib& display = m_session.Display(m_picRect);
    if (display.IsEmpty())
        return;
    if (m_pictureDisplay.Picture() != &display || m_shownBuild != m_session.DisplayBuilds()) {
        m_pictureDisplay.SetPicture(&display);
        m_shownBuild = m_session.DisplayBuilds();
    }
    m_pictureDisplay.Display(painter, Fitted(m_picRect, display));
}

void CEditPicDlg::PaintPreview() {
    // The adjustment dialog changed its preview in place.
    m_previewDisplay.Invalidate();
    UpdatePictureAreaWidgets(); // a preview shows over the zoom view too
    if (m_preview && !m_preview->IsEmpty())
        m_client->repaint(ToQRect(m_picRect));
}

bool CEditPicDlg::FillsTheWorkArea() const {
    if (isMaximized())
        return true;
    // Without a window manager the maximised state is never carried out; the dialog then counts as
    // maximised while it covers the work area, as the first paint made it.
    const QScreen* shown = screen();
    return shown != nullptr && frameGeometry().contains(shown->availableGeometry());
}

void CEditPicDlg::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Leaving or entering the maximised state moves the picture area's edges even where the window
    // keeps its size (no window manager).
    if (event->type() == QEvent::WindowStateChange)
        OnSize();
}

void CEditPicDlg::OnSize() {
    if (m_toolBar)
        m_toolBar->setGeometry(0, 0, m_client->width(), m_toolBarHeight);
    if (m_homeRect == Rect{})
        return;
    m_session.InvalidateDisplay();
    m_picRect = PictureAreaFor(m_homeRect, m_client->width(), m_client->height(), FillsTheWorkArea());
    m_pictureStatic->setGeometry(ToQRect(m_picRect));
    LayoutZoomView();
    m_client->update();
}

void CEditPicDlg::OnPrintPicture() {
    const CDib& picture = m_session.Working();
    // The page shows the picture as edited, as large as the printable area allows, centred.
    ui::PrintOnePage(kPrintJobName, [&picture](QPainter& painter, const ui::PrintPage& page) {
        if (picture.IsEmpty())
            return;
        const Rect area{0, 0, page.pixels.width(), page.pixels.height()};
        DibDisplay(&picture).Display(painter, Fitted(area, picture));
    });
}
