/*
 * Converts rectangles and sizes in dialog units to pixels, using base units measured once from the
 * template font.
 */
#include "platform/ui/TemplatePlacer.h"

namespace ui {

TemplatePlacer::TemplatePlacer(const QFont& font) : m_base(BaseUnitsOf(font)) {}

// The font goes onto the dialog first, so the dialog and the placer share one font size.
TemplatePlacer TemplatePlacer::ForDialog(QWidget& dialog, int points) {
    QFont font = DialogTemplateFont();
    font.setPointSize(points);
    dialog.setFont(font);
    return TemplatePlacer(font);
}

QRect TemplatePlacer::Pixels(int x, int y, int w, int h) const {
    return DluToPixels(QRect(x, y, w, h), m_base);
}

QSize TemplatePlacer::Pixels(int w, int h) const {
    return DluToPixels(QSize(w, h), m_base);
}

} // namespace ui
