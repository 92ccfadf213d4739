#pragma once
// The slide show of the current study (template 149): a maximised modal dialog that shows the
// pictures of the picture view's cells one after another, each fitted above a black control bar,
// changing picture on its timer (3 seconds at first). Stop or the close box ends it.

#include "browser/SlideGeometry.h"
#include "browser/SlideShow.h"
#include "browser/ui/FittedPicture.h"
#include "services/ImageCell.h"

#include <QDialog>
#include <QSize>
#include <QTimer>

#include <cstdint>
#include <span>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

inline constexpr int kPlayDialogTemplate = 149;
inline constexpr int kIdPlayInterval = 1031;
inline constexpr int kIdPlaySeconds = 1030;
inline constexpr int kIdPlayChangeInterval = 1032;
inline constexpr int kIdPlayStop = 1165;
// The framework's messages of the interval field's number entry.
inline constexpr const char* kPlayIntervalNotANumber = "请输入一个正整数。";
inline constexpr const char* kPlayIntervalOutOfRange = "请输入一个介于 0 和 2147483 之间的整数。";

class CPlayDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPlayDlg(QWidget* parent = nullptr);
    ~CPlayDlg() override;

    // The picture view's cells and the number of pictures to play (cells 0 to count - 1); set
    // before the dialog runs. A count outside 1 to the cells given shows nothing.
    void SetCells(std::span<const ImageCell> cells, int count);

    // Starts the slide timer and shows the dialog maximised; run once, when it is first shown.
    void OnInitDialog();
    // The slide timer: the next picture, then the circle moves on.
    void OnTimer();
    // Change Interval: the timer starts again with the interval in the field, or with the one in
    // force when the field holds no usable number (after the framework's message).
    void OnChangeInterval();

    std::uint32_t Interval() const { return m_interval; }
    const QTimer& SlideTimer() const { return m_timer; }
    const SlideShow& Show() const { return m_show; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OnSize();
    void StartTimer();
    FittedPicture& FittedSlide(int index, const Rect& area);

    std::span<const ImageCell> m_cells;
    int m_count = 0;
    std::uint32_t m_interval = kDefaultSlideIntervalSeconds;
    SlideShow m_show{0};
    QTimer m_timer;
    bool m_initialised = false;
    PlayBarEdges m_bar;

    // Fitted copies of the pictures for the current picture area, built once per slide and size.
    std::vector<FittedPicture> m_fitted;
    std::vector<bool> m_isFitted;
    QSize m_fittedFor;

    QLineEdit* m_intervalEdit = nullptr;
    QLabel* m_secondsText = nullptr;
    QPushButton* m_changeButton = nullptr;
    QPushButton* m_stopButton = nullptr;
};
