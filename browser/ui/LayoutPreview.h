#pragma once
// The New Study dialog's layout preview (control 1162): a white frame with a sunken edge in which
// the slots of the selected series layout are drawn as grey rectangles, computed by the picture
// view's own geometry inside the frame's client rectangle. Without a layout nothing is drawn.

#include <QFrame>

#include <cstdint>
#include <vector>

struct Rect;

class LayoutPreview final : public QFrame {
public:
    explicit LayoutPreview(QWidget* parent = nullptr);

    // The layout code of the selected tree item (0: none). Repaints.
    void SetLayout(std::int32_t code);
    std::int32_t Layout() const { return m_layout; }
    // The slot rectangles drawn for the current layout, in client coordinates (origin 0, 0 at the
    // inside of the frame); none for 0 or an unknown code.
    std::vector<Rect> SlotRects() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::int32_t m_layout = 0;
};
