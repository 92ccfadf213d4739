/*
 * Stores a control's numeric id twice: as its object name, which findChild searches, and as the
 * controlId property, which ControlIdOf reads back and reports as 0 when unset.
 */
#include "platform/ui/ControlId.h"

#include <QVariant>

namespace ui {

void SetControlId(QObject* object, int id) {
    if (!object)
        return;
    object->setObjectName(ControlName(id));
    object->setProperty("controlId", id);
}

int ControlIdOf(const QObject* object) {
    if (!object)
        return 0;
    const QVariant value = object->property("controlId");
    return value.isValid() ? value.toInt() : 0;
}

} // namespace ui
