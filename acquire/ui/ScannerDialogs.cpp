/*
 * Builds the scanner choice list from ScanDeviceInfo entries, and the setup form from the open
 * ScanSession's options. Rebuild reads GetOptions and turns each option into a field of the kind
 * ScanFieldFor picks. Each field's change signal calls Set with its own copy of the option. Set
 * passes the value to the session; when the scanner refuses it, rounds it or reports that other
 * options changed, Set queues a single Rebuild. That Rebuild replaces the whole page while keeping
 * the scroll position and the focused option, which it finds through m_fields. FitWidthToForm then
 * sizes the dialog to the new page.
 */
#include "acquire/ui/ScannerDialogs.h"

#include "acquire/ScanOptionFields.h"
#include "platform/scan/ScanSession.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// Both buttons connect to the dialog's virtual accept and reject, so a subclass override such as
// ScannerSelectDlg::accept runs on OK.
QDialogButtonBox* OkCancel(QDialog& dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

// An option with no values counts as 0, so it shows unchecked or as zero.
double First(const ScanOption& option) {
    return option.values.empty() ? 0.0 : option.values.front();
}

// The bounds of a box: the option's range, or what the box can hold.
void SetBounds(QSpinBox& box, const ScanOption& option) {
    if (option.constraint == ScanConstraint::Range) {
        box.setRange(static_cast<int>(option.minimum), static_cast<int>(option.maximum));
        // A quantum below 1, including 0, gives a step of 1 because the box holds whole numbers
        // only.
        box.setSingleStep(option.quantum >= 1 ? static_cast<int>(option.quantum) : 1);
    } else {
        // A non-range option gets the full int range, so the box never clamps the value the
        // scanner reports.
        box.setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    }
}

void SetBounds(QDoubleSpinBox& box, const ScanOption& option) {
    box.setDecimals(4);
    if (option.constraint == ScanConstraint::Range) {
        box.setRange(option.minimum, option.maximum);
        box.setSingleStep(option.quantum > 0 ? option.quantum : 1.0);
    } else {
        box.setRange(-32768.0, 32767.9999); // what a fixed-point value holds
    }
}

// A wheel turned over a field without the keyboard focus scrolls the form: the fields fill most of
// its width, so scrolling it would otherwise change settings that nobody chose. An event left
// unaccepted goes on to the field's parents, up to the scroll area.
class WheelScrollsForm final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel)
            return false;
        const auto* field = qobject_cast<QWidget*>(watched);
        // Non-widgets and the focused field itself are let through, so only a field without the
        // focus gives the wheel away.
        if (field == nullptr || field->hasFocus())
            return false;
        event->ignore();
        return true;
    }
};

// The option name of the form's field that holds the keyboard focus, if any.
std::optional<std::string> FocusedOption(const std::vector<std::pair<std::string, QWidget*>>& fields) {
    // Looks across the whole application, so a focus outside this form matches no field and yields
    // nothing.
    const QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr)
        return std::nullopt;
    for (const auto& [name, field] : fields)
        if (field->isAncestorOf(focus)) // the field itself, or a part of it such as a box's text
            return name;
    return std::nullopt;
}

} // namespace

ScannerSelectDlg::ScannerSelectDlg(QWidget* owner, std::vector<ScanDeviceInfo> scanners,
                                   const std::string& current)
    : QDialog(owner), m_scanners(std::move(scanners)) {
    setWindowTitle(QStringLiteral("Select Scanner"));
    m_list = new QListWidget(this);
    for (const ScanDeviceInfo& scanner : m_scanners) {
        m_list->addItem(ScannerText(scanner));
        // Selects the row whose name equals `current`, or the first row when `current` is empty. A
        // nonempty `current` that is not in the list selects nothing here.
        if (scanner.name == current || (current.empty() && m_list->count() == 1))
            m_list->setCurrentRow(m_list->count() - 1);
    }
    // A double-click goes through the overridden accept, so it records the choice just as OK does.
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(OkCancel(*this));
}

void ScannerSelectDlg::accept() {
    const int row = m_list->currentRow();
    // When no valid row is current, the dialog still closes with OK, but Chosen stays empty.
    if (row >= 0 && row < static_cast<int>(m_scanners.size()))
        m_chosen = m_scanners[static_cast<std::size_t>(row)].name;
    QDialog::accept();
}

// A vendor V with model M and name n gives "V M (n)". With no vendor it gives "M (n)", and with
// neither vendor nor model it gives just "n".
QString ScannerSelectDlg::ScannerText(const ScanDeviceInfo& scanner) {
    std::string shown = scanner.vendor;
    if (!scanner.model.empty())
        shown += (shown.empty() ? "" : " ") + scanner.model;
    if (shown.empty())
        return Text(scanner.name);
    return Text(shown + " (" + scanner.name + ")");
}

ScannerSetupDlg::ScannerSetupDlg(QWidget* owner, ScanSession& session) : QDialog(owner), m_session(session) {
    const ScanDeviceInfo& device = session.Device();
    setWindowTitle(Text(device.vendor.empty() && device.model.empty() ? device.name
                                                                      : device.vendor + " " + device.model));
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_wheelFilter = new WheelScrollsForm(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_scroll);
    layout->addWidget(OkCancel(*this));
    // The form is built before sizing, so sizeHint already includes the widest row.
    Rebuild();
    const QRect available = screen()->availableGeometry();
    // The width is capped by the screen, and the height is 520 pixels or the screen's height if
    // that is smaller.
    resize(std::min(sizeHint().width(), available.width()), std::min(520, available.height()));
}

// The form as wide as its widest row, scrolled only down: a scroll bar across only where the screen
// is narrower than the form.
void ScannerSetupDlg::FitWidthToForm() {
    const QWidget* page = m_scroll->widget();
    // For example, a page hint of 400 plus a bar of 16 plus two frames of 1 gives 418. Against a
    // 1920-wide screen with margins of 11 each, the room is 1898, so the bar across stays off and
    // the minimum width is 418.
    const int formWidth = page->sizeHint().width() + m_scroll->verticalScrollBar()->sizeHint().width() +
                          2 * m_scroll->frameWidth();
    const QMargins margins = layout()->contentsMargins();
    const int room = screen()->availableGeometry().width() - margins.left() - margins.right();
    m_scroll->setHorizontalScrollBarPolicy(formWidth <= room ? Qt::ScrollBarAlwaysOff
                                                             : Qt::ScrollBarAsNeeded);
    m_scroll->setMinimumWidth(std::min(formWidth, room));
}

QWidget* ScannerSetupDlg::Field(const std::string& name) const {
    // Returns the first field with that name, or null when there is none; the pointers are valid
    // only until the next Rebuild replaces the page.
    for (const auto& [fieldName, field] : m_fields)
        if (fieldName == name)
            return field;
    return nullptr;
}

void ScannerSetupDlg::Set(const ScanOption& option, const ScanOptionValue& value) {
    const ScanOptionResult result = m_session.SetOption(option.index, value);
    // The form shows what the scanner holds: a refused or rounded value, or options that changed
    // with this one, are read back. Rebuilt after the signal that asked for it has returned.
    if (!result.ok || result.inexact || result.reloadOptions) {
        // Several changes before the queue runs share one rebuild, because the flag stays set
        // until the queued call clears it.
        if (m_rebuildPending)
            return;
        m_rebuildPending = true;
        // The rebuild is deferred because setWidget deletes the page that holds the widget whose
        // signal is still running.
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_rebuildPending = false;
                Rebuild();
            },
            Qt::QueuedConnection);
    }
}

void ScannerSetupDlg::Press(const ScanOption& option) {
    // A button option is sent with an empty value; the scanner's answer decides whether the form
    // is rebuilt.
    Set(option, ScanOptionValue{});
}

void ScannerSetupDlg::Rebuild() {
    // The new form stands where the old one was scrolled to, with the focus on the same option.
    const int scrolledTo = m_scroll->verticalScrollBar()->value();
    const std::optional<std::string> focused = FocusedOption(m_fields);
    m_options = m_session.GetOptions();
    // The old pointers are dropped here because the old page, and every widget in it, is deleted
    // by setWidget below.
    m_fields.clear();
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    for (const ScanOption& option : m_options) {
        if (option.index == 0 && option.name.empty() && option.type != ScanOptionType::Group)
            continue; // the count of options
        // An option without a title is shown under its name.
        const QString title = Text(option.title.empty() ? option.name : option.title);
        const std::string unit = ScanUnitText(option.unit);
        QWidget* field = nullptr;
        switch (ScanFieldFor(option)) {
        case ScanField::Section: {
            // The title is escaped because the label treats the text as rich text inside the bold
            // tags.
            auto* heading = new QLabel(QStringLiteral("<b>%1</b>").arg(title.toHtmlEscaped()), page);
            form->addRow(heading);
            continue;
        }
        case ScanField::Check: {
            auto* check = new QCheckBox(title, page);
            // The check state is set before connecting, so building the form sends nothing to the
            // scanner.
            check->setChecked(First(option) != 0);
            connect(check, &QCheckBox::toggled, this,
                    [this, option](bool on) { Set(option, ScanOptionValue::Number(on ? 1 : 0)); });
            // Check boxes and buttons carry their own text and skip the shared tail below, so they
            // get neither the wheel filter nor the focus-policy change.
            form->addRow(QString(), check);
            m_fields.emplace_back(option.name, check);
            check->setEnabled(ScanFieldEditable(option));
            check->setToolTip(Text(option.description));
            continue;
        }
        case ScanField::IntegerBox: {
            auto* box = new QSpinBox(page);
            SetBounds(*box, option);
            // The value is truncated to int, and setValue clamps it to the bounds set just above.
            box->setValue(static_cast<int>(First(option)));
            if (!unit.empty())
                box->setSuffix(Text(" " + unit));
            // editingFinished fires on Enter or when the box loses focus, so one value is sent per
            // edit rather than one per arrow step.
            connect(box, &QSpinBox::editingFinished, this,
                    [this, option, box] { Set(option, ScanOptionValue::Number(box->value())); });
            field = box;
            break;
        }
        case ScanField::DecimalBox: {
            auto* box = new QDoubleSpinBox(page);
            SetBounds(*box, option);
            box->setValue(First(option));
            if (!unit.empty())
                box->setSuffix(Text(" " + unit));
            connect(box, &QDoubleSpinBox::editingFinished, this,
                    [this, option, box] { Set(option, ScanOptionValue::Number(box->value())); });
            field = box;
            break;
        }
        case ScanField::NumberChoice: {
            auto* combo = new QComboBox(page);
            // The current entry is found by exact equality with the first value; with no match,
            // the combo box keeps showing its first item.
            for (double number : option.numbers) {
                combo->addItem(Text(ScanNumberText(number, option.type) + (unit.empty() ? "" : " " + unit)),
                               number);
                if (number == First(option))
                    combo->setCurrentIndex(combo->count() - 1);
            }
            // activated fires only on a user's choice, never for the setCurrentIndex calls above,
            // so building the form writes nothing.
            connect(combo, &QComboBox::activated, this, [this, option, combo](int index) {
                Set(option, ScanOptionValue::Number(combo->itemData(index).toDouble()));
            });
            field = combo;
            break;
        }
        case ScanField::TextChoice: {
            auto* combo = new QComboBox(page);
            for (const std::string& text : option.strings) {
                combo->addItem(Text(text));
                if (text == option.text)
                    combo->setCurrentIndex(combo->count() - 1);
            }
            connect(combo, &QComboBox::activated, this, [this, option, combo](int index) {
                Set(option, ScanOptionValue::Text(combo->itemText(index).toStdString()));
            });
            field = combo;
            break;
        }
        case ScanField::TextBox: {
            auto* edit = new QLineEdit(Text(option.text), page);
            // The line edit moves its cursor to the end of the text it is given; setting it to 0
            // scrolls back to the start.
            edit->setCursorPosition(0); // a text longer than its field shows its start
            connect(edit, &QLineEdit::editingFinished, this,
                    [this, option, edit] { Set(option, ScanOptionValue::Text(edit->text().toStdString())); });
            field = edit;
            break;
        }
        case ScanField::Action: {
            auto* button = new QPushButton(title, page);
            button->setAutoDefault(false);
            connect(button, &QPushButton::clicked, this, [this, option] { Press(option); });
            form->addRow(QString(), button);
            m_fields.emplace_back(option.name, button);
            button->setEnabled(ScanFieldEditable(option));
            button->setToolTip(Text(option.description));
            continue;
        }
        case ScanField::Summary:
            // A summary is a read-only label that sends no changes.
            field = new QLabel(Text(ScanSummaryText(option)), page);
            break;
        }
        // Editability and the tooltip are applied to every field that reaches this common tail.
        field->setEnabled(ScanFieldEditable(option));
        field->setToolTip(Text(option.description));
        // Taken by a click or Tab only, never by the wheel.
        if (field->focusPolicy() == Qt::WheelFocus)
            field->setFocusPolicy(Qt::StrongFocus);
        // The filter is installed on the field only; wheel events it lets through still reach the
        // field normally.
        field->installEventFilter(m_wheelFilter);
        form->addRow(title, field);
        m_fields.emplace_back(option.name, field);
    }
    m_scroll->setWidget(page); // the previous page goes with it
    FitWidthToForm();
    // The scroll position is set after the page and width are in place, so it applies to the new
    // page.
    m_scroll->verticalScrollBar()->setValue(scrolledTo);
    // Focus returns only when the same option still exists and is enabled after the rebuild.
    if (QWidget* field = focused ? Field(*focused) : nullptr; field != nullptr && field->isEnabled())
        field->setFocus(Qt::OtherFocusReason);
}
