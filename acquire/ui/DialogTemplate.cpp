#include "acquire/ui/DialogTemplate.h"

#include "platform/ui/ControlId.h"
#include "resources/Resources.h"

#include <QIcon>

DialogTemplate::DialogTemplate(QDialog& dialog, int templateId, const QString& caption) {
    ui::SetControlId(&dialog, templateId);
    dialog.setWindowTitle(caption);
    dialog.setWindowIcon(QIcon(IconResource(128)));
    QFont font = ui::DialogTemplateFont();
    font.setPointSize(9);
    dialog.setFont(font);
    m_base = ui::BaseUnitsOf(font);
}

void DialogTemplate::Place(QWidget* widget, int id, int x, int y, int w, int h) const {
    ui::SetControlId(widget, id);
    widget->setGeometry(ui::DluToPixels(QRect(x, y, w, h), m_base));
}

QSize DialogTemplate::Pixels(int w, int h) const {
    return ui::DluToPixels(QSize(w, h), m_base);
}
