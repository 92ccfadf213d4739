/*
 * Builds an adjustment dialog's widgets from its template and connects its scroll bars to the
 * subclass's OnHScroll. The constructor creates and places the controls. OnInitDialog runs once,
 * from exec or from the first show, whichever comes first, and sets the texts, the position, the
 * bar values and the preview source. Scrolled turns a bar action into its new value through
 * adjust::ScrollValue and shows that value on the bar. PaintPreview passes the painting to the
 * editor.
 */
#include "editor/ui/AdjustDialog.h"

#include "editor/ui/CEditPicDlg.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/MessageBoxService.h"
#include "platform/ui/TemplatePlacer.h"
#include "settings/Settings.h"

#include <QAbstractSlider>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>

using adjust::ControlKind;
using adjust::ScrollCode;

namespace {

// The scroll code of a bar's action (QAbstractSlider::SliderAction).
ScrollCode ScrollCodeOf(int sliderAction) {
    // Any action not listed here, such as SliderNoAction, maps to End.
    switch (sliderAction) {
    case QAbstractSlider::SliderSingleStepAdd:
        return ScrollCode::LineRight;
    case QAbstractSlider::SliderSingleStepSub:
        return ScrollCode::LineLeft;
    case QAbstractSlider::SliderPageStepAdd:
        return ScrollCode::PageRight;
    case QAbstractSlider::SliderPageStepSub:
        return ScrollCode::PageLeft;
    case QAbstractSlider::SliderToMinimum:
        return ScrollCode::Left;
    case QAbstractSlider::SliderToMaximum:
        return ScrollCode::Right;
    case QAbstractSlider::SliderMove:
        return ScrollCode::ThumbTrack;
    default:
        return ScrollCode::End;
    }
}

QWidget* MakeControl(QDialog* dialog, const adjust::TemplateControl& control, adjust::ScrollRange range,
                     int pageStep) {
    // This template text stays only for controls without a text key; LoadTexts replaces the
    // others.
    const QString text = QString::fromLatin1(control.text);
    switch (control.kind) {
    case ControlKind::DefaultButton:
    case ControlKind::Button: {
        auto* button = new QPushButton(text, dialog);
        // Only the default button accepts the dialog; every other button rejects it.
        const bool ok = control.kind == ControlKind::DefaultButton;
        button->setDefault(ok);
        button->setAutoDefault(ok);
        QObject::connect(button, &QPushButton::clicked, dialog, ok ? &QDialog::accept : &QDialog::reject);
        return button;
    }
    case ControlKind::LeftText:
    case ControlKind::CentredText: {
        auto* label = new QLabel(text, dialog);
        label->setAlignment((control.kind == ControlKind::CentredText ? Qt::AlignHCenter : Qt::AlignLeft) |
                            Qt::AlignTop);
        return label;
    }
    // A horizontal bar is built after the switch.
    case ControlKind::HorizontalBar:
        break;
    }
    auto* bar = new QScrollBar(Qt::Horizontal, dialog);
    // The range is symmetric around 0; for example, barMax 100 gives -100 to 100.
    bar->setRange(range.min, range.max);
    bar->setPageStep(pageStep);
    bar->setSingleStep(1);
    bar->setValue(0);
    return bar;
}

} // namespace

AdjustDialog::AdjustDialog(QWidget* parent, const adjust::DialogTemplate& dialogTemplate, int barMax,
                           int pageDivisor)
    : QDialog(parent), m_template(dialogTemplate), m_range{-barMax, barMax},
      m_pageStep(adjust::PageStep(barMax, pageDivisor)) {
    ui::SetControlId(this, m_template.id);
    // A caption with the system menu (its close box) and a modal frame.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromLatin1(m_template.caption));
    const auto placer = ui::TemplatePlacer::ForDialog(*this, adjust::kTemplateFontPoints);
    setFixedSize(placer.Pixels(m_template.width, m_template.height));

    for (const adjust::TemplateControl& control : m_template.controls) {
        QWidget* widget =
            placer.Place(MakeControl(this, control, m_range, m_pageStep), control.id, control.units);
        // Only scroll bars get handlers; labels and buttons are skipped.
        auto* bar = qobject_cast<QScrollBar*>(widget);
        if (!bar)
            continue;
        const std::string what = m_template.caption;
        // Qt emits actionTriggered after moving sliderPosition but before it sets value. Both
        // handlers are wrapped by ui::Guarded with the dialog's caption.
        connect(bar, &QScrollBar::actionTriggered, this,
                ui::Guarded([this, bar](int action) { OnHScroll(ScrollCodeOf(action), bar); }, what));
        // Releasing the slider sends End, so the dialog can finish a drag.
        connect(bar, &QScrollBar::sliderReleased, this,
                ui::Guarded([this, bar] { OnHScroll(ScrollCode::End, bar); }, what));
    }
}

AdjustDialog::~AdjustDialog() = default;

int AdjustDialog::exec() {
    // Initialising before exec means the texts and preview source are ready before the dialog
    // shows. showEvent covers show() called without exec, and m_initialised stops the second call
    // when exec goes on to show the dialog.
    OnInitDialog();
    return QDialog::exec();
}

void AdjustDialog::showEvent(QShowEvent* event) {
    OnInitDialog();
    QDialog::showEvent(event);
}

bool AdjustDialog::OnInitDialog() {
    if (m_initialised)
        return true;
    m_initialised = true;
    // The language must be read before LoadTexts, which looks up every text in it.
    m_language = ReadIniString("Language");
    LoadTexts();

    // Over the owner's lower-left corner. The dialog's frame is the owner's kind of frame: the same
    // window manager draws both.
    if (const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr) {
        const QRect window = owner->frameGeometry();
        // The frame height is the owner's outer height minus its client height, never less than 0.
        const int frameHeight = std::max(0, window.height() - owner->geometry().height());
        const Rect place = adjust::PlaceOverEditor(
            Rect{window.left(), window.top(), window.left() + window.width(), window.top() + window.height()},
            width(), height(), frameHeight);
        move(place.left, place.top);
    }
    // The bars are reset to the full range at 0.
    for (QScrollBar* bar : findChildren<QScrollBar*>()) {
        bar->setRange(m_range.min, m_range.max);
        bar->setValue(0);
    }
    // The picture to preview is read once, here: whatever writes the file later cannot change it.
    if (!m_sourceHanded || !m_source.LoadSource(kPreviewSourceFile))
        ui::ShowMessageBox(kPreviewUnavailableText);
    return true;
}

void AdjustDialog::LoadTexts() {
    // A missing text leaves its caption, label or button empty.
    setWindowTitle(QString::fromStdString(LoadUiText(m_language, m_template.captionKey)));
    for (const adjust::TemplateControl& control : m_template.controls) {
        // Controls without a key keep their template text.
        if (!control.key)
            continue;
        const QString text = QString::fromStdString(LoadUiText(m_language, control.key));
        // The id is tried first as a label and then as a button; other kinds of control get no
        // text.
        if (auto* label = ui::FindControl<QLabel>(this, control.id))
            label->setText(text);
        else if (auto* button = ui::FindControl<QPushButton>(this, control.id))
            button->setText(text);
    }
}

QScrollBar* AdjustDialog::Bar(int id) const {
    return ui::FindControl<QScrollBar>(this, id);
}

int AdjustDialog::Scrolled(ScrollCode code, QScrollBar* bar, int value) const {
    const adjust::ScrollRange range{bar->minimum(), bar->maximum()};
    // sliderPosition is passed because during actionTriggered it already holds the moved position,
    // while value still holds the old one.
    const int next = adjust::ScrollValue(code, value, bar->sliderPosition(), range, m_pageStep);
    bar->setValue(next);
    return next;
}

void AdjustDialog::SetValueText(int id, const std::string& text) {
    if (auto* label = ui::FindControl<QLabel>(this, id))
        label->setText(QString::fromStdString(text));
}

void AdjustDialog::PaintPreview() {
    // With no editor, or before the first change fills m_previewPic, nothing is painted.
    if (m_editor && !m_previewPic.IsEmpty())
        m_editor->PaintPreview();
}
