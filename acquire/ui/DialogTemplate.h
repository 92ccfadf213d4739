#pragma once
// The set-up the acquisition dialogs share with their templates: the id, the caption, the icon
// (resource 128) and the template font ("MS Sans Serif" 9, or what stands in for it), and the
// placing of each control by its id and its rectangle in dialog units.

#include <QDialog>
#include <QRect>
#include <QSize>

#include "platform/ui/DialogUnits.h"

class DialogTemplate {
public:
    DialogTemplate(QDialog& dialog, int templateId, const QString& caption);

    // Registers `widget` under `id` and places it at x, y with width w and height h, in units.
    void Place(QWidget* widget, int id, int x, int y, int w, int h) const;
    // A size in units as pixels.
    QSize Pixels(int w, int h) const;

private:
    ui::DialogBaseUnits m_base;
};
