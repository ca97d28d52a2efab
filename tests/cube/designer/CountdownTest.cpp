// The auto-close countdown on its own.
#include "common/Seams.h"
#include "cube/designer/frmClose.h"
#include "platform/os/Clock.h"

#include <QCoreApplication>
#include <QPointer>
#include <gtest/gtest.h>

using namespace bd;

// A countdown whose cube is gone ends nothing: it only closes itself.
TEST(Countdown, WithoutACubeRunningOutOnlyClosesItself) {
    bd::test::ManualClock clock;
    QPointer<frmClose> f = new frmClose;
    f->show();
    EXPECT_EQ(f->lblAutoclose->text(), "Auto closing in 20 seconds. ");
    clock.advance(19000);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->counting());
    EXPECT_EQ(f->lblAutoclose->text(), "Auto closing in 1 seconds. ");
    clock.advance(1000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.isNull());
}
