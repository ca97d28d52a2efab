#include "platform/osui/DialogRunner.h"

#include "platform/osui/Prompter.h"
#include "platform/osui/WindowTitle.h"

#include <utility>

namespace bd::os {
namespace {
DialogHandler g_handler;
}

int runDialog(QDialog* dlg) {
    if (!dlg) return QDialog::Rejected;
    // Nobody would ever close it: an unattended run gets no modal window, only the failure.
    if (unattended()) {
        reportUnattendedFailure(dlg->windowTitle(),
                                QStringLiteral("this window needs a person, so it was not opened."));
        return QDialog::Rejected;
    }
    fitTitle(dlg);
    if (g_handler) {
        // The handler sees the dialog as it would be on screen.
        dlg->setModal(true);
        dlg->show();
        const int r = g_handler(dlg);
        if (dlg->isVisible()) dlg->hide();
        return r;
    }
    return dlg->exec();
}

DialogHandler setDialogHandler(DialogHandler h) {
    return std::exchange(g_handler, std::move(h));
}

} // namespace bd::os
