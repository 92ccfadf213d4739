/*
 * Fits a dialog to its template. The placer fixes the dialog's size in dialog units. The other
 * helpers look controls up by their registered id to set the caption, texts, titles and edit byte
 * limits, or to read and write an edit's text as UTF-8.
 */
#include "browser/ui/TemplateControls.h"

#include "browser/DialogForm.h"
#include "browser/DialogTexts.h"
#include "platform/ui/Utf8EditLimit.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace dlgplace {

Placer::Placer(QDialog* dialog, int widthUnits, int heightUnits)
    : ui::TemplatePlacer(ui::TemplatePlacer::ForDialog(*dialog, 9)) {
    dialog->setFixedSize(Pixels(widthUnits, heightUnits));
}

void ApplyTexts(QDialog* dialog, std::span<const ControlTextKey> keys) {
    // Each id is tried first as the caption, then as a button, a label and a group box; an id that
    // matches none of these is skipped.
    for (const auto& [id, text] : LoadControlTexts(keys)) {
        const QString value = QString::fromStdString(text);
        if (id == kCaptionId) {
            dialog->setWindowTitle(value);
        } else if (auto* button = ui::FindControl<QAbstractButton>(dialog, id)) {
            button->setText(value);
        } else if (auto* label = ui::FindControl<QLabel>(dialog, id)) {
            label->setText(value);
        } else if (auto* group = ui::FindControl<QGroupBox>(dialog, id)) {
            group->setTitle(value);
        }
    }
}

void ApplyLimits(QDialog* dialog, std::span<const FieldLimit> limits) {
    for (const FieldLimit& limit : limits)
        ui::SetUtf8ByteLimit(ui::FindControl<QLineEdit>(dialog, limit.id), limit.bytes);
}

std::string EditText(const QDialog* dialog, int id) {
    const auto* edit = ui::FindControl<QLineEdit>(dialog, id);
    // When no edit is registered under the id, this gives an empty string and SetEditText does
    // nothing.
    return edit ? edit->text().toStdString() : std::string();
}

void SetEditText(QDialog* dialog, int id, const std::string& text) {
    if (auto* edit = ui::FindControl<QLineEdit>(dialog, id))
        edit->setText(QString::fromStdString(text));
}

} // namespace dlgplace
