/*
 * Tracks open modal dialogs: ModalScope objects count the ones the program's own services run, and
 * AnyModalOpen also asks Qt for a modal window or widget once an application exists.
 */
#include "platform/ui/ModalState.h"

#include <QApplication>
#include <QGuiApplication>

namespace ui {
namespace {

int g_openScopes = 0;

} // namespace

ModalScope::ModalScope() {
    ++g_openScopes;
}

ModalScope::~ModalScope() {
    --g_openScopes;
}

bool AnyModalOpen() {
    if (g_openScopes > 0)
        return true;
    if (!QGuiApplication::instance())
        return false;
    return QGuiApplication::modalWindow() != nullptr || QApplication::activeModalWidget() != nullptr;
}

} // namespace ui
