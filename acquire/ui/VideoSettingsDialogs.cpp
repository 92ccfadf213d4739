/*
 * Builds the two property frames from what a VideoSource reports. The controls frame reads the
 * device's controls once, at construction. It keeps that list both to lay out one form row per
 * control and to restore the opening values on Cancel, and every edit goes to the source at once
 * through Apply. The format frame lists the given formats in their order, preselects the one equal
 * to the current format, and on OK copies the selected row's format into its result. Both frames
 * use the shared OK/Cancel box and the 30, 30 placement from the helpers below.
 */
#include "acquire/ui/VideoSettingsDialogs.h"

#include "platform/video/VideoSource.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Property frames open 30, 30 into their owner.
void PlaceInOwner(QDialog& frame, QWidget* owner) {
    // Without an owner the frame keeps the position Qt gives it.
    if (owner != nullptr)
        frame.move(owner->mapToGlobal(QPoint(30, 30)));
}

// The box is a child of the frame and is deleted with it; OK and Cancel go through the frame's
// accept and reject, which both dialogs override.
QDialogButtonBox* OkCancel(QDialog& frame) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &frame);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &frame, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &frame, &QDialog::reject);
    return buttons;
}

} // namespace

VideoControlsDlg::VideoControlsDlg(QWidget* owner, VideoSource& source)
    : QDialog(owner), m_source(source), m_opened(source.GetControls()) {
    setWindowTitle(QString::fromStdString(source.Info().name));
    auto* form = new QFormLayout;
    // Each control adds one form row labelled with its name; m_fields records the control id with
    // its widget, in list order, for Field.
    for (const VideoControl& control : m_opened) {
        const std::uint32_t id = control.id;
        QWidget* field = nullptr;
        switch (control.type) {
        case VideoControlType::Integer: {
            auto* row = new QWidget(this);
            auto* slider = new QSlider(Qt::Horizontal, row);
            auto* box = new QSpinBox(row);
            // Slider and spin box share the control's range and step; a step of 0 or less becomes
            // 1 so both still move.
            slider->setRange(control.minimum, control.maximum);
            slider->setSingleStep(control.step > 0 ? control.step : 1);
            slider->setValue(control.value);
            box->setRange(control.minimum, control.maximum);
            box->setSingleStep(control.step > 0 ? control.step : 1);
            box->setValue(control.value);
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(slider, 1);
            layout->addWidget(box);
            // The two widgets mirror each other, but only the spin box's change calls Apply, so a
            // slider drag applies each value once, not twice.
            connect(slider, &QSlider::valueChanged, box, &QSpinBox::setValue);
            connect(box, &QSpinBox::valueChanged, slider, &QSlider::setValue);
            // The initial values were set before these connections, so opening the frame applies
            // nothing to the device.
            connect(box, &QSpinBox::valueChanged, this, [this, id](int value) { Apply(id, value); });
            field = row;
            m_fields.emplace_back(id, box);
            break;
        }
        case VideoControlType::Boolean: {
            auto* check = new QCheckBox(this);
            check->setChecked(control.value != 0);
            // Checked is applied as 1 and unchecked as 0; any stored value other than 0 shows as
            // checked.
            connect(check, &QCheckBox::toggled, this, [this, id](bool on) { Apply(id, on ? 1 : 0); });
            field = check;
            m_fields.emplace_back(id, check);
            break;
        }
        case VideoControlType::Menu: {
            auto* combo = new QComboBox(this);
            // Each item carries its device value as item data; the item whose value matches the
            // current one is selected, and with no match the first item added stays current.
            for (const auto& [value, label] : control.menu) {
                combo->addItem(QString::fromStdString(label), value);
                if (value == control.value)
                    combo->setCurrentIndex(combo->count() - 1);
            }
            // activated fires only on a user's choice, not on the setCurrentIndex above; the value
            // sent is the item's data, not its row.
            connect(combo, &QComboBox::activated, this,
                    [this, id, combo](int index) { Apply(id, combo->itemData(index).toInt()); });
            field = combo;
            m_fields.emplace_back(id, combo);
            break;
        }
        case VideoControlType::Button: {
            auto* button = new QPushButton(QString::fromStdString(control.name), this);
            // A button has no state: each click applies 1, and Cancel does not undo it.
            connect(button, &QPushButton::clicked, this, [this, id] { Apply(id, 1); });
            field = button;
            m_fields.emplace_back(id, button);
            break;
        }
        }
        // Read-only and inactive controls show their value but cannot be changed.
        field->setEnabled(!control.readOnly && !control.inactive);
        form->addRow(QString::fromStdString(control.name), field);
    }
    if (m_opened.empty())
        form->addRow(new QLabel(QStringLiteral("The device has no settings."), this));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancel(*this));
    PlaceInOwner(*this, owner);
}

// Each change is sent to the source at once, without waiting for OK.
void VideoControlsDlg::Apply(std::uint32_t id, std::int32_t value) {
    m_source.SetControl(id, value);
}

void VideoControlsDlg::reject() {
    // Inactive controls are restored too; buttons are skipped as they hold no value. OK keeps
    // whatever was applied, since only reject is overridden.
    for (const VideoControl& control : m_opened)
        if (!control.readOnly && control.type != VideoControlType::Button)
            m_source.SetControl(control.id, control.value);
    QDialog::reject();
}

// Linear search; the first field with the id is returned.
QWidget* VideoControlsDlg::Field(std::uint32_t id) const {
    for (const auto& [fieldId, field] : m_fields)
        if (fieldId == id)
            return field;
    return nullptr;
}

VideoFormatDlg::VideoFormatDlg(QWidget* owner, std::vector<VideoFormat> formats,
                               const std::optional<VideoFormat>& current)
    : QDialog(owner), m_formats(std::move(formats)) {
    setWindowTitle(QStringLiteral("Format"));
    m_list = new QListWidget(this);
    for (const VideoFormat& format : m_formats) {
        m_list->addItem(FormatText(format));
        // A row is preselected only on an exact match; with no current format nothing is selected.
        if (current && format == *current)
            m_list->setCurrentRow(m_list->count() - 1);
    }
    // A double click accepts like OK, with the clicked row current.
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(OkCancel(*this));
    PlaceInOwner(*this, owner);
}

void VideoFormatDlg::accept() {
    const int row = m_list->currentRow();
    // With no row selected, m_chosen stays empty even after OK, so Chosen gives none.
    if (row >= 0 && row < static_cast<int>(m_formats.size()))
        m_chosen = m_formats[static_cast<std::size_t>(row)];
    QDialog::accept();
}

QString VideoFormatDlg::FormatText(const VideoFormat& format) {
    // The name is followed by two spaces before the size.
    const std::string name =
        format.description.empty() ? FourccToString(format.pixelFormat) : format.description;
    return QStringLiteral("%1  %2 x %3")
        .arg(QString::fromStdString(name))
        .arg(format.width)
        .arg(format.height);
}
