// Draws the record toolbar's glyphs into PNG files:
//   toolbargen <output folder>
// Sizes follow the window's toolbar: 16 x 16 for add, delete, modify, save and
// restore; 32 x 16 (normal and disabled image side by side) for first and last;
// 15 x 15 for previous and next; 20 x 16 for close. The PNGs are then pasted into
// the stored window description as the buttons' glyph data. Run it again after
// changing the artwork.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

using Painting = std::function<void(QPainter&)>;

// Runs one glyph painter on a fresh W by H canvas. Each painter sets its own pens and brushes but
// relies on the antialiasing switched on here, and its coordinates count from the top left corner.
QImage Draw(int W, int H, const Painting& paint) {
    QImage img(W, H, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it must be cleared before painting; whatever the
    // painter leaves untouched stays transparent.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    paint(p);
    return img;
}

// The disabled image: the normal image's shape in grey, embossed with a white shadow.
QImage Disabled(const QImage& normal) {
    QImage out(normal.size(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    // The white shadow goes down first, one pixel right and down, so that the grey pass can cover
    // it. With (5,5) and (6,6) both solid, the white put at (6,6) is overwritten with grey; white
    // survives only where the shape itself has no pixel.
    for (int y = 0; y < normal.height(); ++y)
        for (int x = 0; x < normal.width(); ++x) {
            const int a = qAlpha(normal.pixel(x, y));
            // Fainter antialiased edge pixels (alpha 96 or less) are dropped, so the result is
            // either fully opaque or fully transparent. The bounds test skips shadows that would
            // fall outside the image, such as from x = 15 in a 16 pixel wide one.
            if (a > 96 && x + 1 < out.width() && y + 1 < out.height())
                out.setPixel(x + 1, y + 1, qRgba(255, 255, 255, 255));
        }
    for (int y = 0; y < normal.height(); ++y)
        for (int x = 0; x < normal.width(); ++x) {
            const int a = qAlpha(normal.pixel(x, y));
            if (a > 96) out.setPixel(x, y, qRgba(128, 128, 128, 255));
        }
    return out;
}

// Doubles the width: a 16 x 16 glyph gives 32 x 16, with the disabled image starting at x = 16.
QImage SideBySide(const QImage& normal) {
    QImage out(normal.width() * 2, normal.height(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage(0, 0, normal);
    p.drawImage(normal.width(), 0, Disabled(normal));
    return out;
}

const QColor Ink(20, 40, 110);

// The page that the add and modify glyphs paint over. Coordinates end in .5 so that a 1 pixel pen
// fills whole pixels instead of blurring across two. It leaves its grey pen and white brush set.
void Document(QPainter& p) {
    QPainterPath page;
    page.moveTo(2.5, 1.5);
    page.lineTo(9.5, 1.5);
    page.lineTo(12.5, 4.5);
    page.lineTo(12.5, 14.5);
    page.lineTo(2.5, 14.5);
    page.closeSubpath();
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.drawLine(QPointF(9.5, 1.5), QPointF(9.5, 4.5));
    p.drawLine(QPointF(9.5, 4.5), QPointF(12.5, 4.5));
}

void AddGlyph(QPainter& p) {
    Document(p);
    // Without this the bars would be outlined with the page's grey pen. Both bars are centred on
    // (12, 11), which makes the plus symmetrical.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 150, 40));
    p.drawRect(QRectF(8, 10, 8, 2));
    p.drawRect(QRectF(11, 7, 2, 8));
}

void DeleteGlyph(QPainter& p) {
    p.setPen(QPen(QColor(200, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
}

void EditGlyph(QPainter& p) {
    Document(p);
    // The flat cap ends the shaft exactly at (6, 12), where the thinner tip begins.
    p.setPen(QPen(QColor(200, 140, 20), 3, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(6, 12), QPointF(14, 4));
    p.setPen(QPen(Ink, 1.5));
    p.drawLine(QPointF(4.5, 14), QPointF(6, 12));
}

void SaveGlyph(QPainter& p) {
    p.setPen(QPen(QColor(20, 30, 80), 1));
    p.setBrush(QColor(50, 80, 170));
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(4.5, 9.5, 7, 5));
}

void RestoreGlyph(QPainter& p) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(190, 90, 20), 2.2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, with negative spans running clockwise: from
    // the top, 250 degrees round to the left side just below the middle. The arrowhead sits at the
    // starting end, pointing left.
    p.drawArc(QRectF(3, 3.5, 10, 9), 90 * 16, -250 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 90, 20));
    p.drawPolygon(QPolygonF({QPointF(1, 4), QPointF(7.5, 0.5), QPointF(7.5, 7.5)}));
}

// Fills the box x, y, w, h with a triangle whose tip is halfway down the left or right side.
void Triangle(QPainter& p, double x, double y, double w, double h, bool left) {
    p.setPen(Qt::NoPen);
    p.setBrush(Ink);
    if (left)
        p.drawPolygon(QPolygonF({QPointF(x + w, y), QPointF(x + w, y + h), QPointF(x, y + h / 2)}));
    else
        p.drawPolygon(QPolygonF({QPointF(x, y), QPointF(x, y + h), QPointF(x + w, y + h / 2)}));
}

void FirstGlyph(QPainter& p) {
    // The bar ends at x = 5, just where the triangle's tip touches it; the last glyph mirrors this
    // about x = 8.
    p.fillRect(QRectF(3, 3, 2, 10), Ink);
    Triangle(p, 5, 3, 8, 10, true);
}

void LastGlyph(QPainter& p) {
    Triangle(p, 3, 3, 8, 10, false);
    p.fillRect(QRectF(11, 3, 2, 10), Ink);
}

void CloseGlyph(QPainter& p) {
    // An open door with an arrow leaving through it.
    p.setPen(QPen(QColor(90, 60, 30), 1));
    p.setBrush(QColor(170, 120, 60));
    p.drawRect(QRectF(1.5, 1.5, 9, 13));
    p.setBrush(QColor(120, 80, 40));
    p.drawPolygon(
        QPolygonF({QPointF(1.5, 1.5), QPointF(6.5, 3.5), QPointF(6.5, 15.5), QPointF(1.5, 14.5)}));
    p.setPen(QPen(QColor(200, 30, 30), 2.2, Qt::SolidLine, Qt::FlatCap));
    // The shaft runs to x = 16, one pixel into the head that starts at 15, so no gap shows between
    // them.
    p.drawLine(QPointF(9, 8), QPointF(16, 8));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 30, 30));
    p.drawPolygon(QPolygonF({QPointF(15, 4), QPointF(19.5, 8), QPointF(15, 12)}));
}

// The .png suffix also selects the format QImage writes. A failure is reported here, and the
// result only feeds the exit code.
bool Save(const QString& folder, const QString& name, const QImage& img) {
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!img.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Qt removes the options it recognises from argc and argv, so the count below sees only what
    // is left.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: toolbargen <output folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    bool ok = true;
    // With &= the call on the right runs even after an earlier failure, so one unwritable file
    // does not stop the rest; the exit code is then 1.
    ok &= Save(out, QStringLiteral("add"), Draw(16, 16, AddGlyph));
    ok &= Save(out, QStringLiteral("delete"), Draw(16, 16, DeleteGlyph));
    ok &= Save(out, QStringLiteral("modify"), Draw(16, 16, EditGlyph));
    ok &= Save(out, QStringLiteral("save"), Draw(16, 16, SaveGlyph));
    ok &= Save(out, QStringLiteral("restore"), Draw(16, 16, RestoreGlyph));
    ok &= Save(out, QStringLiteral("first"), SideBySide(Draw(16, 16, FirstGlyph)));
    ok &= Save(out, QStringLiteral("last"), SideBySide(Draw(16, 16, LastGlyph)));
    ok &= Save(out, QStringLiteral("previous"),
               Draw(15, 15, [](QPainter& p) { Triangle(p, 3.5, 2, 8, 11, true); }));
    ok &= Save(out, QStringLiteral("next"),
               Draw(15, 15, [](QPainter& p) { Triangle(p, 3.5, 2, 8, 11, false); }));
    ok &= Save(out, QStringLiteral("close"), Draw(20, 16, CloseGlyph));
    return ok ? 0 : 1;
}
