#include "cube/designer/frmClose.h"

#include "cube/designer/Campos.h"
#include "cube/viewer/Cubo.h"
#include "general/InsCube.h"
#include "general/StartWindow.h"
#include "platform/os/Alive.h"
#include "platform/os/Clock.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
QString countdownText(int left) {
    return QStringLiteral("Auto closing in %1 seconds. ").arg(left);
}
} // namespace

frmClose::frmClose(QWidget* parent) : QWidget(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
    setObjectName("frmClose");
    setWindowTitle("Auto Closing");
    setAttribute(Qt::WA_DeleteOnClose);
    // Not modal: while it counts the user may still work in the cube, and save it.
    lblAutoclose = new QLabel(countdownText(CountdownSeconds), this);
    lblAutoclose->setObjectName("lblAutoclose");
    QFont f = lblAutoclose->font();
    f.setPointSize(f.pointSize() + 3);
    lblAutoclose->setFont(f);
    lblAutoclose->setAlignment(Qt::AlignCenter);
    cmdCancel = new QPushButton("Cancel auto closing", this);
    cmdCancel->setObjectName("cmdCancel");
    cmdCancel->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdCancel);
    buttons->addStretch();
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(24, 20, 24, 16);
    lay->setSpacing(16);
    lay->addWidget(lblAutoclose);
    lay->addLayout(buttons);
    setMinimumWidth(320);
    connect(cmdCancel, &QPushButton::clicked, this, &frmClose::cmdCancel_Click);
    Timer = new bd::os::Timer(this, 1000);
    connect(Timer, &bd::os::Timer::timeout, this, &frmClose::Timer_Timer);
    Timer->setEnabled(true);
}

bool frmClose::counting() const {
    return Timer->isEnabled();
}

void frmClose::Timer_Timer() {
    ++ticks_;
    lblAutoclose->setText(countdownText(CountdownSeconds - ticks_));
    if (ticks_ < CountdownSeconds) return;
    Timer->setEnabled(false);
    hide();
    closeCube();
}

void frmClose::closeCube() {
    const bd::os::Alive alive(this);
    QPointer<Cubo> viewer = Vcampos ? Vcampos->VCubo : nullptr;
    QPointer<bd::general::StartWindow> main = VinsCube ? VinsCube->Vparent : nullptr;
    bool closed = false;
    if (viewer) {
        // Alerts and upload go without questions; unsaved changes are still asked about, and the
        // question waits for the user (in an unattended run it answers No by itself).
        viewer->carradoAutomatico = true;
        closed = viewer->close();
        if (!closed && viewer) viewer->carradoAutomatico = false;
    }
    // A viewer that is gone already or stayed open (Cancel, or its save failed) ends nothing.
    if (closed && main) {
        main->MatarApp();
    } else if (alive()) {
        close();
    }
}

void frmClose::cmdCancel_Click() {
    close();
}

void frmClose::closeEvent(QCloseEvent* e) {
    Timer->setEnabled(false);
    if (Vcampos) Vcampos->TimerAutoClose->setEnabled(false);
    e->accept();
}
