#pragma once
// Modal dialogs are shown through one runner so tests receive the dialog, fill it and close it.
#include <QDialog>
#include <functional>

namespace bd::os {

using DialogHandler = std::function<int(QDialog*)>;

// Shows dlg modally (exec) or hands it to the installed handler; returns QDialog::Accepted/Rejected.
// In an unattended run the dialog is not shown: Rejected, and the run has failed.
int runDialog(QDialog* dlg);

// Installs a handler for every following modal dialog (empty restores exec()); returns the handler
// it replaces.
DialogHandler setDialogHandler(DialogHandler h);

} // namespace bd::os
