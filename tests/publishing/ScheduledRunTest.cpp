// Scheduled runs from end to end: a cube scheduled through the scheduler window, its crontab line run
// as cron runs it (its own shell, cron's few environment variables, no display), the program opening
// the cube with nobody at the machine and ending by itself within a bound, with an exit status and
// the reason on standard error.
#include "app/FrmMain.h"
#include "common/LocalHttpServer.h"
#include "common/Seams.h"
#include "common/TestSupport.h"
#include "common/general/GeneralState.h"
#include "cube/designer/Campos.h"
#include "cube/viewer/Cubo.h"
#include "general/General.h"
#include "general/GeneralFiles.h"
#include "general/GeneralGrid.h"
#include "general/GeneralWeb.h"
#include "general/InsCube.h"
#include "platform/controlhost/ControlHost.h"
#include "platform/os/Process.h"
#include "platform/os/Settings.h"
#include "platform/osui/DialogRunner.h"
#include "platform/osui/Prompter.h"
#include "publishing/frmScheduler.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace bd;
using test::readFile;

namespace {

// The built program folder, linked file by file into a folder of the test's own: the crontab line
// names the program there, and what the run leaves in its folder is the test's to see.
struct ProgramFolder {
    QTemporaryDir dir;
    ProgramFolder() {
        const QString from = QStringLiteral(BD_APP_DIR);
        QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            const QString to = path(QDir(from).relativeFilePath(f));
            QDir().mkpath(QFileInfo(to).absolutePath());
            if (::link(QFile::encodeName(f).constData(), QFile::encodeName(to).constData()) != 0)
                QFile::copy(f, to);
        }
    }
    QString path(const QString& rel = {}) const {
        return rel.isEmpty() ? dir.path() : dir.path() + '/' + rel;
    }
};

// The viewer this process shows.
Cubo* viewer() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<Cubo*>(w)) return v;
    return nullptr;
}

// Every file under a folder, relative to it.
QStringList filesUnder(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

// The command of our task's crontab line as cron hands it to the shell: "\%" becomes "%", and an
// unescaped "%" would end it.
QString cronCommand(const QString& line) {
    int pos = 0;
    for (int field = 0; field < 5; ++field) {
        while (pos < line.size() && line[pos].isSpace())
            ++pos;
        while (pos < line.size() && !line[pos].isSpace())
            ++pos;
    }
    QString out;
    for (int i = pos; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '%') {
            out += '%';
            ++i;
        } else if (line[i] == '%') {
            break;
        } else {
            out += line[i];
        }
    }
    return out.trimmed();
}

struct CronRun {
    os::ProcessResult result;
    qint64 ms = 0;
    QString err() const { return QString::fromUtf8(result.standardError); }
};

// The export id an upload names.
QString exportIdOf(const test::HttpRequest& q) {
    for (const auto& f : test::LocalHttpServer::urlFields(q.query()))
        if (f.first == "vIdexportCube") return f.second;
    return {};
}

// The chart pictures a service was sent (for one export id, or all), in the order they came.
QList<QImage> uploadedPictures(const test::LocalHttpServer& service, const QString& exportId = {}) {
    QList<QImage> out;
    for (const test::HttpRequest& q : service.requests) {
        if (!exportId.isEmpty() && exportIdOf(q) != exportId) continue;
        for (const test::FormPart& p : test::LocalHttpServer::multipartParts(q))
            if (p.name == "myfile" && p.filename.endsWith(".jpg")) out << QImage::fromData(p.data, "JPG");
    }
    return out;
}

// A copy of the program, its settings and a crontab file of the test's own, a mail relay and a web-view
// service on the loopback address, and the example cube scheduled from the scheduler window.
struct ScheduledRun : ::testing::Test {
    // The start-up globals the windows settle are the test's own.
    bd::test::ScopedGeneralGlobals general;
    test::TempHome home{false};
    ProgramFolder program;
    QTemporaryDir tmp; // the run's TMPDIR
    QByteArray oldCrontab = qgetenv("BRINTOVA_CRONTAB");
    QString crontab = home.path("crontab");
    QString cubePath = home.path("My Cubes/Weekly Sales.cub");
    test::LocalHttpServer service;
    test::FakeRelay relay;

    void SetUp() override {
        // A relocated install: the program folder is not the executable's own.
        qputenv("BRINTOVA_HOME", program.path().toLocal8Bit());
        qputenv("BRINTOVA_PROGRAM", BD_APP_DIR "/brintova-deridoro");
        qputenv("BRINTOVA_CRONTAB", crontab.toLocal8Bit());
        QDir().mkpath(home.path("My Cubes"));
        ASSERT_TRUE(controlhost::RegisterControlLibrary(program.path("libglimford.so")));
        os::SaveSetting("OE", "Web", "ViewsBase", service.base() + "/views/");
        service.handler = [](const test::HttpRequest&) {
            return test::HttpResponse{200, "text/plain", "stored", false};
        };
    }
    void TearDown() override {
        qputenv("BRINTOVA_CRONTAB", oldCrontab);
        qunsetenv("BRINTOVA_PROGRAM");
    }

    // Opens the example cube in a viewer of this process, lets setUp change it, saves it as path and
    // schedules it weekly on every day through the scheduler window as the task id.
    void scheduleExample(const std::function<void(Cubo&, Campos&)>& setUp, const QString& path = {},
                         const QString& id = "Weekly Sales") {
        bd::test::ScopedPrompter prompts;
        FrmMain start;
        start.cmdAbrirEjemplo_Click();
        QPointer<Cubo> v = viewer();
        ASSERT_TRUE(v && v->Vcampos) << prompts->texts().join('/').toStdString();
        Campos& c = *v->Vcampos;
        setUp(*v, c);
        v->VinsCube->PathOpenCube = path.isEmpty() ? cubePath : path;
        ASSERT_TRUE(v->Guardar(true, false)) << prompts->texts().join('/').toStdString();
        {
            bd::test::ScopedDialogHandler h([&id](QDialog* d) {
                if (auto* s = qobject_cast<frmScheduler*>(d)) {
                    s->txtId->setText(id);
                    for (QCheckBox* b : s->dayBoxes())
                        b->setChecked(true);
                    s->cmdAceptar->click();
                }
                return d->result();
            });
            c.OpenScheduler();
        }
        ASSERT_EQ(prompts->texts().value(0),
                  "The task: \"" + QString(id).replace(' ', '_') + "\" has been created and is ready to run.")
            << prompts->texts().join('/').toStdString();
        v->Salvar = false;
        delete v.data();
        // This process's chart files, as its start window would leave them when closed.
        General::BorrarGraficosTemporales();
    }

    QString taskLine(const QString& task = "Weekly_Sales") const {
        for (const QString& l : QString::fromUtf8(readFile(crontab)).split('\n'))
            if (l.endsWith("# brintova-deridoro task: " + task)) return l;
        return {};
    }

    // How cron starts the task's line: the shell with cron's environment and ours (the settings of this
    // test, its TMPDIR and the length of a minute), no display.
    QStringList cronStart(int minuteMs, const QString& task = "Weekly_Sales") const {
        const QString command = cronCommand(taskLine(task));
        EXPECT_FALSE(command.isEmpty());
        QStringList env = {"-i",
                           "HOME=" + home.home(),
                           "LOGNAME=" + qEnvironmentVariable("LOGNAME", "root"),
                           "SHELL=/bin/sh",
                           "PATH=/usr/bin:/bin",
                           "BRINTOVA_CONFIG=" + home.config(),
                           "BRINTOVA_DATA=" + home.config() + "/data",
                           "TMPDIR=" + tmp.path(),
                           "BD_TEST_MINUTE_MS=" + QString::number(minuteMs)};
        // A sanitizer build's settings reach its program too.
        for (const char* v : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (qEnvironmentVariableIsSet(v)) env << QString::fromLatin1(v) + '=' + qEnvironmentVariable(v);
        env << "/bin/sh"
            << "-c" << command;
        return env;
    }

    // Runs the task's crontab line as cron would and waits up to limitMs, keeping the local servers
    // answering.
    CronRun runAsCron(int minuteMs, int limitMs, const QString& task = "Weekly_Sales") {
        QElapsedTimer clock;
        clock.start();
        CronRun r;
        r.result = os::RealProcessRunner().run({"/usr/bin/env", cronStart(minuteMs, task), limitMs, {}, {}});
        r.ms = clock.elapsed();
        return r;
    }
};

} // namespace

TEST(UnattendedFailures, AReportedFailureFailsTheRunAndANewRunStartsAfresh) {
    testing::internal::CaptureStderr();
    {
        bd::test::ScopedUnattended mode({true, 0}); // the boxes answer at once, as on the offscreen platform
        EXPECT_FALSE(os::unattendedFailed());
        General::ReportFailures("Email Alerts", {"The mail relay failed:\ntimed out."}, true);
        EXPECT_TRUE(os::unattendedFailed());
    }
    {
        bd::test::ScopedUnattended mode({true, 0});
        EXPECT_FALSE(os::unattendedFailed());
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Email Alerts: The mail relay failed: timed out.\n");
}

TEST_F(ScheduledRun, ACubeWithoutAutoCloseEndsAtOnceSayingSo) {
    scheduleExample([](Cubo&, Campos&) {});
    // The window gave the cube its five minutes; a cube edited since has none.
    bd::test::ScopedPrompter prompts;
    {
        FrmMain start;
        start.NuevoCubo("Cubo", "", "", false, false, cubePath);
        Cubo* v = viewer();
        ASSERT_TRUE(v && v->Vcampos);
        EXPECT_EQ(v->Vcampos->txtAutoClose->text(), "5");
        v->Vcampos->txtAutoClose->setText("0");
        ASSERT_TRUE(v->Guardar(true, false));
        v->Salvar = false;
        delete v;
    }
    const CronRun r = runAsCron(60000, 60000);
    ASSERT_TRUE(r.result.finished) << r.err().toStdString();
    EXPECT_EQ(r.result.exitCode, 2) << r.err().toStdString();
    EXPECT_TRUE(r.err().contains("Unattended run: the cube \"" + cubePath +
                                 "\" has no auto-close time, so it would never close."))
        << r.err().toStdString();
    EXPECT_TRUE(filesUnder(tmp.path()).isEmpty()) << filesUnder(tmp.path()).join(' ').toStdString();
}

TEST_F(ScheduledRun, ASourceThatNeverAnswersIsStoppedWithinTheBound) {
    // A server that takes the connection and never says a word.
    test::LocalHttpServer silent;
    silent.handler = [](const test::HttpRequest&) { return test::HttpResponse{200, "", "", true}; };
    scheduleExample([&](Cubo&, Campos& c) {
        c.txtConeccion->setPlainText(
            QStringLiteral("Provider=MySQLProv;Server=127.0.0.1;Port=%1;Database=d;User ID=u;Password=p")
                .arg(silent.port()));
        c.chkRefresh->setChecked(true);
        c.txtAutoClose->setText("1");
    });
    // A minute of 100 ms: the opening may take 30 of them.
    const CronRun r = runAsCron(100, 60000);
    ASSERT_TRUE(r.result.finished) << r.err().toStdString();
    EXPECT_EQ(r.result.exitCode, 3) << r.err().toStdString();
    EXPECT_TRUE(r.err().contains(
        "Unattended run: the cube \"" + cubePath +
        "\" did not open within 30 minutes and was stopped (its data source did not answer)."))
        << r.err().toStdString();
    EXPECT_LT(r.ms, 10000);
}

namespace {
// The example cube as a scheduled run needs it: alert mails for its Amount range, the upload when it
// closes with a mail after it, and a one-minute auto-close.
void alertUploadAndAutoClose(Cubo&, Campos& c) {
    c.chkSendAlert->setChecked(true);
    General::EscribirCelda(*c.spCal, Campos::ColDestinatarios, 1, "boss@example.test");
    c.spSave->setText(Campos::ColProperty, Campos::FilaSubirAlSalir, "1");
    c.spSave->setText(Campos::ColProperty, Campos::FilaMailsSubida, "team@example.test");
    c.txtAutoClose->setText("1");
}
} // namespace

TEST_F(ScheduledRun, TheExampleCubeClosesItselfSendingItsAlertsAndUploadAndLeavesNothingBehind) {
    scheduleExample(alertUploadAndAutoClose);
    const QStringList before = filesUnder(program.path());
    const QByteArray cube = readFile(cubePath);
    // A minute of 2 seconds: the auto-close comes after 2, the countdown takes its 20, and the bound
    // after the opening is 31 minutes (62 seconds).
    const CronRun r = runAsCron(2000, 120000);
    ASSERT_TRUE(r.result.finished) << r.err().toStdString();
    EXPECT_EQ(r.result.exitCode, 0) << r.err().toStdString();
    EXPECT_LT(r.ms, 62000);

    // The alert mail to the rule's recipient, then the upload and the mail that announces it.
    ASSERT_EQ(relay.mails.size(), 2) << r.err().toStdString();
    EXPECT_EQ(relay.mails[0].value("txtPara"), "boss@example.test");
    EXPECT_TRUE(relay.mails[0].value("txtTexto").contains("Amount"))
        << relay.mails[0].value("txtTexto").toStdString();
    EXPECT_EQ(relay.mails[1].value("txtPara"), "team@example.test");
    QStringList uploaded;
    for (const test::HttpRequest& q : service.requests) {
        EXPECT_EQ(q.method, "POST");
        EXPECT_EQ(q.path(), "/views/post_dump.php");
        for (const test::FormPart& p : test::LocalHttpServer::multipartParts(q))
            if (p.name == "myfile") uploaded << p.filename;
    }
    EXPECT_TRUE(uploaded.contains("view.html")) << uploaded.join(' ').toStdString();
    EXPECT_TRUE(uploaded.contains("data.html")) << uploaded.join(' ').toStdString();
    // The chart pictures are drawn at the size of a full screen, as a person's run draws them.
    const QList<QImage> pictures = uploadedPictures(service);
    ASSERT_FALSE(pictures.isEmpty());
    for (const QImage& p : pictures) {
        EXPECT_GE(p.width(), 1500);
        EXPECT_GE(p.height(), 300);
    }
    // The task starts the program that scheduled it, on its program folder.
    EXPECT_TRUE(taskLine().contains("BRINTOVA_HOME='" + program.path() +
                                    "' '" BD_APP_DIR "/brintova-deridoro' --unattended '" + cubePath +
                                    "' # "))
        << taskLine().toStdString();
    // A run that succeeds says nothing at all: cron mails only failures.
    EXPECT_EQ(r.err().toStdString(), "");

    // Nothing left behind: the program folder as it was, no temporary file, the cube unchanged.
    EXPECT_EQ(filesUnder(program.path()).join(' ').toStdString(), before.join(' ').toStdString());
    EXPECT_TRUE(filesUnder(tmp.path()).isEmpty()) << filesUnder(tmp.path()).join(' ').toStdString();
    EXPECT_EQ(readFile(cubePath), cube);
    // Nor does a window size nobody chose become the user's.
    EXPECT_EQ(os::GetSetting("OE", "CUBO", "VIEWER_GEOMETRY"), "");

    // The task stays for next week until it is deleted from the scheduler window.
    ASSERT_FALSE(taskLine().isEmpty());
    bd::test::ScopedPrompter prompts;
    Campos c;
    bd::test::ScopedDialogHandler h([](QDialog* d) {
        if (auto* s = qobject_cast<frmScheduler*>(d)) {
            s->txtId->setText("Weekly Sales");
            s->cmdDeleteTask->click();
        }
        return int(QDialog::Rejected);
    });
    InsCube scheduled;
    scheduled.PathOpenCube = cubePath;
    c.VinsCube = &scheduled;
    c.OpenScheduler();
    EXPECT_EQ(prompts->texts(), QStringList{"The task: \"Weekly_Sales\" was deleteded"});
    EXPECT_EQ(readFile(crontab), QByteArray());
}

TEST_F(ScheduledRun, ARelayThatHangsIsStoppedWithinTheBound) {
    relay.answer = [](const QHash<QString, QString>&) { return test::HttpResponse{200, "", "", true}; };
    scheduleExample(alertUploadAndAutoClose);
    // A minute of a second: the countdown ends some 22 seconds in, the alert mail waits on the relay,
    // and the bound (31 minutes) stops the run before the relay's own limit of 30 seconds would.
    const CronRun r = runAsCron(1000, 120000);
    ASSERT_TRUE(r.result.finished) << r.err().toStdString();
    EXPECT_EQ(r.result.exitCode, 3) << r.err().toStdString();
    EXPECT_TRUE(
        r.err().contains("Unattended run: the cube \"" + cubePath +
                         "\" did not close within 31 minutes, its auto-close time and 30 for its alerts "
                         "and upload, and was stopped"))
        << r.err().toStdString();
    EXPECT_LT(r.ms, 45000);
    EXPECT_EQ(relay.mails.size(), 1);
    EXPECT_TRUE(service.requests.isEmpty());
}

// The data source breaks after the cube was saved: the cube opens from its stored result and its first
// auto-refresh fails. The run stops there with status 1 and its reasons: the filters are not cleared
// by a default answer, and no alert mail or upload is made from a result nobody can trust.
TEST_F(ScheduledRun, ARefreshThatFailsMidRunStopsItWithStatusOneAndTheFiltersKept) {
    scheduleExample([](Cubo& v, Campos& c) {
        alertUploadAndAutoClose(v, c);
        c.txtAutorefresh->setText("1");
        c.txtAutoClose->setText("3");
        c.txtQuery->setPlainText("SELECT * FROM Sales");
        v.VinsCube->CubeSqlQuery = "SELECT * FROM Sales";
        v.spUsrFil->setTypeButtonText(Cubo::ColUsrDesde, 1, "North");
    });
    // The table loses the filter's column: the query still runs, the filtered one does not. (The program
    // folder's copy of the database is a link: it is replaced, not written to.)
    {
        const QString db = program.path("Example.sqlite"), copy = tmp.filePath("copy.sqlite");
        ASSERT_TRUE(QFile::copy(db, copy));
        ASSERT_TRUE(QFile::remove(db));
        {
            QSqlDatabase s = QSqlDatabase::addDatabase("QSQLITE", "breaking");
            s.setDatabaseName(copy);
            ASSERT_TRUE(s.open());
            QSqlQuery q(s);
            for (const char* sql :
                 {"CREATE TABLE Kept AS SELECT SaleId, SaleDate, Product, Salesperson, Quantity, "
                  "Amount FROM Sales",
                  "DROP TABLE Sales", "ALTER TABLE Kept RENAME TO Sales"})
                ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase("breaking");
        ASSERT_TRUE(QFile::rename(copy, db));
    }
    const QByteArray cube = readFile(cubePath);
    // A minute of a second: the refresh fails at the first, the auto-close would come at the third.
    const CronRun r = runAsCron(1000, 60000);
    ASSERT_TRUE(r.result.finished) << r.err().toStdString();
    EXPECT_EQ(r.result.exitCode, 1) << r.err().toStdString();
    const QString err = r.err();
    EXPECT_TRUE(err.startsWith("Error: Impossible to apply filters. Do you want to clear filters ?"))
        << err.toStdString();
    EXPECT_TRUE(err.endsWith("Unattended run: the cube \"" + cubePath +
                             "\" was stopped before its auto-close: nothing was sent or published.\n"))
        << err.toStdString();
    EXPECT_FALSE(err.contains("QStandardPaths")) << err.toStdString();
    EXPECT_LT(r.ms, 20000); // well before the auto-close and its countdown
    EXPECT_TRUE(relay.mails.isEmpty());
    EXPECT_TRUE(service.requests.isEmpty());
    EXPECT_EQ(readFile(cubePath), cube);
    EXPECT_TRUE(filesUnder(tmp.path()).isEmpty()) << filesUnder(tmp.path()).join(' ').toStdString();
}

// A cube that asks for its password cannot be opened by nobody: the run ends at once, saying why.
TEST_F(ScheduledRun, AProtectedCubeEndsAtOnceWithStatusTwo) {
    scheduleExample([](Cubo& v, Campos& c) {
        alertUploadAndAutoClose(v, c);
        c.spSave->setText(Campos::ColProperty, Campos::FilaPedirPassword, "1");
        c.spSave->setText(Campos::ColProperty, Campos::FilaPasswordCubo, "secret");
        v.VinsCube->vPass = "secret";
    });
    const CronRun r = runAsCron(60000, 60000);
    ASSERT_TRUE(r.result.finished) << r.err().toStdString();
    EXPECT_EQ(r.result.exitCode, 2) << r.err().toStdString();
    EXPECT_EQ(r.err().toStdString(),
              ("Password: The cube asks for its password, which nobody is here to type: it cannot be opened "
               "unattended.\nUnattended run: the cube \"" +
               cubePath + "\" could not be opened.\n")
                  .toStdString());
    EXPECT_LT(r.ms, 15000);
    EXPECT_TRUE(relay.mails.isEmpty());
    EXPECT_TRUE(service.requests.isEmpty());
}

// Two scheduled cubes of one user fire in the same minute from one program folder: each run works in
// a folder of its own, so each view carries its own cube's table and pictures, and both succeed. The
// cubes differ in their rows, and in their chart's height, so any mix shows.
TEST_F(ScheduledRun, TwoRunsAtOnceNeverMixTheirFiles) {
    const QString second = home.path("My Cubes/Regions only.cub");
    QString idFirst, idSecond;
    scheduleExample([&](Cubo& v, Campos& c) {
        alertUploadAndAutoClose(v, c);
        idFirst = v.VinsCube->IdExportCube;
    });
    scheduleExample(
        [&](Cubo& v, Campos& c) {
            alertUploadAndAutoClose(v, c);
            // Its own export id, regions only, and a shorter chart.
            v.VinsCube->IdExportCube.clear();
            General::AsignarIdExport(*v.VinsCube);
            idSecond = v.VinsCube->IdExportCube;
            v.DC->fields().item("Product")->setOrientation(pivot::PageArea);
            v.DC->recalculate();
            v.Split->setTop(v.Split->Top() + 2400);
        },
        second, "Regions only");
    ASSERT_NE(idFirst, idSecond);
    const QStringList before = filesUnder(program.path());

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        service.requests.clear();
        relay.mails.clear();
        struct Run {
            QString task;
            std::unique_ptr<QProcess> p = std::make_unique<QProcess>();
        } runs[] = {{"Weekly_Sales"}, {"Regions_only"}};
        for (Run& r : runs) {
            r.p->start("/usr/bin/env", cronStart(2000, r.task));
            ASSERT_TRUE(r.p->waitForStarted(5000));
        }
        QElapsedTimer clock;
        clock.start();
        auto running = [&] {
            return runs[0].p->state() != QProcess::NotRunning || runs[1].p->state() != QProcess::NotRunning;
        };
        while (running() && clock.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        for (Run& r : runs) {
            ASSERT_EQ(r.p->state(), QProcess::NotRunning) << r.task.toStdString();
            const std::string err = r.p->readAllStandardError().toStdString();
            EXPECT_EQ(r.p->exitStatus(), QProcess::NormalExit) << r.task.toStdString();
            EXPECT_EQ(r.p->exitCode(), 0) << r.task.toStdString() << err;
            EXPECT_EQ(err, "") << r.task.toStdString();
        }

        // Each view: its own table and its own pictures, all of one height, and its own mail.
        QHash<QString, QByteArray> table;
        QHash<QString, QStringList> files;
        for (const test::HttpRequest& q : service.requests)
            for (const test::FormPart& p : test::LocalHttpServer::multipartParts(q)) {
                files[exportIdOf(q)] << p.filename;
                if (p.filename == "data.html") table[exportIdOf(q)] = p.data;
            }
        ASSERT_EQ(files.size(), 2) << files.keys().join(' ').toStdString();
        for (const QString& id : {idFirst, idSecond}) {
            SCOPED_TRACE(id.toStdString());
            QStringList sorted = files[id];
            sorted.sort();
            EXPECT_EQ(sorted, (QStringList{"data.html", "img1.jpg", "img2.jpg", "view.html"}));
            EXPECT_EQ(table[id].contains("Laptop"), id == idFirst);
            EXPECT_TRUE(table[id].contains("North"));
        }
        const QList<QImage> first = uploadedPictures(service, idFirst),
                            others = uploadedPictures(service, idSecond);
        ASSERT_EQ(first.size(), 2);
        ASSERT_EQ(others.size(), 2);
        for (const QImage& p : first + others)
            EXPECT_GE(p.width(), 1500);
        EXPECT_EQ(first[0].height(), first[1].height());
        EXPECT_EQ(others[0].height(), others[1].height());
        EXPECT_GT(first[0].height(), others[0].height() + 100);
        QStringList announced;
        for (const auto& mail : relay.mails)
            if (mail.value("txtPara") == "team@example.test") announced << mail.value("txtTexto");
        ASSERT_EQ(announced.size(), 2);
        for (const QString& id : {idFirst, idSecond})
            EXPECT_EQ(announced.filter(service.base() + "/views/" + id + "/view.html").size(), 1);
    }
    // Nothing of either run is left behind, in the shared folder or the temporary one.
    EXPECT_EQ(filesUnder(program.path()).join(' ').toStdString(), before.join(' ').toStdString());
    EXPECT_TRUE(filesUnder(tmp.path()).isEmpty()) << filesUnder(tmp.path()).join(' ').toStdString();
}
