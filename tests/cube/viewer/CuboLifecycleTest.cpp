// The viewer's life: a new cube's designer, the drag hint, and the close sequence.
#include "app/FrmMain.h"
#include "common/TestSupport.h"
#include "cube/viewer/ViewerTestSupport.h"
#include "platform/os/Clock.h"
#include "platform/os/Settings.h"
#include "platform/osui/Desktop.h"
#include "platform/osui/Prompter.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace bd;

namespace {
struct Lifecycle : test::ViewerFixture {};
} // namespace

TEST_F(Lifecycle, NewCubeShowsItsDesignerWithTheConnectionDialogPendingOrTheFilesConnection) {
    struct Case {
        QString file, typeClass, connection;
        bool dialogPending;
    } cases[] = {
        {"", "", "", true},
        {"/data/book.xls", "EXCEL",
         "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/data/book.xls;Extended Properties=\"Excel "
         "8.0;HDR=YES\";",
         false},
        {"/data/base.mdb", "ACCESS", "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/data/base.mdb", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typeClass.toStdString());
        auto* cube = new InsCube;
        cube->CubeId = "Cube";
        QPointer<Cubo> v = new Cubo;
        v->VinsCube = cube;
        v->SeleccionarCampos(false, false, "", k.file, k.typeClass);
        ASSERT_TRUE(v->Vcampos);
        EXPECT_TRUE(v->Vcampos->isVisible());
        EXPECT_EQ(v->Vcampos->txtIdCubo->text(), "Cube");
        EXPECT_EQ(v->Vcampos->OpenConnectionDialog, k.dialogPending);
        EXPECT_EQ(v->Vcampos->txtConeccion->toPlainText(), k.connection);
        EXPECT_EQ(v->Vcampos->SSTab1->currentIndex(), 0);
        // A second call only brings the designer back.
        QPointer<Campos> first = v->Vcampos;
        first->hide();
        v->SeleccionarCampos();
        EXPECT_EQ(v->Vcampos, first);
        EXPECT_TRUE(first->isVisible());
        delete v.data();
    }
}

TEST_F(Lifecycle, DragHintCountsTheFirstThreeActivationsAcrossRuns) {
    test::LinkedViewer w;
    w.v->Form_Activate(); // hidden: not counted
    EXPECT_EQ(os::GetSetting("OE", "CUBO", "FRMCUBO_INIT"), "");
    w.v->show();
    for (int i = 1; i <= 5; ++i) {
        w.v->Form_Activate();
        EXPECT_EQ(os::GetSetting("OE", "CUBO", "FRMCUBO_INIT"), QString::number(std::min(i, 3)));
    }
}

TEST_F(Lifecycle, ClosingAChangedCubeKeepsTheViewerWhenTheWantedSaveDoesNotHappen) {
    struct Case {
        const char* name;
        os::Answer answer;
        bool cancelDialog, failSave, closes, saved;
    } cases[] = {
        {"No", os::Answer::No, false, false, true, false},
        {"Yes, saved", os::Answer::Yes, false, false, true, true},
        {"Yes, dialog cancelled", os::Answer::Yes, true, false, false, false},
        {"Yes, save failed", os::Answer::Yes, false, true, false, false},
        {"Cancel (also Escape)", os::Answer::Cancel, false, false, false, false},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ++n;
        FrmMain start;
        test::LinkedViewer w;
        QString error;
        ASSERT_TRUE(test::FillExampleCube(w, &error));
        w.cube->Vparent = &start;
        w.v->setAttribute(Qt::WA_DeleteOnClose, false);
        w.v->show();
        w.v->Salvar = true;
        prompts->prompts.clear();
        prompts->queue.clear();
        prompts->answer(k.answer);
        prompts->answer(os::Answer::No); // the example's alerts are not mailed
        const QString path = home.path(QString("close%1.cub").arg(n));
        if (!k.cancelDialog) dialogs.answers << path;
        if (k.failSave) writes.failWith = "no space";
        ASSERT_FALSE(start.isVisible());
        const bool closed = w.v->close();
        writes.failWith.clear();
        EXPECT_EQ(closed, k.closes);
        ASSERT_GE(prompts->prompts.size(), 1);
        EXPECT_EQ(prompts->prompts[0].text, "Do you want to save the changes ?");
        EXPECT_EQ(prompts->prompts[0].title, "Save");
        EXPECT_EQ(prompts->prompts[0].buttons, os::Buttons::YesNoCancel);
        EXPECT_FALSE(prompts->prompts[0].defaultAnswer);
        EXPECT_EQ(QFile::exists(path), k.saved);
        EXPECT_EQ(start.isVisible(), k.closes) << "the start window comes back only when the viewer goes";
        EXPECT_EQ(bool(w.v->Vcampos), !k.closes);
        if (!k.closes) {
            EXPECT_FALSE(prompts->texts().join('/').contains("Email alert"))
                << "a cube that stays sends nothing";
            EXPECT_TRUE(w.v->isVisible());
            EXPECT_TRUE(w.v->Salvar);
            EXPECT_TRUE(w.v->DC->fields().count() > 0);
        }
        dialogs.answers.clear();
    }
}

TEST_F(Lifecycle, CloseStopsBothTimersBeforeTheUploadQuestionAndAsksNothingUnattended) {
    for (bool unattended : {false, true}) {
        SCOPED_TRACE(unattended ? "unattended" : "user");
        FrmMain start;
        test::LinkedViewer w;
        w.cube->Vparent = &start;
        w.c->spSave->setText(1, Campos::FilaSubirAlSalir, "1");
        w.c->TimerAutoRefresh->setEnabled(true);
        w.c->TimerAutoClose->setEnabled(true);
        w.v->carradoAutomatico = unattended;
        w.v->setAttribute(Qt::WA_DeleteOnClose, false);
        w.v->show();
        QList<bool> timersRunning;
        prompts->prompts.clear();
        prompts->onAsk = [&](const os::Prompt&) {
            timersRunning << (w.c->TimerAutoRefresh->isEnabled() || w.c->TimerAutoClose->isEnabled());
        };
        prompts->answer(os::Answer::No);
        EXPECT_TRUE(w.v->close());
        prompts->onAsk = nullptr;
        if (unattended) {
            // No question; what could not be done is still told: this cube was never saved.
            EXPECT_EQ(prompts->texts(), QStringList{"You must save file."});
        } else {
            ASSERT_EQ(prompts->prompts.size(), 1);
            EXPECT_EQ(prompts->prompts[0].text,
                      "Web Upload field is checked. Do you want to upload report and send notifications ?");
            EXPECT_EQ(prompts->prompts[0].title, "Upload");
            EXPECT_EQ(timersRunning, QList<bool>{false});
        }
        EXPECT_TRUE(start.isVisible());
        EXPECT_FALSE(w.v->Vcampos);
    }
}

namespace {
// Records the program's end instead of leaving the event loop.
struct RecordingLauncher : FrmMain::Launcher {
    int quits = 0;
    void openCube(FrmMain&, const FrmMain::NewCubeArgs&) override {}
    void quit() override { ++quits; }
};

// A start window whose program end is recorded.
struct StartWindow : FrmMain {
    RecordingLauncher launcher;
    StartWindow() { setLauncher(&launcher); }
    ~StartWindow() override { setLauncher(nullptr); }
};

// A new cube in its designer, its viewer never shown, with a query typed and an unsaved change.
struct NewCubeInDesigner {
    QPointer<Cubo> v = new Cubo;
    QPointer<Campos> c;
    explicit NewCubeInDesigner(FrmMain& start) {
        auto* cube = new InsCube;
        cube->CubeId = "Cube";
        cube->Vparent = &start;
        v->VinsCube = cube;
        v->SeleccionarCampos();
        c = v->Vcampos;
        c->OpenConnectionDialog = false;
        c->txtQuery->setPlainText("select * from sales");
        v->Salvar = true;
    }
    ~NewCubeInDesigner() {
        if (v) v->Salvar = false;
        delete v.data();
    }
};
} // namespace

// Closing the start window closes every cube through its own sequence first: its save question, where
// Cancel keeps the cube and the program, and No lets the program end.
TEST_F(Lifecycle, ClosingTheStartWindowAsksEachChangedCubeAndCancelKeepsTheProgram) {
    StartWindow start;
    start.show();
    test::LinkedViewer w;
    QString error;
    ASSERT_TRUE(test::FillExampleCube(w, &error)) << error.toStdString();
    w.cube->Vparent = &start;
    w.v->setAttribute(Qt::WA_DeleteOnClose, false);
    w.v->show();
    w.v->Salvar = true;
    prompts->answer(os::Answer::Cancel);
    EXPECT_FALSE(start.close());
    EXPECT_EQ(prompts->texts(), QStringList{"Do you want to save the changes ?"});
    EXPECT_EQ(start.launcher.quits, 0);
    EXPECT_TRUE(start.isVisible());
    EXPECT_TRUE(w.v->isVisible());
    EXPECT_TRUE(w.v->Salvar);
    ASSERT_TRUE(w.v->Vcampos);

    prompts->prompts.clear();
    prompts->answer(os::Answer::No);
    prompts->answer(os::Answer::No); // the example's alerts are not mailed
    EXPECT_TRUE(start.close());
    EXPECT_EQ(prompts->texts().value(0), "Do you want to save the changes ?");
    EXPECT_EQ(start.launcher.quits, 1);
    EXPECT_FALSE(w.v->isVisible());
}

// Yes to the save question, then Cancel in Save As: on every way a cube can be closed its window stays,
// with the cube as it was, and the program keeps running.
TEST_F(Lifecycle, ACancelledSaveAsKeepsTheWindowAndTheCubeOnEveryClosePath) {
    const struct {
        const char* name;
        std::function<bool(StartWindow&, test::LinkedViewer&)> close; // true: it claims to have closed
    } viewerPaths[] = {
        {"the viewer's close box", [](StartWindow&, test::LinkedViewer& w) { return w.v->close(); }},
        {"the start window's close box", [](StartWindow& s, test::LinkedViewer&) { return s.close(); }},
        {"the program ended by another cube's auto-close",
         [](StartWindow& s, test::LinkedViewer&) {
             s.MatarApp();
             return s.launcher.quits > 0;
         }},
    };
    for (const auto& path : viewerPaths) {
        SCOPED_TRACE(path.name);
        StartWindow start;
        start.show();
        test::LinkedViewer w;
        QString error;
        ASSERT_TRUE(test::FillExampleCube(w, &error)) << error.toStdString();
        w.cube->Vparent = &start;
        w.v->setAttribute(Qt::WA_DeleteOnClose, false);
        w.v->show();
        w.v->Salvar = true;
        const int fields = w.v->DC->fields().count();
        prompts->prompts.clear();
        prompts->answer(os::Answer::Yes);
        dialogs.requests.clear();
        EXPECT_FALSE(path.close(start, w));
        EXPECT_EQ(dialogs.requests.size(), 1); // Save As, cancelled
        EXPECT_EQ(start.launcher.quits, 0);
        EXPECT_TRUE(w.v->isVisible());
        EXPECT_TRUE(w.v->Salvar);
        ASSERT_TRUE(w.v->Vcampos);
        EXPECT_EQ(w.v->DC->fields().count(), fields);
    }

    const struct {
        const char* name;
        std::function<void(Campos&)> close;
    } designerPaths[] = {
        {"the new cube designer's close box", [](Campos& c) { c.close(); }},
        {"the new cube designer's Cancel", [](Campos& c) { c.cmdCancelar_Click(); }},
    };
    for (const auto& path : designerPaths) {
        SCOPED_TRACE(path.name);
        StartWindow start;
        NewCubeInDesigner n(start);
        ASSERT_TRUE(n.c && n.c->isVisible());
        prompts->prompts.clear();
        prompts->answer(os::Answer::Yes);
        dialogs.requests.clear();
        path.close(*n.c);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(prompts->texts(), QStringList{"Do you want to save the changes ?"});
        EXPECT_EQ(dialogs.requests.size(), 1);
        ASSERT_TRUE(n.v);
        ASSERT_TRUE(n.c);
        EXPECT_TRUE(n.c->isVisible());
        EXPECT_EQ(n.v->Vcampos, n.c);
        EXPECT_FALSE(n.v->Cerrar);
        EXPECT_EQ(n.c->txtQuery->toPlainText(), "select * from sales");
        EXPECT_TRUE(n.v->Salvar);

        // No closes the whole cube.
        prompts->answer(os::Answer::No);
        path.close(*n.c);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(n.c && n.c->isVisible());
        EXPECT_TRUE(n.v.isNull() || !n.v->isVisible());
    }
}
