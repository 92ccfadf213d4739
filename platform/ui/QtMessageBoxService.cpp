/*
 * Shows a MessageBoxRequest as a QMessageBox and maps the clicked standard button back to a
 * MsgResult. The button set selects a list of ButtonChoice pairs. That list both adds the buttons
 * in order and translates the answer. DismissResult gives the answer for a box closed without a
 * button. It is also used when there is no widget application, in which case the text goes to
 * stderr.
 */
#include "platform/ui/QtMessageBoxService.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

namespace ui {
namespace {

QMessageBox::Icon ToQtIcon(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::None:
        return QMessageBox::NoIcon;
    // Default and Exclamation, like any value not matched above, show the Warning icon.
    case MsgIcon::Default:
    case MsgIcon::Exclamation:
        break;
    }
    return QMessageBox::Warning;
}

struct ButtonChoice {
    QMessageBox::StandardButton button;
    MsgResult result;
};

} // namespace

// Ok gives Ok and YesNo gives No; every set with a Cancel button gives Cancel. For example,
// RetryCancel closed with Escape answers Cancel.
MsgResult DismissResult(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::Ok:
        return MsgResult::Ok;
    case MsgButtons::YesNo:
        return MsgResult::No;
    case MsgButtons::OkCancel:
    case MsgButtons::YesNoCancel:
    case MsgButtons::RetryCancel:
        break;
    }
    return MsgResult::Cancel;
}

MsgResult QtMessageBoxService::Show(const MessageBoxRequest& request) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // No widgets to show a box with (a command-line helper): the text still reaches the user.
        std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
        std::fflush(stderr);
        // Without a box, the answer is the same as for a box the user closed.
        return DismissResult(request.buttons);
    }
    std::vector<ButtonChoice> choices;
    switch (request.buttons) {
    case MsgButtons::Ok:
        choices = {{QMessageBox::Ok, MsgResult::Ok}};
        break;
    case MsgButtons::OkCancel:
        choices = {{QMessageBox::Ok, MsgResult::Ok}, {QMessageBox::Cancel, MsgResult::Cancel}};
        break;
    case MsgButtons::YesNo:
        choices = {{QMessageBox::Yes, MsgResult::Yes}, {QMessageBox::No, MsgResult::No}};
        break;
    case MsgButtons::YesNoCancel:
        choices = {{QMessageBox::Yes, MsgResult::Yes},
                   {QMessageBox::No, MsgResult::No},
                   {QMessageBox::Cancel, MsgResult::Cancel}};
        break;
    case MsgButtons::RetryCancel:
        choices = {{QMessageBox::Retry, MsgResult::Retry}, {QMessageBox::Cancel, MsgResult::Cancel}};
        break;
    }
    QMessageBox box(ToQtIcon(request.icon), QString::fromStdString(request.caption),
                    QString::fromStdString(request.text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    for (const auto& choice : choices)
        box.addButton(choice.button);
    // The first choice (Ok, Yes or Retry) becomes the default button.
    box.setDefaultButton(choices.front().button);
    const MsgResult dismissed = DismissResult(request.buttons);
    // The Escape key maps to the button whose result equals the dismiss answer, so Escape and the
    // close box agree. For YesNo that is No.
    for (const auto& choice : choices) {
        if (choice.result == dismissed)
            box.setEscapeButton(box.button(choice.button));
    }
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const auto& choice : choices) {
        if (choice.button == clicked)
            return choice.result;
    }
    // Reached when the clicked button matches no listed choice, giving the same answer as closing
    // the box.
    return dismissed;
}

} // namespace ui
