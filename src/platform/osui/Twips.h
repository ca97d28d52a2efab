#pragma once
// Twips convert at 15 per pixel (96 dpi). OLE colours convert in platform/controlhost/OleColor.h.

namespace bd::os {

constexpr int kTwipsPerPixel = 15;
inline int twipsToPixels(double twips) {
    return int(twips / kTwipsPerPixel + (twips >= 0 ? 0.5 : -0.5));
}
inline int pixelsToTwips(int px) {
    return px * kTwipsPerPixel;
}

} // namespace bd::os
