#pragma once
// The set-up the acquisition dialogs share with their templates: the id, the caption, the icon
// (resource 128) and the template font ("MS Sans Serif" 9, or what stands in for it); the controls
// are placed by their ids and their rectangles in dialog units.

#include "platform/ui/TemplatePlacer.h"

#include <QDialog>

class DialogTemplate : public ui::TemplatePlacer {
public:
    DialogTemplate(QDialog& dialog, int templateId, const QString& caption);
};
