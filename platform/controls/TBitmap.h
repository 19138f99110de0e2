#pragma once
// An image owned by a control (a speed button's glyph). The stored form description
// keeps it in the Data property as PNG bytes.
//
// OnChange fires after every change of the image (loading, assigning, clearing, setting
// Data), with the bitmap as sender. It is a single handler: code that wants to hear of
// changes too keeps the current handler and calls it from its own.
//
// Loading from a missing file or resource, or from bytes that are no image, fails with
// std::runtime_error and leaves the image unchanged.

#include "platform/classes/TEvent.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

class TBitmap : public QObject {
    Q_OBJECT
    Q_PROPERTY(QByteArray Data READ Data WRITE SetData)
public:
    explicit TBitmap(QObject* Parent = nullptr);

    bool Empty() const { return FImage.isNull(); }
    int Width() const { return FImage.width(); }
    int Height() const { return FImage.height(); }
    const QImage& Image() const { return FImage; }
    void SetImage(const QImage& Value);

    // PNG bytes of the image; empty when the bitmap is empty. Setting empty bytes
    // clears the image.
    QByteArray Data() const;
    void SetData(const QByteArray& Value);

    void Assign(const TBitmap* Source);
    void Clear();
    void LoadFromFile(const QString& FileName);
    // Loads the image resource of that name from the program's resources: ":/Name",
    // ":/Name.png", ":/Name.bmp", then the same under ":/glyphs/".
    void LoadFromResourceName(const QString& ResName);

    TNotifyEvent OnChange;

private:
    void Changed();
    QImage FImage;
};
