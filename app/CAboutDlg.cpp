/*
 * Lays out the about box at fixed dialog-unit positions that a placer converts for the template's
 * 8-point font. The dialog's size, the labels and the OK button all go through it, and each
 * control gets a control id. OK is the default button and accepts the dialog.
 */
#include "app/CAboutDlg.h"

#include "platform/ui/ControlId.h"
#include "platform/ui/TemplatePlacer.h"
#include "resources/Resources.h"
#include "services/CommandIds.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace {

// Control id of the OK button; all static texts share kIdStatic.
constexpr int kIdOk = 1;
constexpr int kIdStatic = -1;

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    ui::SetControlId(this, cmd::kAboutDialog);
    // The template font at its own 8 points.
    const auto placer = ui::TemplatePlacer::ForDialog(*this, 8);

    setWindowTitle(QStringLiteral("About Dicom"));
    // The template's 235 x 77 dialog units, converted to pixels and fixed.
    setFixedSize(placer.Pixels(235, 77));

    auto* icon = new QLabel(this);
    ui::SetControlId(icon, kIdStatic);
    icon->setPixmap(QIcon(IconResource(cmd::kMainResource)).pixmap(32, 32));
    // The icon's position follows the dialog units, but its size stays 32 x 32 pixels whatever the
    // font.
    icon->move(ui::DluToPixelsX(9, placer.Base()), ui::DluToPixelsY(23, placer.Base()));
    icon->resize(32, 32);

    placer.Place(new QLabel(QStringLiteral("Dicom Version 1.1"), this), kIdStatic, 47, 30, 119, 8);

    // Two further lines of the template stay hidden and disabled.
    auto* rights = placer.Place(new QLabel(QStringLiteral("Copyright (C)"), this), kIdStatic, 25, 14, 119, 8);
    rights->setEnabled(false);
    rights->hide();
    auto* address = placer.Place(new QLabel(QString(), this), kIdStatic, 40, 47, 119, 8);
    address->setEnabled(false);
    address->hide();

    auto* ok = placer.Place(new QPushButton(QStringLiteral("OK"), this), kIdOk, 177, 11, 50, 14);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
