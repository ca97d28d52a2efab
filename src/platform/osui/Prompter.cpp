#include "platform/osui/Prompter.h"

#include "platform/osui/WindowTitle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <utility>

namespace bd::os {
namespace {
WidgetPrompter g_widgetPrompter;
Prompter* g_prompter = nullptr;
bool g_unattended = false;
bool g_unattendedFailed = false;
int g_countdown = 10;
std::function<void()> g_failureHandler;

// One line on standard error, whatever the text holds.
void writeLine(const QString& title, const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace('\r', ' ').replace('\n', ' ');
    std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(t.simplified()));
    std::fflush(stderr);
}

QMessageBox::StandardButtons toQt(Buttons b) {
    switch (b) {
    case Buttons::Ok:
        return QMessageBox::Ok;
    case Buttons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::AbortRetryIgnore:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case Buttons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButton toQt(Answer a) {
    switch (a) {
    case Answer::Ok:
        return QMessageBox::Ok;
    case Answer::Cancel:
        return QMessageBox::Cancel;
    case Answer::Abort:
        return QMessageBox::Abort;
    case Answer::Retry:
        return QMessageBox::Retry;
    case Answer::Ignore:
        return QMessageBox::Ignore;
    case Answer::Yes:
        return QMessageBox::Yes;
    case Answer::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

Answer fromQt(int b, Buttons buttons) {
    switch (b) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    case QMessageBox::Abort:
        return Answer::Abort;
    case QMessageBox::Retry:
        return Answer::Retry;
    case QMessageBox::Ignore:
        return Answer::Ignore;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        break;
    }
    // Closed by the close box: the box's cancel answer where it has one.
    switch (buttons) {
    case Buttons::OkCancel:
    case Buttons::YesNoCancel:
    case Buttons::RetryCancel:
        return Answer::Cancel;
    case Buttons::YesNo:
        return Answer::No;
    case Buttons::AbortRetryIgnore:
        return Answer::Abort;
    default:
        return Answer::Ok;
    }
}

QMessageBox::Icon toQt(Icon i) {
    switch (i) {
    case Icon::Critical:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::Exclamation:
        return QMessageBox::Warning;
    case Icon::Information:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}
} // namespace

Answer defaultAnswer(Buttons b) {
    switch (b) {
    case Buttons::Ok:
    case Buttons::OkCancel:
        return Answer::Ok;
    case Buttons::AbortRetryIgnore:
        return Answer::Abort;
    case Buttons::YesNoCancel:
    case Buttons::YesNo:
        return Answer::Yes;
    case Buttons::RetryCancel:
        return Answer::Retry;
    }
    return Answer::Ok;
}

Answer defaultAnswer(const Prompt& p) {
    // A default that is none of the box's buttons could not be clicked: the first button instead.
    if (p.defaultAnswer && toQt(p.buttons).testFlag(toQt(*p.defaultAnswer))) return *p.defaultAnswer;
    return defaultAnswer(p.buttons);
}

Answer unattendedAnswer(const Prompt& p) {
    if (p.defaultAnswer) return defaultAnswer(p);
    const QMessageBox::StandardButtons b = toQt(p.buttons);
    for (Answer a : {Answer::Cancel, Answer::No, Answer::Abort})
        if (b.testFlag(toQt(a))) return a;
    return defaultAnswer(p.buttons);
}

Answer WidgetPrompter::ask(const Prompt& p) {
    const Answer def = g_unattended ? unattendedAnswer(p) : defaultAnswer(p);
    if (!qApp) return def;
    // With no countdown there is nothing to show: a box clicked before it runs would wait for ever.
    if (g_unattended && g_countdown <= 0) return def;
    QMessageBox box(toQt(p.icon), p.title.isEmpty() ? QApplication::applicationDisplayName() : p.title,
                    p.text, toQt(p.buttons), QApplication::activeWindow());
    box.setDefaultButton(toQt(def));
    // What a box tells (an address, an error's reason) can be copied.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    fitTitle(&box);
    // The countdown's seconds live as long as the box: the timer's slot counts them down during exec().
    int left = g_countdown;
    if (g_unattended) {
        auto* timer = new QTimer(&box);
        QAbstractButton* defButton = box.button(toQt(def));
        const QString caption = defButton ? defButton->text() : QString();
        auto tick = [&box, &left, defButton, caption, timer]() {
            if (left <= 0) {
                timer->stop();
                if (defButton)
                    defButton->click();
                else
                    box.close();
                return;
            }
            if (defButton) defButton->setText(QStringLiteral("%1 (%2)").arg(caption).arg(left));
            --left;
        };
        QObject::connect(timer, &QTimer::timeout, &box, tick);
        tick();
        timer->start(1000);
    }
    const int r = box.exec();
    QAbstractButton* clicked = box.clickedButton();
    return fromQt(clicked ? int(box.standardButton(clicked)) : r, p.buttons);
}

Prompter* setPrompter(Prompter* p) {
    return std::exchange(g_prompter, p);
}
Prompter& prompter() {
    return g_prompter ? *g_prompter : g_widgetPrompter;
}

void setUnattended(bool on, int countdownSeconds) {
    // Switching the mode on starts a run with nothing failed yet.
    if (on && !g_unattended) g_unattendedFailed = false;
    g_unattended = on;
    g_countdown = countdownSeconds;
}
bool unattended() {
    return g_unattended;
}
int unattendedCountdown() {
    return g_countdown;
}
void noteUnattendedFailure() {
    g_unattendedFailed = true;
    if (g_unattended && g_failureHandler) g_failureHandler();
}
void reportUnattendedFailure(const QString& title, const QString& text) {
    writeLine(title, text);
    noteUnattendedFailure();
}
std::function<void()> setUnattendedFailureHandler(std::function<void()> handler) {
    return std::exchange(g_failureHandler, std::move(handler));
}
bool unattendedFailed() {
    return g_unattendedFailed;
}

Answer MsgBox(const QString& text, Buttons buttons, Icon icon, const QString& title) {
    return MsgBox(Prompt{text, title, buttons, icon, std::nullopt});
}

Answer MsgBox(const Prompt& p) {
    if (g_unattended && !p.routine) reportUnattendedFailure(p.title, p.text);
    return prompter().ask(p);
}

} // namespace bd::os
