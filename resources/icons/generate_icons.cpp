// Draws the program's icons and its splash bitmap and writes them as PNG files into the current
// folder. The results are committed beside this file; run it again only to change the pictures:
//   g++ -std=c++20 -fPIC generate_icons.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/gen
//   QT_QPA_PLATFORM=offscreen /tmp/gen
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

// These are the outline, badge and tooth-fill colours; the pale blue used by several icons is
// written out in each function.
const QColor kInk(0x1f, 0x4e, 0x79);
const QColor kAccent(0x2e, 0x9c, 0xca);
const QColor kTooth(0xfa, 0xf7, 0xee);

QImage Canvas(int size = 32) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

QPainterPath ToothPath(const QRectF& box) {
    // A molar crown with two roots, drawn in a 32-unit box.
    const qreal s = box.width() / 32.0;
    auto p = [&](qreal x, qreal y) { return QPointF(box.x() + x * s, box.y() + y * s); };
    QPainterPath path;
    // The outline runs clockwise from the crown's left cusp and is mirror-symmetric about x = 16
    // (6 and 26, 9 and 23); the last curve ends on the starting point.
    path.moveTo(p(6, 6));
    path.cubicTo(p(9, 2), p(13, 3), p(16, 5));
    path.cubicTo(p(19, 3), p(23, 2), p(26, 6));
    path.cubicTo(p(29, 10), p(27, 16), p(25, 19));
    path.cubicTo(p(24, 23), p(23, 29), p(21, 29));
    path.cubicTo(p(19, 29), p(18, 22), p(16, 20));
    path.cubicTo(p(14, 22), p(13, 29), p(11, 29));
    path.cubicTo(p(9, 29), p(8, 23), p(7, 19));
    path.cubicTo(p(5, 16), p(3, 10), p(6, 6));
    return path;
}

// The save result is ignored, so a file that cannot be written goes unreported.
void Save(const QImage& image, const char* name) {
    image.save(QString::fromLatin1(name), "PNG");
}

void DrawTooth(const char* name, bool badge) {
    QImage image = Canvas();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kInk, 1.6));
    painter.setBrush(kTooth);
    painter.drawPath(ToothPath(QRectF(0, 0, 32, 32)));
    // The badge disc at (25, 25) with radius 5.5 reaches 30.5, inside the 32-pixel canvas, and
    // lies over the tooth's right root.
    if (badge) {
        painter.setBrush(kAccent);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(25, 25), 5.5, 5.5);
    }
    painter.end();
    Save(image, name);
}

void DrawTreeItem() {
    // 16 x 16: the items of the patient tree and of the series-layout tree.
    QImage image = Canvas(16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kInk, 1.0));
    painter.setBrush(kTooth);
    // The box starts half a pixel down, which shifts the whole outline by 0.5; the pen is 1.0 here
    // against 1.6 at 32 pixels.
    painter.drawPath(ToothPath(QRectF(0, 0.5, 16, 16)));
    painter.end();
    Save(image, "icon136.png");
}

void DrawNewPatient() {
    QImage image = Canvas();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kInk);
    painter.drawEllipse(QPointF(13, 9), 6, 6);
    QPainterPath body;
    body.moveTo(2, 30);
    // The shoulders are one curve from (2, 30) to (24, 30); closeSubpath adds the straight bottom
    // edge, so the filled shape is a half dome.
    body.cubicTo(2, 19, 24, 19, 24, 30);
    body.closeSubpath();
    painter.drawPath(body);
    painter.setBrush(kAccent);
    // Two 3-wide bars cross in the square from x 23 to 26 and y 19 to 22, forming the plus beside
    // the figure.
    painter.drawRect(QRectF(23, 14, 3, 13));
    painter.drawRect(QRectF(18, 19, 13, 3));
    painter.end();
    Save(image, "icon133.png");
}

void DrawSearch() {
    QImage image = Canvas();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kInk, 3.5));
    painter.setBrush(QColor(0xdd, 0xee, 0xf8));
    painter.drawEllipse(QPointF(13, 13), 9, 9);
    painter.setPen(QPen(kInk, 5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(20, 20), QPointF(28, 28));
    painter.end();
    Save(image, "icon141.png");
}

void DrawTile() {
    QImage image = Canvas();
    QPainter painter(&image);
    painter.setPen(QPen(kInk, 1));
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 2; ++col) {
            // Without antialiasing, the integer squares fall on whole pixels: cells start at 3 and
            // 17, are 12 wide with a 2-pixel gap, and the two on the diagonal (row equal to col)
            // take the accent.
            painter.setBrush(row == col ? kAccent : QColor(0xdd, 0xee, 0xf8));
            painter.drawRect(3 + col * 14, 3 + row * 14, 12, 12);
        }
    }
    painter.end();
    Save(image, "icon134.png");
}

void DrawPlay() {
    QImage image = Canvas();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kInk, 2));
    painter.setBrush(QColor(0xdd, 0xee, 0xf8));
    painter.drawRoundedRect(QRectF(2, 4, 28, 24), 4, 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kAccent);
    const QPointF triangle[] = {{12, 10}, {12, 22}, {23, 16}};
    painter.drawPolygon(triangle, 3);
    painter.end();
    Save(image, "icon159.png");
}

void DrawEdit() {
    QImage image = Canvas();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kInk, 1.5));
    painter.setBrush(QColor(0xdd, 0xee, 0xf8));
    painter.drawRect(QRectF(3, 5, 20, 24));
    painter.translate(18, 16);
    painter.rotate(45);
    painter.setBrush(QColor(0xf2, 0xb1, 0x34));
    painter.drawRect(QRectF(-3, -14, 6, 20));
    painter.setBrush(kInk);
    const QPointF tip[] = {{-3, 6}, {3, 6}, {0, 11}};
    painter.drawPolygon(tip, 3);
    painter.end();
    Save(image, "icon135.png");
}

void DrawSplash() {
    // 641 x 426, 24-bit; magenta outside the panel is cut away by the window's region, so the panel
    // edge is drawn without blending into the key colour.
    QImage image(641, 426, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kInk);
    painter.drawRoundedRect(QRect(20, 20, 601, 386), 28, 28);
    // Antialiasing is turned on only after the outer panel; every later shape lies inside that
    // panel, so its blended edges mix with ink, not with the key colour.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x27, 0x63, 0x98));
    painter.drawRoundedRect(QRectF(40, 40, 561, 250), 18, 18);
    painter.save();
    painter.translate(70, 70);
    // At 5.5 times, the 32-unit tooth is 176 pixels square, from (70, 70) to (246, 246). That
    // keeps it inside the inner panel's bottom at 290 and just left of the title at x 250; the 1.2
    // pen scales too, to 6.6 pixels.
    painter.scale(5.5, 5.5);
    painter.setPen(QPen(kInk, 1.2));
    painter.setBrush(kTooth);
    painter.drawPath(ToothPath(QRectF(0, 0, 32, 32)));
    // Restore drops the scale before the text, which is laid out in plain pixels.
    painter.restore();
    painter.setPen(Qt::white);
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(64);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRect(250, 90, 340, 80), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Dicom"));
    QFont subtitle(QStringLiteral("DejaVu Sans"));
    subtitle.setPixelSize(22);
    painter.setFont(subtitle);
    painter.setPen(QColor(0xcf, 0xe6, 0xf5));
    painter.drawText(QRect(252, 170, 340, 60), Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("Dental imaging workstation"));
    // The band behind the start-up text (left 85, top 316, right 466, bottom 338).
    painter.setBrush(QColor(0x16, 0x3a, 0x5c));
    painter.setPen(Qt::NoPen);
    // The band, x 75 to 476 and y 310 to 344, leaves 10 pixels beside the start-up text area and 6
    // above and below it.
    painter.drawRoundedRect(QRectF(75, 310, 401, 34), 8, 8);
    painter.end();
    Save(image, "bitmap188.png");
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    DrawTooth("icon128.png", true);
    DrawTooth("icon138.png", false);
    DrawNewPatient();
    DrawTreeItem();
    DrawSearch();
    DrawTile();
    DrawPlay();
    DrawEdit();
    DrawSplash();
    return 0;
}
