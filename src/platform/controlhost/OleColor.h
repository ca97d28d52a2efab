#pragma once
// OLE colours, as the program's models and the controls' properties hold them: 0x00BBGGRR, or
// 0x800000nn for system colour nn, taken from the application palette. Header only, like the
// protocol, so that the control libraries use it without linking the program.
#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <cstdint>

namespace bd::olecolor {

// System colour indexes (the low byte of an OLE system colour) that the controls draw with.
enum : uint32_t {
    COLOR_ACTIVECAPTION = 0x02,
    COLOR_BTNFACE = 0x0F,
    COLOR_BTNSHADOW = 0x10,
    COLOR_BTNHIGHLIGHT = 0x14,
    COLOR_3DDKSHADOW = 0x15,
    COLOR_3DLIGHT = 0x16,
};

inline bool isSystemColor(uint32_t ole) {
    return (ole & 0xFF000000u) == 0x80000000u;
}

inline QColor oleToColor(uint32_t ole) {
    if (!isSystemColor(ole)) return QColor(int(ole & 0xFF), int((ole >> 8) & 0xFF), int((ole >> 16) & 0xFF));
    const QPalette pal = qGuiApp ? QGuiApplication::palette() : QPalette();
    switch (ole & 0xFFu) {
    case COLOR_ACTIVECAPTION:
    case 0x0D: // highlight
        return pal.color(QPalette::Highlight);
    case 0x05: // window background
        return pal.color(QPalette::Base);
    case 0x06: // window frame
        return pal.color(QPalette::Dark);
    case 0x07: // menu text
    case 0x08: // window text
        return pal.color(QPalette::Text);
    case 0x0E: // highlight text
        return pal.color(QPalette::HighlightedText);
    case COLOR_BTNFACE:
        return pal.color(QPalette::Button);
    case COLOR_BTNSHADOW:
        return pal.color(QPalette::Dark);
    case 0x11: // grey text
        return pal.color(QPalette::PlaceholderText);
    case 0x12: // button text
        return pal.color(QPalette::ButtonText);
    case COLOR_BTNHIGHLIGHT:
        return pal.color(QPalette::Light);
    case COLOR_3DDKSHADOW:
        return pal.color(QPalette::Shadow);
    case COLOR_3DLIGHT:
        return pal.color(QPalette::Midlight);
    case 0x17: // tooltip text
        return pal.color(QPalette::ToolTipText);
    case 0x18: // tooltip background
        return pal.color(QPalette::ToolTipBase);
    default: // scroll bars, desktop, menu and the rest
        return pal.color(QPalette::Window);
    }
}

inline QColor systemColor(uint32_t index) {
    return oleToColor(0x80000000u | index);
}

inline uint32_t colorToOle(const QColor& c) {
    return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

} // namespace bd::olecolor
