/*
 * Gives a dialog its template id, caption and icon 128, and serves as that dialog's placer for
 * size-9 template units.
 */
#include "acquire/ui/DialogTemplate.h"

#include "platform/ui/ControlId.h"
#include "resources/Resources.h"

#include <QIcon>

DialogTemplate::DialogTemplate(QDialog& dialog, int templateId, const QString& caption)
    : ui::TemplatePlacer(ui::TemplatePlacer::ForDialog(dialog, 9)) {
    ui::SetControlId(&dialog, templateId);
    dialog.setWindowTitle(caption);
    dialog.setWindowIcon(QIcon(IconResource(128)));
}
