/*
 * Runs a modal QFileDialog set up from a FileDialogRequest and returns the one chosen path. It
 * returns nullopt when there is no widget application, the user cancels or nothing is selected.
 */
#include "platform/ui/QtFileDialogService.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

namespace ui {

std::optional<std::string> QtFileDialogService::Run(const FileDialogRequest& request) {
    // A non-widget application cannot create a dialog, so this returns nullopt as if the user
    // cancelled.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Overwrite is confirmed only for a save that asks for it; open dialogs never ask.
    if (!request.save || !request.confirmOverwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    QStringList filters;
    for (const auto& filter : ToQtNameFilters(ParseFileFilter(request.filter))) {
        filters << QString::fromStdString(filter);
    }
    // With no parsed filters, the dialog keeps Qt's default filter.
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    const std::string suffix = DefaultSuffixOf(request.defaultExtension);
    if (!suffix.empty())
        dialog.setDefaultSuffix(QString::fromStdString(suffix));
    if (!request.initialName.empty())
        dialog.selectFile(QString::fromStdString(request.initialName));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    // Both file modes pick a single file, so the first entry is the answer.
    return chosen.front().toStdString();
}

} // namespace ui
