#include "app/FrmMain.h"
#include "app/UnattendedRun.h"

#include <QApplication>

int main(int argc, char** argv) {
    const bool unattended = bd::UnattendedRun::prepare(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Brintova Deridoro");
    QApplication::setApplicationDisplayName("Brintova Deridoro");
    return unattended ? bd::UnattendedRun::run(app) : FrmMain::run(app);
}
