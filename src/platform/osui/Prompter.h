#pragma once
// Every message box of the program goes through one prompter, so tests can answer them.
#include <QString>
#include <functional>
#include <optional>

namespace bd::os {

enum class Buttons {
    Ok = 0,
    OkCancel = 1,
    AbortRetryIgnore = 2,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5
};
enum class Icon { None = 0, Critical = 16, Question = 32, Exclamation = 48, Information = 64 };
enum class Answer { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct Prompt {
    QString text;
    QString title;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    // The box's default button, and the answer it gives by itself in an unattended run; unset, its
    // first button for a person and its hands-off answer (unattendedAnswer) for nobody.
    std::optional<Answer> defaultAnswer = std::nullopt;
    // A question an unattended run answers with its default as a matter of course (the save question
    // when nobody is there): no failure, and nothing is written. Every other box in an unattended run
    // stands for something nobody could do or see, so the run has failed.
    bool routine = false;
};

// The box's first button: its default button unless the prompt names another.
Answer defaultAnswer(Buttons b);
// The prompt's own default answer where it has one, else that of its buttons.
Answer defaultAnswer(const Prompt& p);
// What a box answers when nobody can answer it: the prompt's own default where it names one, else
// the answer that changes nothing (Cancel, No or Abort where the box has it), never a Yes that would
// clear or change what the user made.
Answer unattendedAnswer(const Prompt& p);

class Prompter {
public:
    virtual ~Prompter() = default;
    virtual Answer ask(const Prompt& p) = 0;
};

// Shows a QMessageBox. In unattended mode each box closes itself with its unattended answer after a
// visible countdown, and is not shown at all with no countdown.
class WidgetPrompter : public Prompter {
public:
    Answer ask(const Prompt& p) override;
};

// Installs p as the process's prompter (nullptr restores the widget prompter); returns the one it
// replaces. Not owned.
Prompter* setPrompter(Prompter* p);
Prompter& prompter();

void setUnattended(bool on, int countdownSeconds = 10);
bool unattended();
int unattendedCountdown();
// Something an unattended run had to do failed (a box nobody could answer, a mail or upload not
// done): the run's exit status says so. MsgBox notes every box that is not routine by itself, with
// its text on standard error; switching the mode on starts afresh.
void noteUnattendedFailure();
bool unattendedFailed();
// A failure of an unattended run told without a box: "title: text" on standard error, one line, and
// noted.
void reportUnattendedFailure(const QString& title, const QString& text);
// Called on every failure noted in unattended mode (the run decides whether to stop); empty removes.
// Returns the handler it replaces.
std::function<void()> setUnattendedFailureHandler(std::function<void()> handler);

Answer MsgBox(const QString& text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
              const QString& title = QString());
Answer MsgBox(const Prompt& p);

} // namespace bd::os
