/*
 * Runs the slide show. The constructor places the interval field, its label and the two buttons,
 * and SetCells hands over the cells before the dialog is shown. The first showEvent starts the
 * timer and maximises the dialog. On each tick, SlideShow reports whether the picture changed, and
 * the dialog repaints only if it did. paintEvent recomputes the slide layout from the client
 * rectangle and the bar edges kept by OnSize. Fitted pictures are cached per slide and refitted
 * for every slide when the picture area changes size.
 */
#include "browser/ui/CPlayDlg.h"

#include "browser/ui/DialogPlacement.h"
#include "platform/skin/SkinLibrary.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/MessageBoxService.h"
#include "platform/ui/TemplatePlacer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {

const QColor kSlideBackground(192, 192, 192);

QRect ToQRect(const Rect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

} // namespace

CPlayDlg::CPlayDlg(QWidget* parent) : QDialog(parent) {
    ui::SetControlId(this, kPlayDialogTemplate);
    setWindowTitle(QStringLiteral("Play"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    const auto placer = ui::TemplatePlacer::ForDialog(*this, 9);
    // The dialog starts at the template's 512 by 336 size in pixels; OnInitDialog maximises it
    // later.
    resize(placer.Pixels(512, 336));

    m_changeButton = new QPushButton(QStringLiteral("Change Interval"), this);
    placer.Place(m_changeButton, kIdPlayChangeInterval, 109, 281, 66, 13);
    m_intervalEdit = new QLineEdit(QString::number(m_interval), this);
    placer.Place(m_intervalEdit, kIdPlayInterval, 21, 282, 47, 12);
    m_secondsText = new QLabel(QStringLiteral("Seconds"), this);
    m_secondsText->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_secondsText->setAutoFillBackground(true); // a text control keeps the dialog's face on the black bar
    placer.Place(m_secondsText, kIdPlaySeconds, 72, 284, 31, 12);
    m_stopButton = new QPushButton(QStringLiteral("Stop"), this);
    placer.Place(m_stopButton, kIdPlayStop, 283, 281, 39, 12);
    // Enter in the field does not end the show.
    m_changeButton->setAutoDefault(false);
    m_stopButton->setAutoDefault(false);

    connect(m_changeButton, &QPushButton::clicked, this, [this] { OnChangeInterval(); });
    connect(m_stopButton, &QPushButton::clicked, this, [this] { close(); });
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
    skin::SkinOrdinal10();
}

CPlayDlg::~CPlayDlg() = default;

void CPlayDlg::SetCells(std::span<const ImageCell> cells, int count) {
    m_cells = cells;
    // With 8 cells, a count of 5 stays 5, while 0, 9 or any negative count becomes 0. The size_t
    // cast is made only after count >= 1 has passed, so a negative count never wraps.
    m_count = count >= 1 && static_cast<std::size_t>(count) <= cells.size() ? count : 0;
    m_show = SlideShow(m_count);
    // m_cells is a span, so the caller's cells must outlive the show. An empty QSize differs from
    // any real area, so the first FittedSlide call fits afresh.
    m_fitted = std::vector<FittedPicture>(static_cast<std::size_t>(m_count));
    m_isFitted.assign(static_cast<std::size_t>(m_count), false);
    m_fittedFor = QSize();
}

void CPlayDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The guard inside OnInitDialog also stops a direct call from restarting the timer.
    if (!m_initialised)
        OnInitDialog();
}

void CPlayDlg::OnInitDialog() {
    if (m_initialised)
        return;
    m_initialised = true;
    m_intervalEdit->setText(QString::number(m_interval));
    StartTimer();
    // The bar edges are cleared here, and OnSize sets them again when maximising resizes the
    // dialog.
    m_bar = {};
    ShowMaximisedOnScreen(*this);
}

void CPlayDlg::StartTimer() {
    const std::optional<int> period = SlideTimerPeriodMs(m_interval);
    // When m_interval yields no period, the timer runs at kMinSlidePeriodMs.
    m_timer.start(period.value_or(kMinSlidePeriodMs));
}

void CPlayDlg::OnTimer() {
    if (m_show.OnTimer())
        update();
}

void CPlayDlg::OnChangeInterval() {
    m_timer.stop();
    const IntervalEntry entry = ParseIntervalEntry(m_intervalEdit->text().toStdString());
    // Only an Ok entry is converted; a non-number, or seconds that SlideTimerPeriodMs rejects,
    // leaves period empty and takes the error branch.
    const std::optional<int> period =
        entry.status == IntervalEntry::Status::Ok ? SlideTimerPeriodMs(entry.seconds) : std::nullopt;
    if (!period) {
        StartTimer(); // the interval in force before
        // NotANumber shows the first message; every other failure shows the range message.
        ui::ShowMessageBox(entry.status == IntervalEntry::Status::NotANumber ? kPlayIntervalNotANumber
                                                                             : kPlayIntervalOutOfRange);
        m_intervalEdit->setFocus(Qt::OtherFocusReason);
        // The whole field is selected so the user can type over the bad entry.
        m_intervalEdit->selectAll();
        return;
    }
    // m_interval changes only after a valid entry.
    m_interval = entry.seconds;
    m_timer.start(*period);
}

void CPlayDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    OnSize();
}

void CPlayDlg::OnSize() {
    const Rect client{0, 0, width(), height()};
    // The bar edges are stored for paintEvent. When the layout is not drawable, the edges are
    // still updated but the controls are not moved.
    m_bar = ComputePlayBarEdges(client);
    const SlideLayout layout = ComputeSlideLayout(client, m_bar);
    if (!layout.drawable)
        return; // the controls stay where they are
    m_intervalEdit->setGeometry(ToQRect(layout.intervalEdit));
    m_secondsText->setGeometry(ToQRect(layout.secondsText));
    m_changeButton->setGeometry(ToQRect(layout.changeButton));
    m_stopButton->setGeometry(ToQRect(layout.stopButton));
}

FittedPicture& CPlayDlg::FittedSlide(int index, const Rect& area) {
    const QSize size(area.Width(), area.Height());
    // For example, going from 800 by 500 to 1024 by 700 clears every fitted copy, and each slide
    // is refitted the next time it is shown.
    if (size != m_fittedFor) {
        for (FittedPicture& fitted : m_fitted)
            fitted.Clear();
        m_isFitted.assign(m_isFitted.size(), false);
        m_fittedFor = size;
    }
    const auto i = static_cast<std::size_t>(index);
    if (!m_isFitted[i]) {
        m_fitted[i].Fit(m_cells[i].picture, area); // an empty cell leaves nothing to paint
        m_isFitted[i] = true;
    }
    return m_fitted[i];
}

void CPlayDlg::paintEvent(QPaintEvent*) {
    const Rect client{0, 0, width(), height()};
    const SlideLayout layout = ComputeSlideLayout(client, m_bar);
    if (!layout.drawable)
        return;
    QPainter painter(this);
    painter.fillRect(ToQRect(layout.pictureArea), kSlideBackground);
    // When SlideToPaint yields no slide, only the grey area and the bar are painted.
    if (const std::optional<int> slide = m_show.SlideToPaint()) {
        FittedSlide(*slide, layout.pictureArea).Paint(painter);
    }
    // The bar is filled after the picture, so it covers anything that reaches into it.
    painter.fillRect(ToQRect(layout.bar), Qt::black);
}
