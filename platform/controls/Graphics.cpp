#include "platform/controls/Graphics.h"

namespace Graphics {

QColor ColorToQColor(TColor Color) {
    const int v = int(Color);
    if (v < 0) {
        // A light theme close to the classic desktop the forms were laid out on.
        switch (v & 0xFF) {
        case 0:
            return QColor(0xC8, 0xC8, 0xC8); // scroll bar
        case 1:
            return QColor(0x00, 0x00, 0x00); // desktop
        case 2:
            return QColor(0x99, 0xB4, 0xD1); // active caption
        case 3:
            return QColor(0xBF, 0xCD, 0xDB); // inactive caption
        case 4:
            return QColor(0xF0, 0xF0, 0xF0); // menu
        case 5:
            return QColor(0xFF, 0xFF, 0xFF); // window
        case 6:
            return QColor(0x64, 0x64, 0x64); // window frame
        case 7:
            return QColor(0x00, 0x00, 0x00); // menu text
        case 8:
            return QColor(0x00, 0x00, 0x00); // window text
        case 9:
            return QColor(0x00, 0x00, 0x00); // caption text
        case 10:
            return QColor(0xB4, 0xB4, 0xB4); // active border
        case 11:
            return QColor(0xF4, 0xF7, 0xFC); // inactive border
        case 12:
            return QColor(0xAB, 0xAB, 0xAB); // application workspace
        case 13:
            return QColor(0x33, 0x99, 0xFF); // highlight
        case 14:
            return QColor(0xFF, 0xFF, 0xFF); // highlight text
        case 15:
            return QColor(0xF0, 0xF0, 0xF0); // button face
        case 16:
            return QColor(0xA0, 0xA0, 0xA0); // button shadow
        case 17:
            return QColor(0x6D, 0x6D, 0x6D); // grey text
        case 18:
            return QColor(0x00, 0x00, 0x00); // button text
        case 19:
            return QColor(0x43, 0x4E, 0x54); // inactive caption text
        case 20:
            return QColor(0xFF, 0xFF, 0xFF); // button highlight
        case 21:
            return QColor(0x69, 0x69, 0x69); // 3D dark shadow
        case 22:
            return QColor(0xE3, 0xE3, 0xE3); // 3D light
        case 23:
            return QColor(0x00, 0x00, 0x00); // info text
        case 24:
            return QColor(0xFF, 0xFF, 0xE1); // info background
        default:
            return QColor(0xF0, 0xF0, 0xF0);
        }
    }
    if (Color == clNone || Color == clDefault) return QColor();
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

Qt::CursorShape CursorToShape(TCursor Cursor) {
    switch (Cursor) {
    case crNone:
        return Qt::BlankCursor;
    case crCross:
        return Qt::CrossCursor;
    case crIBeam:
        return Qt::IBeamCursor;
    case crSizeNESW:
        return Qt::SizeBDiagCursor;
    case crSizeNS:
        return Qt::SizeVerCursor;
    case crSizeNWSE:
        return Qt::SizeFDiagCursor;
    case crSizeWE:
        return Qt::SizeHorCursor;
    case crUpArrow:
        return Qt::UpArrowCursor;
    case crHourGlass:
    case crSQLWait:
        return Qt::WaitCursor;
    case crDrag:
    case crMultiDrag:
        return Qt::DragCopyCursor;
    case crNoDrop:
    case crNo:
        return Qt::ForbiddenCursor;
    case crHSplit:
        return Qt::SplitHCursor;
    case crVSplit:
        return Qt::SplitVCursor;
    case crAppStart:
        return Qt::BusyCursor;
    case crHelp:
        return Qt::WhatsThisCursor;
    case crHandPoint:
        return Qt::PointingHandCursor;
    case crSizeAll:
        return Qt::SizeAllCursor;
    case crDefault:
    case crArrow:
        break;
    }
    return Qt::ArrowCursor;
}

} // namespace Graphics
