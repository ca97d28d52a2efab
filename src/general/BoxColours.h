#pragma once
// The back colours of the designer's text boxes and of the windows it opens, as OLE colours.
#include <cstdint>

class QWidget;

namespace bd::general {

struct BoxColours {
    static constexpr uint32_t ColorWindow = 0x80000005;
    // Marks a field the user must correct.
    static constexpr uint32_t ColorError = 0x8080FF;
    // Back colour of a text box as an OLE colour.
    static void PaintBackground(QWidget* control, uint32_t ole);
};

} // namespace bd::general
