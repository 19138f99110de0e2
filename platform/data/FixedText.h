#pragma once
// Fixed-length (CHAR) text: the one owner of its rules, asked by the driver, the
// datasets, the controls, the find bar and the live updates alike.
//
// The database pads a CHAR value with ASCII blanks to its declared number of
// characters. Those blanks are padding, not content: a value is kept and compared
// without them (Unpadded) and given back padded when the database's form is wanted
// (Padded). A value is "no value" when nothing but white space is left of it (any
// kind: the full-width space an input method types too); an edit that shows a padded
// value has the blanks after its text as room to type into (PaddingFrom).
//
// A TFixedText is a view: it does not own the bytes, which must outlive it.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

class TFixedText {
public:
    constexpr TFixedText() = default;
    constexpr explicit TFixedText(QByteArrayView Stored) : FBytes(Stored) {}

    // The bytes without the blanks that pad them.
    QByteArrayView Unpadded() const { return Unpadded(FBytes); }
    // The bytes padded with Blanks more blanks (the blanks a value kept unpadded lacks).
    QByteArray Padded(int Blanks) const {
        QByteArray out = FBytes.toByteArray();
        if (Blanks > 0) out.append(Blanks, ' ');
        return out;
    }
    // Compared padding aside: "A1" and "A1   " are the same value.
    int Compare(TFixedText Other) const { return Unpadded().compare(Other.Unpadded()); }
    friend bool operator==(TFixedText A, TFixedText B) { return A.Unpadded() == B.Unpadded(); }
    friend bool operator<(TFixedText A, TFixedText B) { return A.Compare(B) < 0; }

    static QByteArrayView Unpadded(QByteArrayView Stored) {
        qsizetype n = Stored.size();
        while (n > 0 && Stored[n - 1] == ' ')
            --n;
        return Stored.first(n);
    }
    static QStringView Unpadded(QStringView Text) {
        qsizetype n = Text.size();
        while (n > 0 && Text[n - 1] == u' ')
            --n;
        return Text.first(n);
    }
    // Text without the white space (any kind) at its end: what is left of a value once
    // its padding, and blanks typed after it, are gone.
    static QStringView Trailing(QStringView Text) {
        qsizetype n = Text.size();
        while (n > 0 && Text[n - 1].isSpace())
            --n;
        return Text.first(n);
    }
    // The one "no value" rule: empty, or nothing but white space.
    static bool IsNoValue(QStringView Text) { return Trailing(Text).isEmpty(); }
    // Where the padding at the end of Text begins, no earlier than From: the room a
    // padded value in an edit has for what is typed into it.
    static qsizetype PaddingFrom(QStringView Text, qsizetype From) {
        qsizetype n = Text.size();
        while (n > From && Text[n - 1] == u' ')
            --n;
        return n;
    }

private:
    QByteArrayView FBytes;
};
