#pragma once
// Controls and commands keep their numeric ids: each is registered under its id as its object name,
// so code and tests find "control 1005" or "command 32840" by that number.

#include <QObject>
#include <QString>

namespace ui {

inline QString ControlName(int id) {
    return QString::number(id);
}

// Names the object after its id and records the id as the property "controlId".
void SetControlId(QObject* object, int id);

// The id an object was registered under, or 0 when it has none.
int ControlIdOf(const QObject* object);

// The first descendant of `root` of type T registered under `id`, or null.
template <typename T> T* FindControl(const QObject* root, int id) {
    return root ? root->findChild<T*>(ControlName(id)) : nullptr;
}

} // namespace ui
