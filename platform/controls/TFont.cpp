#include "platform/controls/TFont.h"

#include <QFontDatabase>
#include <QStringList>

#include <cmath>

TFont::TFont(QObject* Parent) : QObject(Parent) {}

void TFont::SetName(const QString& Value) {
    if (Value == FName) return;
    FName = Value;
    Changed();
}

void TFont::SetHeight(int Value) {
    if (Value == FHeight) return;
    FHeight = Value;
    Changed();
}

int TFont::Size() const {
    return int(std::lround(-FHeight * 72.0 / 96.0));
}

void TFont::SetSize(int Value) {
    SetHeight(-int(std::lround(Value * 96.0 / 72.0)));
}

void TFont::SetCharset(TFontCharset Value) {
    if (Value == FCharset) return;
    FCharset = Value;
    Changed();
}

void TFont::SetColor(TColor Value) {
    if (Value == FColor) return;
    FColor = Value;
    Changed();
}

void TFont::SetStyle(TFontStyles Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    Changed();
}

bool TFont::Equals(const TFont* Other) const {
    return Other && FName == Other->FName && FHeight == Other->FHeight &&
           FCharset == Other->FCharset && FColor == Other->FColor && FStyle == Other->FStyle;
}

void TFont::Assign(const TFont* Source) {
    if (!Source || Equals(Source)) return;
    FName = Source->FName;
    FHeight = Source->FHeight;
    FCharset = Source->FCharset;
    FColor = Source->FColor;
    FStyle = Source->FStyle;
    Changed();
}

void TFont::Changed() {
    OnChange(this);
}

void TFont::InstallSubstitutes() {
    static bool done = false;
    if (done) return;
    done = true;
    // The Ming faces of Traditional Chinese Windows do not exist here; the AR PL Ming
    // face has the same design and covers Big5.
    const QStringList ming = {QStringLiteral("AR PL UMing TW"), QStringLiteral("AR PL UMing HK"),
                              QStringLiteral("AR PL New Sung"),
                              QStringLiteral("Noto Serif CJK TC")};
    for (const QString& face : {QStringLiteral("細明體"), QStringLiteral("新細明體"),
                                QStringLiteral("MingLiU"), QStringLiteral("PMingLiU")})
        QFont::insertSubstitutions(face, ming);
    const QStringList sans = {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                              QStringLiteral("AR PL UMing TW")};
    for (const QString& face : {QStringLiteral("MS Sans Serif"), QStringLiteral("Tahoma"),
                                QStringLiteral("MS Shell Dlg"), QStringLiteral("MS Shell Dlg 2")})
        QFont::insertSubstitutions(face, sans);
}

QFont TFont::ToQFont() const {
    InstallSubstitutes();
    QFont f(FName);
    // A negative height is the em size in pixels; a positive one the cell height, of
    // which the em size is about four fifths.
    const int px = FHeight < 0 ? -FHeight : std::max(1, int(std::lround(FHeight * 0.8)));
    f.setPixelSize(std::max(1, px));
    f.setBold(FStyle.testFlag(Graphics::fsBold));
    f.setItalic(FStyle.testFlag(Graphics::fsItalic));
    f.setUnderline(FStyle.testFlag(Graphics::fsUnderline));
    f.setStrikeOut(FStyle.testFlag(Graphics::fsStrikeOut));
    // Bitmap-like crispness of the original faces: no hinting games, but no AA blur
    // either at small sizes.
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}
