#include "app/UnattendedRun.h"

#include "app/FrmMain.h"
#include "cube/designer/Campos.h"
#include "cube/viewer/Cubo.h"
#include "general/GeneralFiles.h"
#include "platform/os/Clock.h"
#include "platform/osui/Desktop.h"
#include "platform/osui/Prompter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryFile>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace bd::UnattendedRun {
namespace {

// Bounds of a run, in minutes of the minute timers: the start-up with the opening of the cube, and
// what may follow the cube's auto-close (the countdown, the alert mails and the upload).
constexpr int kOpenLimitMinutes = 30;
constexpr int kCloseLimitMinutes = 30;
// How long a message box shows its countdown before it answers by itself, where a display shows it.
constexpr int kBoxCountdownSeconds = 10;

void say(const QString& text) {
    std::fprintf(stderr, "Unattended run: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

// Ends the process when its deadline passes. It runs on a thread of its own, so a step that blocks
// the program's own thread (a query that never returns) cannot hold it.
class Watchdog {
public:
    Watchdog() = default;
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    // A new deadline, minutes from now, and what to say when it passes.
    void arm(int minutes, const QString& why) {
        std::lock_guard<std::mutex> lock(m_);
        why_ = why;
        deadline_ = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(qint64(minutes) * bd::os::MinuteMs());
        if (!thread_.joinable()) thread_ = std::thread([this] { watch(); });
        cv_.notify_all();
    }

private:
    void watch() {
        std::unique_lock<std::mutex> lock(m_);
        while (!stop_) {
            if (cv_.wait_until(lock, deadline_) == std::cv_status::timeout && !stop_ &&
                std::chrono::steady_clock::now() >= deadline_) {
                say(why_);
                General::BorrarGraficosTemporales();
                ::_exit(TimedOut);
            }
        }
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::chrono::steady_clock::time_point deadline_;
    QString why_;
    bool stop_ = false;
    std::thread thread_;
};

// Nobody is at the machine to look at what the run would open: no program is started for it.
class NobodysDesktop : public bd::os::Desktop {
public:
    bool openFile(const QString&) override { return false; }
    bool openUrl(const QString&) override { return false; }
};

// Qt's own notes (a missing runtime folder, what the offscreen platform cannot do) are no outcome of
// the run: a run that succeeds writes nothing, so that cron mails only failures.
void quietQt(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg) return;
    std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
    if (type == QtFatalMsg) std::abort();
}

// The offscreen platform's screen is small; a run there lays its windows out, and draws its chart
// pictures, at the size of a full screen.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
QString g_screenFile; // the offscreen platform's configuration, removed once the platform has read it

QString offscreenWithFullScreen() {
    QTemporaryFile f(QDir::tempPath() + "/brintova-deridoro-screen-XXXXXX.json");
    f.setAutoRemove(false);
    const QByteArray json = QStringLiteral("{\"screens\": [{\"name\": \"unattended\", \"x\": 0, \"y\": 0, "
                                           "\"width\": %1, \"height\": %2, \"logicalDpi\": 96}]}")
                                .arg(kScreenWidth)
                                .arg(kScreenHeight)
                                .toUtf8();
    if (!f.open() || f.write(json) != json.size()) {
        f.remove();
        return QStringLiteral("offscreen");
    }
    f.close();
    g_screenFile = f.fileName();
    return "offscreen:configfile=" + g_screenFile;
}

Cubo* shownViewer() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<Cubo*>(w); v && v->isVisible()) return v;
    return nullptr;
}

} // namespace

bool prepare(int& argc, char** argv) {
    bool found = false;
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], kSwitch) == 0)
            found = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    if (!found) return false;
    qInstallMessageHandler(quietQt);
    // Cron gives no display; Qt would refuse to start without one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", offscreenWithFullScreen().toLocal8Bit());
    return true;
}

int run(QApplication& app) {
    if (!g_screenFile.isEmpty()) QFile::remove(g_screenFile);
    // On the offscreen platform nobody could see a countdown: the boxes answer at once.
    bd::os::setUnattended(true, QGuiApplication::platformName() == "offscreen" ? 0 : kBoxCountdownSeconds);
    static NobodysDesktop nobody;
    bd::os::setDesktop(&nobody);
    const QString cube = "the cube \"" + QStringList(app.arguments().mid(1)).join(' ') + '"';
    Watchdog watchdog;
    watchdog.arm(kOpenLimitMinutes,
                 QStringLiteral("%1 did not open within %2 minutes and was stopped (its data source did not "
                                "answer).")
                     .arg(cube)
                     .arg(kOpenLimitMinutes));

    // A failure before the cube begins to close stops the run: its alerts and upload would be made
    // from a result nobody can trust. Failures while it closes (a mail, the upload) let it finish.
    QPointer<Cubo> viewer;
    bool running = false, stopped = false;
    bd::os::setUnattendedFailureHandler([&] {
        if (stopped || (viewer && viewer->carradoAutomatico)) return;
        stopped = true;
        QMetaObject::invokeMethod(
            &app,
            [&running] {
                if (running) QCoreApplication::exit(SomethingFailed);
            },
            Qt::QueuedConnection);
    });
    FrmMain* start = FrmMain::start(app);

    viewer = shownViewer();
    Campos* designer = viewer ? viewer->Vcampos.data() : nullptr;
    int status = Done;
    if (!viewer) {
        say(cube + " could not be opened.");
        status = CannotRun;
    } else if (!designer || !designer->TimerAutoClose->isEnabled()) {
        say(cube + " has no auto-close time, so it would never close.");
        status = CannotRun;
    } else if (stopped) {
        status = SomethingFailed;
    }
    if (status == Done) {
        const int limit = int(std::ceil(designer->AutoCloseMinutes)) + kCloseLimitMinutes;
        watchdog.arm(limit,
                     QStringLiteral("%1 did not close within %2 minutes, its auto-close time and %3 for "
                                    "its alerts and upload, and was stopped (a data source, the mail "
                                    "relay or the upload did not answer).")
                         .arg(cube)
                         .arg(limit)
                         .arg(kCloseLimitMinutes));
        running = true;
        status = app.exec();
        running = false;
    }
    if (status == SomethingFailed)
        say(cube + " was stopped before its auto-close: nothing was sent or published.");
    bd::os::setUnattendedFailureHandler({});
    // The cube closed by itself, or it is abandoned here without its close sequence.
    if (status != Done) start->MatarApp();
    // The viewers' working folders that are still there.
    General::BorrarGraficosTemporales();
    if (status != Done) return status;
    return bd::os::unattendedFailed() ? SomethingFailed : Done;
}

} // namespace bd::UnattendedRun
