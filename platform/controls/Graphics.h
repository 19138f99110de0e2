#pragma once
// The drawing vocabulary the stored form description uses: colours (0x00BBGGRR values
// or system colours), font character sets and styles, and mouse cursors, with their
// mapping onto Qt.

#include <QColor>
#include <QCursor>
#include <QFlags>
#include <QObject>

namespace Graphics {
Q_NAMESPACE

// A colour is either an RGB value stored as 0x00BBGGRR or a system colour (the high
// bit set, the low byte naming the system colour). Values outside the named ones are
// valid and are stored as numbers.
enum TColor {
    clBlack = 0x000000,
    clMaroon = 0x000080,
    clGreen = 0x008000,
    clOlive = 0x008080,
    clNavy = 0x800000,
    clPurple = 0x800080,
    clTeal = 0x808000,
    clGray = 0x808080,
    clSilver = 0xC0C0C0,
    clRed = 0x0000FF,
    clLime = 0x00FF00,
    clYellow = 0x00FFFF,
    clBlue = 0xFF0000,
    clFuchsia = 0xFF00FF,
    clAqua = 0xFFFF00,
    clWhite = 0xFFFFFF,
    clNone = 0x1FFFFFFF,
    clDefault = 0x20000000,
    // System colours: -2147483648 + the system colour index.
    clScrollBar = -2147483648,
    clBackground = -2147483647,
    clActiveCaption = -2147483646,
    clInactiveCaption = -2147483645,
    clMenu = -2147483644,
    clWindow = -2147483643,
    clWindowFrame = -2147483642,
    clMenuText = -2147483641,
    clWindowText = -2147483640,
    clCaptionText = -2147483639,
    clActiveBorder = -2147483638,
    clInactiveBorder = -2147483637,
    clAppWorkSpace = -2147483636,
    clHighlight = -2147483635,
    clHighlightText = -2147483634,
    clBtnFace = -2147483633,
    clBtnShadow = -2147483632,
    clGrayText = -2147483631,
    clBtnText = -2147483630,
    clInactiveCaptionText = -2147483629,
    clBtnHighlight = -2147483628,
    cl3DDkShadow = -2147483627,
    cl3DLight = -2147483626,
    clInfoText = -2147483625,
    clInfoBk = -2147483624,
};
Q_ENUM_NS(TColor)

enum TFontCharset {
    ANSI_CHARSET = 0,
    DEFAULT_CHARSET = 1,
    SYMBOL_CHARSET = 2,
    SHIFTJIS_CHARSET = 128,
    HANGEUL_CHARSET = 129,
    GB2312_CHARSET = 134,
    CHINESEBIG5_CHARSET = 136,
    OEM_CHARSET = 255,
};
Q_ENUM_NS(TFontCharset)

enum TFontStyle { fsBold = 0x1, fsItalic = 0x2, fsUnderline = 0x4, fsStrikeOut = 0x8 };
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
Q_FLAG_NS(TFontStyles)

enum TCursor {
    crDefault = 0,
    crNone = -1,
    crArrow = -2,
    crCross = -3,
    crIBeam = -4,
    crSizeNESW = -6,
    crSizeNS = -7,
    crSizeNWSE = -8,
    crSizeWE = -9,
    crUpArrow = -10,
    crHourGlass = -11,
    crDrag = -12,
    crNoDrop = -13,
    crHSplit = -14,
    crVSplit = -15,
    crMultiDrag = -16,
    crSQLWait = -17,
    crNo = -18,
    crAppStart = -19,
    crHelp = -20,
    crHandPoint = -21,
    crSizeAll = -22,
};
Q_ENUM_NS(TCursor)

// The Qt colour a TColor stands for; system colours map to a fixed light theme so the
// window looks the same on every desktop.
QColor ColorToQColor(TColor Color);
// The Qt cursor shape of a TCursor (crDefault: the arrow).
Qt::CursorShape CursorToShape(TCursor Cursor);

} // namespace Graphics

Q_DECLARE_OPERATORS_FOR_FLAGS(Graphics::TFontStyles)

using Graphics::TColor;
using Graphics::TCursor;
using Graphics::TFontCharset;
using Graphics::TFontStyle;
using Graphics::TFontStyles;
