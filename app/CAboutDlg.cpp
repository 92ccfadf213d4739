#include "app/CAboutDlg.h"

#include "platform/ui/ControlId.h"
#include "platform/ui/DialogUnits.h"
#include "resources/Resources.h"
#include "services/CommandIds.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kIdOk = 1;
constexpr int kIdStatic = -1;

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    ui::SetControlId(this, cmd::kAboutDialog);
    const QFont font = ui::DialogTemplateFont();
    setFont(font);
    const ui::DialogBaseUnits base = ui::BaseUnitsOf(font);
    auto place = [&](QWidget* widget, int x, int y, int w, int h) {
        widget->setGeometry(ui::DluToPixels(QRect(x, y, w, h), base));
    };

    setWindowTitle(QStringLiteral("About Dicom"));
    setFixedSize(ui::DluToPixels(QSize(235, 77), base));

    auto* icon = new QLabel(this);
    ui::SetControlId(icon, kIdStatic);
    icon->setPixmap(QIcon(IconResource(cmd::kMainResource)).pixmap(32, 32));
    icon->move(ui::DluToPixelsX(9, base), ui::DluToPixelsY(23, base));
    icon->resize(32, 32);

    auto* version = new QLabel(QStringLiteral("Dicom Version 1.1"), this);
    ui::SetControlId(version, kIdStatic);
    place(version, 47, 30, 119, 8);

    // Two further lines of the template stay hidden and disabled.
    auto* rights = new QLabel(QStringLiteral("Copyright (C)"), this);
    ui::SetControlId(rights, kIdStatic);
    place(rights, 25, 14, 119, 8);
    rights->setEnabled(false);
    rights->hide();
    auto* address = new QLabel(QString(), this);
    ui::SetControlId(address, kIdStatic);
    place(address, 40, 47, 119, 8);
    address->setEnabled(false);
    address->hide();

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ui::SetControlId(ok, kIdOk);
    place(ok, 177, 11, 50, 14);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
