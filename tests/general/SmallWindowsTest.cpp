// The small shared windows: the colour picker and the mail busy window.
#include "common/Seams.h"
#include "common/TestSupport.h"
#include "general/FrmColor.h"
#include "general/General.h"
#include "general/frmMail.h"
#include "platform/controlhost/OleColor.h"
#include "platform/os/Clock.h"
#include "platform/osui/DialogRunner.h"
#include "platform/osui/Twips.h"

#include <QGroupBox>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

using namespace bd;

namespace {
struct Choice {
    QString background, text; // what the palettes showed as picked
    QColor frame1;            // Frame1's back colour after the pick
};

// Runs ElegirColores with the pointer pressed on both palettes, then OK or the close box.
Choice choose(bool accept) {
    Choice e;
    bd::test::ScopedDialogHandler h([&](QDialog* d) {
        auto* f = qobject_cast<FrmColor*>(d);
        if (!f) return int(QDialog::Rejected);
        f->show();
        QTest::mouseClick(f->Picture1, Qt::LeftButton, {}, QPoint(10, 20));
        QTest::mouseClick(f->Picture2, Qt::LeftButton, {}, QPoint(100, 120));
        e.background = f->VColor;
        e.text = f->VColor2;
        e.frame1 = f->Frame1->palette().color(QPalette::Window);
        if (accept)
            f->cmdAceptar->click();
        else
            f->close();
        return f->result();
    });
    General::sColorFondo = "123";
    General::sColorTexto = "456";
    General::ElegirColores(nullptr);
    return e;
}
} // namespace

TEST(ColourPicker, ThePicksCountOnlyWithOkAndTheCloseBoxLeavesNone) {
    const Choice ok = choose(true);
    ASSERT_FALSE(ok.background.isEmpty());
    ASSERT_FALSE(ok.text.isEmpty());
    EXPECT_NE(ok.background, ok.text);
    EXPECT_EQ(ok.frame1, bd::olecolor::oleToColor(ok.background.toUInt())); // the frame shows the pick
    EXPECT_EQ(General::sColorFondo, ok.background);
    EXPECT_EQ(General::sColorTexto, ok.text);

    const Choice closed = choose(false);
    EXPECT_FALSE(closed.background.isEmpty());
    EXPECT_EQ(General::sColorFondo, "");
    EXPECT_EQ(General::sColorTexto, "");
}

namespace {
// The contrast ratio of two colours (1 to 21), from their relative luminance.
double contrast(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
} // namespace

// Whatever is picked, light or dark, the frames' captions drawn on it stay readable.
TEST(ColourPicker, TheCaptionsStayReadableOnEveryPick) {
    FrmColor f;
    f.show();
    const QSize size = f.Picture1->pixmap().size();
    for (QPoint at : {QPoint(2, 2), QPoint(size.width() / 2, 2), QPoint(60, size.height() / 2),
                      QPoint(size.width() / 3, size.height() - 20), QPoint(5, size.height() - 2),
                      QPoint(size.width() - 1, size.height() - 1), QPoint(size.width() * 2 / 3, 95)}) {
        for (QGroupBox* frame : {f.Frame1, f.Frame2}) {
            QTest::mouseClick(frame == f.Frame1 ? f.Picture1 : f.Picture2, Qt::LeftButton, {}, at);
            const QPalette p = frame->palette();
            EXPECT_GE(contrast(p.color(QPalette::Window), p.color(QPalette::WindowText)), 4.5)
                << at.x() << "," << at.y() << " " << p.color(QPalette::Window).name().toStdString();
        }
    }
}

TEST(ColourPicker, APointOutsideThePaletteKeepsTheLastPick) {
    FrmColor f;
    f.Cambiar_Color(5, 5);
    const QString pick = f.VColor;
    ASSERT_FALSE(pick.isEmpty());
    const QSize size = f.Picture1->pixmap().size();
    for (QPointF p :
         {QPointF(-1, 5), QPointF(5, -0.5), QPointF(size.width(), 5), QPointF(5, size.height())}) {
        f.Cambiar_Color(p.x(), p.y());
        EXPECT_EQ(f.VColor, pick) << p.x() << "," << p.y();
    }
    EXPECT_EQ(f.VColor2, "");
}

TEST(MailBusyWindow, ThePictureCyclesThroughThreePlacesAndStaysAnywhereElse) {
    bd::test::ManualClock clock;
    frmMail m;
    EXPECT_TRUE(m.Timer1->isEnabled());
    QList<int> places;
    for (int i = 0; i < 4; ++i) {
        clock.advance(300);
        places << os::pixelsToTwips(m.Picture2->x());
    }
    EXPECT_EQ(places, QList<int>({1680, 2100, 1260, 1680}));
    m.Picture2->move(os::twipsToPixels(3000), m.Picture2->y());
    clock.advance(900);
    EXPECT_EQ(os::pixelsToTwips(m.Picture2->x()), 3000);
}
