#pragma once
// Up to six selected pictures side by side (template 148): a maximised modal dialog without
// controls; each picture is fitted into its cell, a cell without a picture stays grey. The close box
// or Escape ends it.

#include "browser/ui/FittedPicture.h"
#include "platform/geometry/Rect.h"
#include "services/ImageCell.h"

#include <QDialog>

#include <array>
#include <vector>

inline constexpr int kTileDialogTemplate = 148;
inline constexpr int kMaxTileCells = 6;

class CTileDlg : public QDialog {
    Q_OBJECT
public:
    explicit CTileDlg(QWidget* parent = nullptr);
    ~CTileDlg() override;

    // The selected cells of the picture view, lowest slot first; set before the dialog runs. More
    // than six count as six.
    void SetPictures(const std::vector<const ImageCell*>& cells);

    // Shows the dialog maximised and lays out its cells; run once, when it is first shown.
    void OnInitDialog();

    int m_count = 0;
    std::array<const ImageCell*, kMaxTileCells> m_pics{};
    // The cells of the arrangement in client coordinates, laid out again whenever the size changes
    // (maximising can end after the dialog is shown).
    std::vector<Rect> m_tileRects;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void LayoutCells();
    void FitPictures();

    bool m_initialised = false;
    // The fitted copy of each picture and where it is drawn, built at the first paint after the
    // cells change.
    bool m_fittedValid = false;
    std::array<FittedPicture, kMaxTileCells> m_fitted;
};
