/*
 * Shows up to kMaxTileCells pictures side by side, each in its own cell of a layout from
 * TileCells. SetPictures stores the cell pointers and the count before the dialog is shown. The
 * first show maximises the window and lays out the cells, and every later resize lays them out
 * again and drops the fitted copies. The first paint after that fits each picture into its cell,
 * then fills every cell grey and draws the pictures over it.
 */
#include "browser/ui/CTileDlg.h"

#include "browser/SlideGeometry.h"
#include "browser/ui/DialogPlacement.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/TemplatePlacer.h"

#include <QPainter>

#include <algorithm>

namespace {

// The grey that shows in a cell without a picture.
const QColor kCellBackground(192, 192, 192);

} // namespace

CTileDlg::CTileDlg(QWidget* parent) : QDialog(parent) {
    ui::SetControlId(this, kTileDialogTemplate);
    setWindowTitle(QStringLiteral("Tile"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(ui::TemplatePlacer::ForDialog(*this, 9).Pixels(329, 269));
}

CTileDlg::~CTileDlg() = default;

void CTileDlg::SetPictures(const std::vector<const ImageCell*>& cells) {
    m_pics.fill(nullptr);
    // For example, eight cells store six pointers but keep m_count at 8; OnInitDialog lowers it to
    // 6.
    const std::size_t n = std::min<std::size_t>(cells.size(), kMaxTileCells);
    std::copy_n(cells.begin(), n, m_pics.begin());
    m_count = static_cast<int>(cells.size());
}

void CTileDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // OnInitDialog also guards itself, so a later show does not maximise the window again.
    if (!m_initialised)
        OnInitDialog();
}

void CTileDlg::OnInitDialog() {
    if (m_initialised)
        return;
    m_initialised = true;
    ShowMaximisedOnScreen(*this);
    m_count = std::min(m_count, kMaxTileCells);
    LayoutCells();
}

void CTileDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (m_initialised)
        LayoutCells();
}

void CTileDlg::LayoutCells() {
    m_tileRects = TileCells(m_count, width(), height());
    // The fitted copies follow at the next paint, so a burst of resizes fits each picture once.
    for (FittedPicture& fitted : m_fitted)
        fitted.Clear();
    m_fittedValid = false;
}

void CTileDlg::FitPictures() {
    m_fittedValid = true;
    for (std::size_t i = 0; i < m_fitted.size() && i < m_tileRects.size(); ++i) {
        const ImageCell* cell = m_pics[i];
        // Cells past the count, null cells and empty pictures get no fitted copy.
        if (static_cast<int>(i) >= m_count || !cell || cell->picture.IsEmpty())
            continue; // stays grey
        m_fitted[i].Fit(cell->picture, m_tileRects[i]);
    }
}

void CTileDlg::paintEvent(QPaintEvent*) {
    if (!m_fittedValid)
        FitPictures();
    QPainter painter(this);
    for (std::size_t i = 0; i < m_tileRects.size(); ++i) {
        const Rect& r = m_tileRects[i];
        // The grey is painted under every cell, so any part a fitted picture does not cover stays
        // grey.
        painter.fillRect(QRect(r.left, r.top, r.Width(), r.Height()), kCellBackground);
        if (i < m_fitted.size())
            m_fitted[i].Paint(painter);
    }
}
