#include "common/Seams.h"

#include "common/StateWatch.h"

#include <algorithm>

namespace bd::test {

os::Answer ScriptedPrompter::ask(const os::Prompt& p) {
    prompts.push_back(p);
    if (onAsk) onAsk(p);
    if (queue.isEmpty()) return os::unattended() ? os::unattendedAnswer(p) : os::defaultAnswer(p);
    return queue.takeFirst();
}

QStringList ScriptedPrompter::texts() const {
    QStringList out;
    for (const auto& p : prompts)
        out << p.text;
    return out;
}

std::optional<QString> ScriptedFileDialogs::choose(const os::FileDialogRequest& r) {
    requests.push_back(r);
    if (answers.isEmpty()) return std::nullopt;
    return answers.takeFirst();
}

os::ProcessResult RecordingProcessRunner::run(const os::ProcessRequest& r) {
    requests.push_back(r);
    if (handler) return handler(r);
    os::ProcessResult res;
    res.started = true;
    res.finished = true;
    res.exitCode = 0;
    return res;
}

ManualClock::ManualClock(QDateTime start) : now_(std::move(start)), previous_(os::setClock(this)) {}

ManualClock::~ManualClock() {
    os::setClock(previous_);
}

void ManualClock::advance(qint64 ms) {
    const qint64 end = now_.toMSecsSinceEpoch() + ms;
    for (;;) {
        os::Timer* next = nullptr;
        for (os::Timer* t : os::timers())
            if (t->isEnabled() && t->dueAt() <= end && (!next || t->dueAt() < next->dueAt())) next = t;
        if (!next) break;
        now_ = QDateTime::fromMSecsSinceEpoch(std::max(next->dueAt(), now_.toMSecsSinceEpoch()));
        next->fireFromClock();
    }
    now_ = QDateTime::fromMSecsSinceEpoch(end);
}

namespace {
// What a seam holds now, read by swapping and swapping back.
template <class Seam> typename Seam::Value current() {
    auto v = Seam::swap(typename Seam::Value{});
    auto copy = v;
    Seam::swap(std::move(v));
    return copy;
}

template <class Seam> void watchValue(const char* name) {
    watchState<typename Seam::Value>(name, &current<Seam>,
                                     [](typename Seam::Value v) { Seam::swap(std::move(v)); });
}

// Only whether a handler is installed can be compared; a leaked one is removed.
template <class Seam> void watchHandler(const char* name) {
    watchState<bool>(
        name, [] { return bool(current<Seam>()); }, [](bool) { Seam::swap({}); });
}

} // namespace

void watchSeams() {
    watchValue<PrompterSeam>("the prompter");
    watchHandler<DialogHandlerSeam>("the dialog handler");
    watchValue<DesktopSeam>("the desktop");
    watchValue<FileDialogsSeam>("the file dialogs");
    watchValue<ProcessRunnerSeam>("the process runner");
    watchValue<RegistrySeam>("the registry");
    watchValue<FileWritesSeam>("the file writes");
    watchValue<ClockSeam>("the clock");
    watchState<DecimalSeparatorSeam::Value>(
        "the decimal separator override", [] { return os::decimalSeparatorOverride(); },
        [](const DecimalSeparatorSeam::Value& v) { os::setDecimalSeparatorOverride(v); });
    watchValue<MachineIdSeam>("the machine id path");
    watchState<UnattendedSeam::Value>(
        "unattended mode",
        [] {
            return UnattendedSeam::Value{os::unattended(), os::unattendedCountdown()};
        },
        [](UnattendedSeam::Value v) { UnattendedSeam::swap(v); });
    watchHandler<UnattendedFailureSeam>("the unattended failure handler");
    for (const char* var : {"BRINTOVA_HOME", "BRINTOVA_CONFIG", "BRINTOVA_DATA", "BRINTOVA_PROGRAM"})
        watchState<QByteArray>(
            var, [var] { return qgetenv(var); },
            [var](const QByteArray& v) { v.isNull() ? qunsetenv(var) : qputenv(var, v); });
}

} // namespace bd::test
