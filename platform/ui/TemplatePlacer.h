#pragma once
// Placing the controls of a dialog template: each at its rectangle in dialog units of the font the
// dialog is laid out in, and registered under its id, so tests find "control 1005" by that number.

#include "platform/geometry/Rect.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/DialogUnits.h"

#include <QFont>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace ui {

class TemplatePlacer {
public:
    // In the units of `font`, the font the template's controls show.
    explicit TemplatePlacer(const QFont& font);
    // `dialog` takes the template font ("MS Sans Serif", or what stands in for it) at `points`, and
    // the placer works in its units.
    static TemplatePlacer ForDialog(QWidget& dialog, int points);

    // Registers `control` under `id` and places it at x, y with width w and height h, in units.
    template <typename T> T* Place(T* control, int id, int x, int y, int w, int h) const {
        SetControlId(control, id);
        return PlaceWithoutId(control, x, y, w, h);
    }
    // The same for a control that the template gives no id.
    template <typename T> T* PlaceWithoutId(T* control, int x, int y, int w, int h) const {
        control->setGeometry(Pixels(x, y, w, h));
        return control;
    }
    // Both with the control's rectangle in units as left, top, right and bottom.
    template <typename T> T* Place(T* control, int id, const Rect& units) const {
        return Place(control, id, units.left, units.top, units.Width(), units.Height());
    }
    template <typename T> T* PlaceWithoutId(T* control, const Rect& units) const {
        return PlaceWithoutId(control, units.left, units.top, units.Width(), units.Height());
    }

    // A rectangle and a size in units as pixels.
    QRect Pixels(int x, int y, int w, int h) const;
    QSize Pixels(int w, int h) const;
    const DialogBaseUnits& Base() const { return m_base; }

private:
    DialogBaseUnits m_base;
};

} // namespace ui
