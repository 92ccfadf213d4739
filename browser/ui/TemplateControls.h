#pragma once
// Placing the controls of a dialog template: every control at its position in dialog units of the
// template font and registered under its id, so tests find "control 1005" by that number.

#include "platform/ui/ControlId.h"
#include "platform/ui/TemplatePlacer.h"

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

// A dialog's placer: Place gives each control its id and its place in dialog units.
class Placer : public ui::TemplatePlacer {
public:
    // Sets the dialog's template font and its fixed size in dialog units.
    Placer(QDialog* dialog, int widthUnits, int heightUnits);
};

// The caption and the control texts of `keys`, in the language of the settings.
void ApplyTexts(QDialog* dialog, std::span<const ControlTextKey> keys);
// The byte limits of the edits.
void ApplyLimits(QDialog* dialog, std::span<const FieldLimit> limits);
// The edit registered under `id`'s text as UTF-8, and the reverse.
std::string EditText(const QDialog* dialog, int id);
void SetEditText(QDialog* dialog, int id, const std::string& text);

} // namespace dlgplace
