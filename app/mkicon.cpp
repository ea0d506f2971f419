// Draws the program's icon: `quillo-mkicon SIZE FILE.png`. Shapes only (no font), so the
// picture is the same on every machine.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: quillo-mkicon SIZE FILE.png\n");
        return 2;
    }
    const int size = QByteArray(argv[1]).toInt();
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "quillo-mkicon: size %s is not between 16 and 1024\n", argv[1]);
        return 2;
    }
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);   // drawn on a 64 x 64 grid
    // a green tile
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x6f, 0x5c));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    // the ledger: a white page with ruled lines and a red margin
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(13, 9, 32, 44), 3, 3);
    p.setPen(QPen(QColor(0xc0, 0x39, 0x2b), 1.6));
    p.drawLine(QPointF(20, 10), QPointF(20, 52));
    p.setPen(QPen(QColor(0x7f, 0x8c, 0x8d), 1.6));
    for (int i = 0; i < 6; ++i)
        p.drawLine(QPointF(23, 17 + i * 6), QPointF(41, 17 + i * 6));
    // a gold coin over the page's corner
    p.setPen(QPen(QColor(0x9a, 0x6b, 0x00), 2.2));
    p.setBrush(QColor(0xf5, 0xc2, 0x2e));
    p.drawEllipse(QPointF(45, 45), 12, 12);
    // the baht sign on it: a B crossed by an upright stroke
    p.setPen(QPen(QColor(0x9a, 0x6b, 0x00), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(44.5, 36.5), QPointF(44.5, 53.5));
    QPainterPath s;
    s.moveTo(40.5, 39.5);
    s.lineTo(46.5, 39.5);
    s.cubicTo(50.5, 39.5, 50.5, 45, 46.5, 45);
    s.lineTo(40.5, 45);
    s.moveTo(46.5, 45);
    s.cubicTo(51.5, 45, 51.5, 50.5, 46.5, 50.5);
    s.lineTo(40.5, 50.5);
    s.lineTo(40.5, 39.5);
    p.setBrush(Qt::NoBrush);
    p.drawPath(s);
    p.end();
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "quillo-mkicon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
