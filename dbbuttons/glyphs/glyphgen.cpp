// Draws the kit's default glyphs and its palette image into PNG files:
//   glyphgen <output folder>
// Each dbn_ glyph holds two images side by side, the normal one and the disabled one;
// the disabled image is the normal image's shape embossed in grey with a white
// shadow, so it reads as disabled on a button face. All images use at most 16
// colours (15 of the standard 16-colour palette plus transparency). Run it again
// after changing the artwork and commit the PNGs.

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

const QColor Black(0, 0, 0), Maroon(128, 0, 0), Green(0, 128, 0), Navy(0, 0, 128),
    Purple(128, 0, 128), Teal(0, 128, 128), Silver(192, 192, 192), Gray(128, 128, 128),
    Red(255, 0, 0), Lime(0, 255, 0), Yellow(255, 255, 0), Blue(0, 0, 255), Fuchsia(255, 0, 255),
    Aqua(0, 255, 255), White(255, 255, 255);

QList<QRgb> Palette() {
    QList<QRgb> p{qRgba(0, 0, 0, 0)};
    for (const QColor& c : {Black, Maroon, Green, Navy, Purple, Teal, Silver, Gray, Red, Lime,
                            Yellow, Blue, Fuchsia, Aqua, White})
        p.push_back(c.rgb());
    return p;
}

using Painting = std::function<void(QPainter&)>;

// One image of W x H pixels drawn without antialiasing, so every pixel is one of the
// palette's colours.
QImage Draw(int W, int H, const Painting& paint) {
    QImage img(W, H, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    paint(p);
    return img;
}

QImage Disabled(const QImage& normal) {
    QImage out(normal.size(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    auto opaque = [&](int x, int y) { return qAlpha(normal.pixel(x, y)) > 0; };
    for (int y = 0; y < normal.height(); ++y)
        for (int x = 0; x < normal.width(); ++x)
            if (opaque(x, y) && x + 1 < out.width() && y + 1 < out.height())
                out.setPixel(x + 1, y + 1, White.rgb());
    for (int y = 0; y < normal.height(); ++y)
        for (int x = 0; x < normal.width(); ++x)
            if (opaque(x, y)) out.setPixel(x, y, Gray.rgb());
    return out;
}

QImage ToPalette(const QImage& img) {
    const QList<QRgb> pal = Palette();
    QImage out(img.size(), QImage::Format_Indexed8);
    out.setColorTable(pal);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            int index = 0;
            if (qAlpha(c) != 0) {
                index = int(pal.indexOf(qRgb(qRed(c), qGreen(c), qBlue(c))));
                if (index < 0) {
                    std::fprintf(stderr, "colour %08x is not in the palette\n", c);
                    std::exit(1);
                }
            }
            out.setPixel(x, y, uint(index));
        }
    return out;
}

void Save(const QImage& img, const QString& path) {
    if (!ToPalette(img).save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    std::printf("%s %dx%d\n", qPrintable(path), img.width(), img.height());
}

// A glyph: the normal image of CellW x 13 and its disabled copy to the right.
void Glyph(const QString& dir, const QString& name, int cellW, const Painting& paint) {
    const QImage normal = Draw(cellW, 13, paint);
    QImage both(cellW * 2, 13, QImage::Format_ARGB32);
    both.fill(Qt::transparent);
    QPainter p(&both);
    p.drawImage(0, 0, normal);
    p.drawImage(cellW, 0, Disabled(normal));
    p.end();
    Save(both, dir + QStringLiteral("/dbn_") + name + QStringLiteral(".png"));
}

// A solid triangle pointing left (dir -1) or right (dir +1), tip at (tipX, 6), its
// base five columns away, one pixel narrower per row from the middle.
void Triangle(QPainter& p, int tipX, int dir, const QColor& fill) {
    for (int y = 1; y <= 11; ++y) {
        const int d = y < 6 ? 6 - y : y - 6;
        for (int x = tipX + dir * d; x != tipX + dir * 6; x += dir)
            p.fillRect(x, y, 1, 1, fill);
    }
}

// A line of Thick pixels' height through the given points.
void Stroke(QPainter& p, const QPolygon& points, int thick, const QColor& c) {
    p.setPen(QPen(c, 1));
    for (int t = 0; t < thick; ++t)
        p.drawPolyline(points.translated(0, t));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: glyphgen <output folder>\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);

    Glyph(dir, "FIRST", 14, [](QPainter& p) {
        p.fillRect(2, 1, 2, 11, Navy);
        Triangle(p, 5, +1, Navy);
    });
    Glyph(dir, "PRIOR", 10, [](QPainter& p) { Triangle(p, 2, +1, Navy); });
    Glyph(dir, "NEXT", 10, [](QPainter& p) { Triangle(p, 7, -1, Navy); });
    Glyph(dir, "LAST", 14, [](QPainter& p) {
        Triangle(p, 8, -1, Navy);
        p.fillRect(10, 1, 2, 11, Navy);
    });
    Glyph(dir, "INSERT", 14, [](QPainter& p) {
        p.fillRect(2, 5, 11, 3, Green);
        p.fillRect(6, 1, 3, 11, Green);
    });
    Glyph(dir, "DELETE", 14, [](QPainter& p) { p.fillRect(2, 5, 11, 3, Maroon); });
    Glyph(dir, "EDIT", 14, [](QPainter& p) {
        // A pencil lying from bottom left to top right.
        for (int i = 0; i < 8; ++i) {
            p.fillRect(3 + i, 9 - i, 1, 1, Black);   // upper edge
            p.fillRect(4 + i, 10 - i, 1, 1, Yellow); // body
            p.fillRect(5 + i, 10 - i, 1, 1, Yellow);
            p.fillRect(5 + i, 11 - i, 1, 1, Black); // lower edge
        }
        p.fillRect(11, 2, 1, 1, Red);
        p.fillRect(12, 2, 1, 1, Red);
        p.fillRect(12, 3, 1, 1, Red);
        p.fillRect(2, 11, 1, 1, Black); // point
        p.fillRect(3, 10, 1, 1, Black);
        p.fillRect(2, 10, 1, 1, Black);
        p.fillRect(3, 11, 1, 1, Black);
    });
    Glyph(dir, "POST", 14, [](QPainter& p) {
        Stroke(p, QPolygon({QPoint(2, 5), QPoint(5, 8), QPoint(11, 2)}), 3, Green);
    });
    Glyph(dir, "CANCEL", 14, [](QPainter& p) {
        p.setPen(QPen(Maroon, 1));
        for (int t = 0; t < 2; ++t) {
            p.drawLine(2 + t, 1, 11 + t, 10);
            p.drawLine(11 + t, 1, 2 + t, 10);
        }
    });
    Glyph(dir, "REFRESH", 14, [](QPainter& p) {
        // Three quarters of a circle and the arrow head at its open end.
        p.setPen(QPen(Teal, 2, Qt::SolidLine, Qt::FlatCap));
        p.drawArc(QRect(2, 2, 9, 9), 90 * 16, 270 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(Teal);
        p.drawPolygon(QPolygon({QPoint(7, 0), QPoint(12, 3), QPoint(7, 6)}));
    });

    // The designer's palette image: a raised button face carrying a small table of
    // rows and a navigation arrow.
    Save(Draw(24, 24,
              [](QPainter& p) {
                  p.fillRect(1, 1, 22, 22, Silver);
                  p.fillRect(1, 1, 22, 1, White);
                  p.fillRect(1, 1, 1, 22, White);
                  p.fillRect(1, 22, 22, 1, Black);
                  p.fillRect(22, 1, 1, 22, Black);
                  p.fillRect(2, 21, 20, 1, Gray);
                  p.fillRect(21, 2, 1, 20, Gray);
                  // the table: a header row and three data rows
                  p.fillRect(4, 4, 11, 3, Navy);
                  for (int r = 0; r < 3; ++r) {
                      p.fillRect(4, 8 + 3 * r, 11, 2, White);
                      p.fillRect(4, 10 + 3 * r, 11, 1, Gray);
                  }
                  p.fillRect(4, 11, 11, 2, Yellow); // the current row
                  // the arrow
                  for (int y = 0; y < 9; ++y) {
                      const int d = y < 4 ? y : 8 - y;
                      p.fillRect(16, 8 + y, d + 1, 1, Green);
                  }
              }),
         dir + QStringLiteral("/TDBSPEEDBUTTON.png"));
    return 0;
}
