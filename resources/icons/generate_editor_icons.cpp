// Draws the icons of the Edit Pictures dialog (its toolbar and its two page buttons) and writes
// them as PNG files into the current folder. The results are committed beside this file; run it
// again only to change the pictures:
//   g++ -std=c++20 -fPIC generate_editor_icons.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/gen
//   QT_QPA_PLATFORM=offscreen /tmp/gen
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

// Ink is for outlines, accent for fills and paper for picture backgrounds; they are the same three
// values as in generate_icons.cpp, so both sets of icons match.
const QColor kInk(0x1f, 0x4e, 0x79);
const QColor kAccent(0x2e, 0x9c, 0xca);
const QColor kPaper(0xdd, 0xee, 0xf8);

// Each icon is a 32 by 32 image cleared to transparent, so only what `body` paints is opaque. The
// painter is ended before saving, and a failed save goes unreported.
void Draw(const char* name, const std::function<void(QPainter&)>& body) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    body(painter);
    painter.end();
    image.save(QString::fromLatin1(name), "PNG");
}

// A small picture: a framed square with a hill, the motif of every picture operation.
void Picture(QPainter& p, const QRectF& box) {
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(kPaper);
    p.drawRect(box);
    QPainterPath hill;
    // The hill starts one unit inside the frame's bottom-left corner, so the accent stays within
    // the frame; in the 26-unit box at (3, 3) the first peak lands at (13.4, 14.7).
    hill.moveTo(box.left() + 1, box.bottom() - 1);
    hill.lineTo(box.left() + box.width() * 0.4, box.top() + box.height() * 0.45);
    hill.lineTo(box.left() + box.width() * 0.65, box.top() + box.height() * 0.7);
    hill.lineTo(box.right() - 1, box.top() + box.height() * 0.35);
    hill.lineTo(box.right() - 1, box.bottom() - 1);
    hill.closeSubpath();
    // Without a pen, the hill's edges do not draw over the frame.
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawPath(hill);
}

void Arrow(QPainter& p, bool up) {
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    // The two arrows mirror each other about y = 16 (5 and 27, 19 and 13): an 8-wide shaft from x
    // 12 to 20 under a 24-wide head from x 4 to 28.
    const QPointF upArrow[] = {{16, 5}, {28, 19}, {20, 19}, {20, 27}, {12, 27}, {12, 19}, {4, 19}};
    const QPointF downArrow[] = {{16, 27}, {28, 13}, {20, 13}, {20, 5}, {12, 5}, {12, 13}, {4, 13}};
    p.drawPolygon(up ? upArrow : downArrow, 7);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // Each file name carries the resource id that IconResource turns into a path such as
    // :/res/icon/137.png.
    Draw("icon137.png", [](QPainter& p) { // Close
        p.setPen(QPen(QColor(0xb0, 0x2a, 0x2a), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(24, 24));
        p.drawLine(QPointF(24, 8), QPointF(8, 24));
    });
    Draw("icon139.png", [](QPainter& p) { Arrow(p, true); });  // previous five thumbnails
    Draw("icon140.png", [](QPainter& p) { Arrow(p, false); }); // next five thumbnails
    Draw("icon143.png", [](QPainter& p) {                      // Smooth
        Picture(p, QRectF(3, 3, 26, 26));
        p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
        QPainterPath wave;
        wave.moveTo(7, 12);
        wave.cubicTo(11, 6, 15, 18, 19, 12);
        wave.cubicTo(21, 9, 23, 9, 25, 12);
        // Picture left the accent brush set, which would fill the area under the wave's open path.
        p.setBrush(Qt::NoBrush);
        p.drawPath(wave);
    });
    Draw("icon144.png", [](QPainter& p) { // Sharpen
        Picture(p, QRectF(3, 3, 26, 26));
        // Square caps and mitre joins keep the zigzag's points sharp, against the round wave of
        // Smooth.
        p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        const QPointF zigzag[] = {{6, 14}, {10, 7}, {14, 14}, {18, 7}, {22, 14}, {26, 7}};
        p.drawPolyline(zigzag, 6);
    });
    Draw("icon160.png", [](QPainter& p) { // Colours
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(230, 60, 60, 210));
        p.drawEllipse(QPointF(12, 12), 8, 8);
        p.setBrush(QColor(60, 190, 80, 210));
        p.drawEllipse(QPointF(20, 12), 8, 8);
        p.setBrush(QColor(60, 100, 230, 210));
        p.drawEllipse(QPointF(16, 20), 8, 8);
    });
    Draw("icon161.png", [](QPainter& p) { // Zoom
        p.setPen(QPen(kInk, 3));
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(13, 13), 9, 9);
        p.setPen(QPen(kInk, 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(20, 20), QPointF(28, 28));
        p.setPen(QPen(kAccent, 2.5));
        p.drawLine(QPointF(9, 13), QPointF(17, 13));
        p.drawLine(QPointF(13, 9), QPointF(13, 17));
    });
    Draw("icon162.png", [](QPainter& p) { // Measure
        // The ruler is drawn about the origin after moving the origin to the icon's centre and
        // turning 35 degrees anticlockwise.
        p.translate(16, 16);
        p.rotate(-35);
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(0xf2, 0xd2, 0x6b));
        p.drawRect(QRectF(-14, -5, 28, 10));
        // Ticks fall at -11, -7, -3, 1, 5 and 9. Only 1 and 9 leave a remainder of 1 by 8 (C++
        // gives -7 for -7), so those two run down to y = 1 and the rest to y = -1.
        for (int i = -11; i <= 11; i += 4)
            p.drawLine(QPointF(i, -5), QPointF(i, i % 8 == 1 ? 1 : -1));
    });
    Draw("icon163.png", [](QPainter& p) { // Drawing
        p.setPen(QPen(kAccent, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 28), QPointF(14, 22));
        p.translate(19, 13);
        p.rotate(45);
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(0xf2, 0xb1, 0x34));
        p.drawRect(QRectF(-3, -13, 6, 18));
        p.setBrush(kInk);
        const QPointF tip[] = {{-3, 5}, {3, 5}, {0, 10}};
        p.drawPolygon(tip, 3);
    });
    Draw("icon164.png", [](QPainter& p) { // Save
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(kAccent);
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 4, 14, 9));
        p.setBrush(kInk);
        p.drawRect(QRectF(18, 6, 3, 5));
        p.setBrush(kPaper);
        p.drawRect(QRectF(8, 17, 16, 11));
    });
    Draw("icon165.png", [](QPainter& p) { // Brightness/contrast
        p.setPen(QPen(kInk, 1.5));
        // The gradient spans x 4 to 28, the disc's own left and right edges, so it runs from black
        // to white across the disc.
        QLinearGradient shade(QPointF(4, 0), QPointF(28, 0));
        shade.setColorAt(0, Qt::black);
        shade.setColorAt(1, Qt::white);
        p.setBrush(shade);
        p.drawEllipse(QPointF(16, 16), 12, 12);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0xf2, 0xb1, 0x34), 2.5));
        p.drawEllipse(QPointF(16, 16), 5, 5);
    });
    Draw("icon166.png", [](QPainter& p) { // Rotate 90
        Picture(p, QRectF(3, 11, 18, 18));
        p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Arc angles are in sixteenths of a degree. From the left end, a span of -180 degrees runs
        // clockwise over the top to (28, 12), where the head at x 24 to 31 points down.
        p.drawArc(QRectF(10, 3, 18, 18), 180 * 16, -180 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        const QPointF head[] = {{24, 12}, {31, 12}, {27.5, 17}};
        p.drawPolygon(head, 3);
    });
    return 0;
}
