/*
 * Holds one image and reports its changes. Every change, whether from bytes, a file, a resource or
 * another bitmap, ends in SetImage, which stores the image and then fires OnChange. The loaders
 * decode into a local image first, so a failure throws before the stored image is touched or the
 * event fires.
 */
#include "platform/controls/TBitmap.h"

#include <QBuffer>
#include <QFile>

#include <stdexcept>

TBitmap::TBitmap(QObject* Parent) : QObject(Parent) {}

void TBitmap::SetImage(const QImage& Value) {
    FImage = Value;
    Changed();
}

// Encodes afresh on each call, so the bytes can differ from those given to SetData: a BMP set
// there is read back as PNG.
QByteArray TBitmap::Data() const {
    if (FImage.isNull()) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    FImage.save(&buffer, "PNG");
    return bytes;
}

void TBitmap::SetData(const QByteArray& Value) {
    if (Value.isEmpty()) {
        Clear();
        return;
    }
    QImage img;
    if (!img.loadFromData(Value)) throw std::runtime_error("Bitmap data is not a valid image");
    SetImage(img);
}

void TBitmap::Assign(const TBitmap* Source) {
    // Self-assignment fires no OnChange; a null Source clears the image and does.
    if (Source == this) return;
    SetImage(Source ? Source->FImage : QImage());
}

void TBitmap::Clear() {
    SetImage(QImage());
}

void TBitmap::LoadFromFile(const QString& FileName) {
    QImage img;
    if (!img.load(FileName))
        throw std::runtime_error(
            QStringLiteral("Cannot load image %1").arg(FileName).toStdString());
    SetImage(img);
}

void TBitmap::LoadFromResourceName(const QString& ResName) {
    if (ResName.isEmpty()) throw std::runtime_error("Resource name is empty");
    for (const QString& dir : {QStringLiteral(":/"), QStringLiteral(":/glyphs/")})
        for (const QString& ext : {QString(), QStringLiteral(".png"), QStringLiteral(".bmp")}) {
            const QString path = dir + ResName + ext;
            // Only a missing path moves the search on; a file that exists but cannot be decoded
            // ends it with an error.
            if (!QFile::exists(path)) continue;
            QImage img;
            if (!img.load(path))
                throw std::runtime_error(
                    QStringLiteral("Resource %1 is not a valid image").arg(ResName).toStdString());
            SetImage(img);
            return;
        }
    throw std::runtime_error(QStringLiteral("Resource %1 not found").arg(ResName).toStdString());
}

void TBitmap::Changed() {
    OnChange(this);
}
