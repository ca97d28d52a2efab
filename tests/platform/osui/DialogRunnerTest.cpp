// The dialog runner: the seam through which a test fills and closes a modal dialog.
#include "platform/osui/DialogRunner.h"
#include "common/Seams.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace bd::os;

TEST(DialogRunnerSeam, HandlerFillsAndAccepts) {
    QDialog dlg;
    auto* edit = new QLineEdit(&dlg);
    edit->setObjectName("txtPass");
    bd::test::ScopedDialogHandler h([](QDialog* d) {
        d->findChild<QLineEdit*>("txtPass")->setText("secret");
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(runDialog(&dlg), QDialog::Accepted);
    EXPECT_EQ(edit->text(), "secret");
    EXPECT_FALSE(dlg.isVisible());
}
