#include "general/BoxColours.h"

#include "platform/controlhost/OleColor.h"

#include <QPalette>
#include <QWidget>

namespace bd::general {

void BoxColours::PaintBackground(QWidget* control, uint32_t ole) {
    if (!control) return;
    QPalette p = control->palette();
    p.setColor(QPalette::Base, bd::olecolor::oleToColor(ole));
    control->setPalette(p);
}

} // namespace bd::general
