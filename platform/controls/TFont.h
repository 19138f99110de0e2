#pragma once
// A control's font as the stored form description names it (Font.Name, Font.Height,
// Font.Charset, Font.Color, Font.Style), mapped onto a QFont.
//
// Height follows the stored convention: negative is the character height in pixels
// without internal leading (the em size), positive the cell height. OnChange fires
// after every actual change, with the font as sender; assigning equal values fires
// nothing. Faces that do not exist here are substituted (a Ming face for the
// Traditional Chinese Ming faces) when the QFont is built.

#include "platform/classes/TEvent.h"
#include "platform/controls/Graphics.h"

#include <QFont>
#include <QObject>
#include <QString>

class TFont : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(int Size READ Size WRITE SetSize STORED false)
    Q_PROPERTY(Graphics::TFontCharset Charset READ Charset WRITE SetCharset)
    Q_PROPERTY(Graphics::TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(Graphics::TFontStyles Style READ Style WRITE SetStyle)
public:
    explicit TFont(QObject* Parent = nullptr);

    QString Name() const { return FName; }
    void SetName(const QString& Value);
    int Height() const { return FHeight; }
    void SetHeight(int Value);
    // Points at 96 pixels per inch; derived from Height.
    int Size() const;
    void SetSize(int Value);
    TFontCharset Charset() const { return FCharset; }
    void SetCharset(TFontCharset Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value);

    // Copies every attribute of Source; fires OnChange once when anything differed.
    void Assign(const TFont* Source);
    bool Equals(const TFont* Other) const;

    QFont ToQFont() const;
    QColor ToQColor() const { return Graphics::ColorToQColor(FColor); }

    TNotifyEvent OnChange;

    // Registers the faces that stand in for the Ming faces of Traditional Chinese;
    // safe to call more than once.
    static void InstallSubstitutes();

private:
    void Changed();

    QString FName = QStringLiteral("MS Sans Serif");
    int FHeight = -11;
    TFontCharset FCharset = Graphics::DEFAULT_CHARSET;
    TColor FColor = Graphics::clWindowText;
    TFontStyles FStyle;
};
