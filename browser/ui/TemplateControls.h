#pragma once
// Placing the controls of a dialog template: every control at its position in dialog units of the
// template font and registered under its id, so tests find "control 1005" by that number.

#include "platform/ui/ControlId.h"
#include "platform/ui/DialogUnits.h"

#include <QDialog>
#include <QRect>

#include <span>
#include <string>
#include <utility>
#include <vector>

class QLineEdit;
struct ControlTextKey;
struct FieldLimit;

namespace dlgplace {

class Placer {
public:
    // Sets the dialog's template font and its fixed size in dialog units.
    Placer(QDialog* dialog, int widthUnits, int heightUnits);

    // Gives `control` its id and its place (x, y, width, height in dialog units); returns it.
    template <typename T> T* Place(T* control, int id, int x, int y, int w, int h) {
        ui::SetControlId(control, id);
        control->setGeometry(ui::DluToPixels(QRect(x, y, w, h), m_base));
        return control;
    }

private:
    ui::DialogBaseUnits m_base;
};

// The caption and the control texts of `keys`, in the language of the settings.
void ApplyTexts(QDialog* dialog, std::span<const ControlTextKey> keys);
// The byte limits of the edits.
void ApplyLimits(QDialog* dialog, std::span<const FieldLimit> limits);
// The edit registered under `id`'s text as UTF-8, and the reverse.
std::string EditText(const QDialog* dialog, int id);
void SetEditText(QDialog* dialog, int id, const std::string& text);

} // namespace dlgplace
