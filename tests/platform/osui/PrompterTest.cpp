#include "platform/osui/Prompter.h"
#include "common/Seams.h"

#include "platform/osui/DialogRunner.h"
#include "platform/osui/WindowTitle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace bd::os;

TEST(Prompter, ScriptedRecordsAndAnswersInOrder) {
    bd::test::ScopedPrompter p;
    p->answer(Answer::No);
    EXPECT_EQ(MsgBox("Save?", Buttons::YesNo, Icon::Question, "Save"), Answer::No);
    // Queue empty: the box's first button.
    EXPECT_EQ(MsgBox("Again?", Buttons::YesNoCancel, Icon::Question, "Save"), Answer::Yes);
    ASSERT_EQ(p->prompts.size(), 2);
    EXPECT_EQ(p->prompts[0].title, "Save");
    EXPECT_EQ(p->prompts[0].icon, Icon::Question);
    EXPECT_EQ(p->texts(), QStringList({"Save?", "Again?"}));
}

// A prompt may name its own default; one that is none of its buttons falls back to the first.
TEST(Prompter, APromptsOwnDefaultIsWhatNobodyAnsweringGives) {
    bd::test::ScopedPrompter p;
    Prompt savePrompt{"Save?", "Save", Buttons::YesNo, Icon::None, Answer::No};
    EXPECT_EQ(MsgBox(savePrompt), Answer::No);
    EXPECT_EQ(MsgBox(Prompt{"Done.", "Ok", Buttons::Ok, Icon::None, Answer::No}), Answer::Ok);
    EXPECT_EQ(MsgBox("Save?", Buttons::YesNo), Answer::Yes);
    EXPECT_EQ(defaultAnswer(savePrompt), Answer::No);
}

namespace {
// Acts on the message box the widget prompter shows, once it is up; ends a box left open.
struct OnShow {
    QObject ctx;
    explicit OnShow(std::function<void(QMessageBox*)> f) {
        QTimer::singleShot(0, &ctx, [f] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) f(box);
        });
        QTimer::singleShot(15000, &ctx, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->reject();
        });
    }
};

struct Unattended {
    explicit Unattended(int seconds) : mode({true, seconds}) {}
    bd::test::ScopedUnattended mode;
};
} // namespace

TEST(WidgetPrompter, ThePromptsDefaultIsTheBoxsDefaultButton) {
    WidgetPrompter w;
    QString defaultText;
    OnShow onShow([&](QMessageBox* box) {
        defaultText = box->defaultButton()->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(w.ask(Prompt{"Save?", "Save", Buttons::YesNo, Icon::None, Answer::No}), Answer::No);
    EXPECT_EQ(defaultText.remove('&'), "No");
}

// Escape and the close box never say No to a question that has Cancel.
TEST(WidgetPrompter, EscapeIsCancelWhereTheBoxHasIt) {
    WidgetPrompter w;
    for (bool closeBox : {false, true}) {
        OnShow onShow([closeBox](QMessageBox* box) {
            if (closeBox)
                box->close();
            else
                QTest::keyClick(box, Qt::Key_Escape);
        });
        EXPECT_EQ(w.ask(Prompt{"Save?", "Save", Buttons::YesNoCancel, Icon::None, std::nullopt}),
                  Answer::Cancel);
    }
}

// Unattended, the box counts down to its answer, shown on its default button.
TEST(WidgetPrompter, UnattendedTheBoxCountsDownToItsOwnDefault) {
    Unattended d(1);
    QString countdownText;
    OnShow onShow([&](QMessageBox* box) { countdownText = box->defaultButton()->text().remove('&'); });
    EXPECT_EQ(WidgetPrompter().ask(Prompt{"Do you want to save the changes ?", "Save", Buttons::YesNoCancel,
                                          Icon::None, Answer::No}),
              Answer::No);
    EXPECT_EQ(countdownText, "No (1)");
}

// With no countdown the box is not shown at all: shown after its answer, it would wait for ever. Its
// answer is the prompt's own default, else the one that changes nothing.
TEST(WidgetPrompter, UnattendedWithoutACountdownAnswersAtOnceWhatChangesNothing) {
    Unattended d(0);
    WidgetPrompter w;
    bool wasShown = false;
    OnShow onShow([&](QMessageBox*) { wasShown = true; });
    const struct {
        Buttons buttons;
        std::optional<Answer> own;
        Answer answer;
    } cases[] = {
        {Buttons::YesNo, std::nullopt, Answer::No},
        {Buttons::YesNoCancel, std::nullopt, Answer::Cancel},
        {Buttons::OkCancel, std::nullopt, Answer::Cancel},
        {Buttons::RetryCancel, std::nullopt, Answer::Cancel},
        {Buttons::AbortRetryIgnore, std::nullopt, Answer::Abort},
        {Buttons::Ok, std::nullopt, Answer::Ok},
        {Buttons::YesNoCancel, Answer::No, Answer::No},
        {Buttons::YesNo, Answer::Yes, Answer::Yes},
    };
    for (const auto& c : cases)
        EXPECT_EQ(w.ask(Prompt{"Go on?", "Run", c.buttons, Icon::None, c.own}), c.answer) << int(c.buttons);
    QCoreApplication::processEvents();
    EXPECT_FALSE(wasShown);
}

// In an unattended run every box but a routine question is the run's failure, its text on standard
// error as one line; a routine question writes nothing.
TEST(Prompter, UnattendedBoxesAreFailuresUnlessRoutine) {
    bd::test::ScopedPrompter p;
    int handled = 0;
    bd::test::ScopedUnattendedFailureHandler handler([&] { ++handled; });
    testing::internal::CaptureStderr();
    MsgBox("A person is here.", Buttons::Ok, Icon::Critical, "Error");
    std::optional<bd::test::ScopedUnattended> mode;
    mode.emplace(std::pair{true, 0});
    Prompt save{"Do you want to save the changes ?", "Save", Buttons::YesNoCancel, Icon::None, Answer::No};
    save.routine = true;
    EXPECT_EQ(MsgBox(save), Answer::No);
    EXPECT_FALSE(unattendedFailed());
    EXPECT_EQ(MsgBox("Impossible to apply filters. Do you want to clear filters ?\n\nno such column",
                     Buttons::YesNo, Icon::Question, "Error"),
              Answer::No);
    EXPECT_EQ(MsgBox("The query has no results.", Buttons::Ok, Icon::Information, "No Results"), Answer::Ok);
    EXPECT_TRUE(unattendedFailed());
    mode.reset();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: Impossible to apply filters. Do you want to clear filters ? no such column\n"
              "No Results: The query has no results.\n");
    EXPECT_EQ(handled, 2);
    EXPECT_EQ(p->prompts.size(), 4);
}

namespace {
// The program's name, as the title bars show it after each title.
struct ProgramName {
    QString previous = QGuiApplication::applicationDisplayName();
    ProgramName() { QGuiApplication::setApplicationDisplayName("Brintova Deridoro"); }
    ~ProgramName() { QGuiApplication::setApplicationDisplayName(previous); }
};
int titleWidth(const QString& shown) {
    QFont f = QApplication::font("QMdiSubWindowTitleBar");
    f.setBold(true);
    return QFontMetrics(f).horizontalAdvance(shown);
}
} // namespace

// A short message and a small dialog are still wide enough for the title bar to show the title and
// the program's name whole.
TEST(WindowTitles, SmallBoxesAndDialogsShowTheirWholeTitle) {
    ProgramName programName;
    WidgetPrompter w;
    int boxWidth = 0;
    QString shownText;
    OnShow onShow([&](QMessageBox* box) {
        boxWidth = box->width();
        shownText = shownTitle(box);
        box->accept();
    });
    w.ask(Prompt{"Done.", "You are not connected", Buttons::Ok, Icon::Information, std::nullopt});
    EXPECT_EQ(shownText, "You are not connected \u2014 Brintova Deridoro");
    EXPECT_GT(boxWidth, titleWidth(shownText));

    QDialog dlg;
    dlg.setWindowTitle("Field Properties");
    new QLineEdit(&dlg);
    int dialogWidth = 0;
    bd::test::ScopedDialogHandler h([&](QDialog* d) {
        dialogWidth = d->width();
        return int(QDialog::Rejected);
    });
    runDialog(&dlg);
    EXPECT_GT(dialogWidth, titleWidth("Field Properties \u2014 Brintova Deridoro"));
    // A title that already ends with the program's name is shown as it is.
    dlg.setWindowTitle("Brintova Deridoro");
    EXPECT_EQ(shownTitle(&dlg), "Brintova Deridoro");
}
