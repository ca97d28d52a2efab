#pragma once
// The test doubles of the program's seams, and the one scoped guard that installs a value into a
// seam and puts back what was there before, also when an ASSERT leaves the test early. Every test
// installs through the guard; the leak check of TestMain fails a test that leaves a seam changed.
#include "platform/os/Clock.h"
#include "platform/os/FileWrites.h"
#include "platform/os/Machine.h"
#include "platform/os/Process.h"
#include "platform/os/Registry.h"
#include "platform/osui/Desktop.h"
#include "platform/osui/DialogRunner.h"
#include "platform/osui/Prompter.h"

#include <QDateTime>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>
#include <utility>

namespace bd::test {

// The seams: each names the value it holds and swaps in a new one, returning the one it replaces.
struct PrompterSeam {
    using Value = os::Prompter*;
    static Value swap(Value v) { return os::setPrompter(v); }
};
struct DialogHandlerSeam {
    using Value = os::DialogHandler;
    static Value swap(Value v) { return os::setDialogHandler(std::move(v)); }
};
struct DesktopSeam {
    using Value = os::Desktop*;
    static Value swap(Value v) { return os::setDesktop(v); }
};
struct FileDialogsSeam {
    using Value = os::FileDialogs*;
    static Value swap(Value v) { return os::setFileDialogs(v); }
};
struct ProcessRunnerSeam {
    using Value = os::ProcessRunner*;
    static Value swap(Value v) { return os::setProcessRunner(v); }
};
struct RegistrySeam {
    using Value = os::Registry*;
    static Value swap(Value v) { return os::setRegistry(v); }
};
struct FileWritesSeam {
    using Value = os::FileWrites*;
    static Value swap(Value v) { return os::setFileWrites(v); }
};
struct ClockSeam {
    using Value = os::Clock*;
    static Value swap(Value v) { return os::setClock(v); }
};
struct DecimalSeparatorSeam {
    using Value = std::optional<QString>;
    static Value swap(Value v) { return os::setDecimalSeparatorOverride(std::move(v)); }
};
struct MachineIdSeam {
    using Value = QString;
    static Value swap(Value v) { return os::setMachineIdPath(v); }
};
// Unattended mode with its countdown in seconds.
struct UnattendedSeam {
    using Value = std::pair<bool, int>;
    static Value swap(Value v) {
        const Value old{os::unattended(), os::unattendedCountdown()};
        os::setUnattended(v.first, v.second);
        return old;
    }
};
struct UnattendedFailureSeam {
    using Value = std::function<void()>;
    static Value swap(Value v) { return os::setUnattendedFailureHandler(std::move(v)); }
};

// The seam a pointer to a double belongs to (for Scoped's deduction).
PrompterSeam seamOf(os::Prompter*);
DesktopSeam seamOf(os::Desktop*);
FileDialogsSeam seamOf(os::FileDialogs*);
ProcessRunnerSeam seamOf(os::ProcessRunner*);
RegistrySeam seamOf(os::Registry*);
FileWritesSeam seamOf(os::FileWrites*);
ClockSeam seamOf(os::Clock*);

// Installs a value into Seam for one scope: Scoped seam(&dialogs) for a double, or
// Scoped<UnattendedSeam> mode({true, 0}) for the seams that hold a value.
template <class Seam> class Scoped {
public:
    explicit Scoped(typename Seam::Value v) : previous_(Seam::swap(std::move(v))) {}
    ~Scoped() { restore(); }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;
    // Puts the previous value back before the scope ends.
    void restore() {
        if (restored_) return;
        restored_ = true;
        Seam::swap(std::move(previous_));
    }

private:
    typename Seam::Value previous_;
    bool restored_ = false;
};
template <class Double> Scoped(Double*) -> Scoped<decltype(seamOf(static_cast<Double*>(nullptr)))>;

using ScopedDialogHandler = Scoped<DialogHandlerSeam>;
using ScopedUnattended = Scoped<UnattendedSeam>; // ScopedUnattended mode({true, 0});
using ScopedUnattendedFailureHandler = Scoped<UnattendedFailureSeam>;
using ScopedDecimalSeparator = Scoped<DecimalSeparatorSeam>;
using ScopedMachineIdPath = Scoped<MachineIdSeam>;

// Records every prompt and answers from a queue; when it is empty, with the box's default, or in
// unattended mode with its unattended answer, as nobody answering would.
class ScriptedPrompter : public os::Prompter {
public:
    os::Answer ask(const os::Prompt& p) override;
    void answer(os::Answer a) { queue.push_back(a); }
    QVector<os::Prompt> prompts;
    QVector<os::Answer> queue;
    // Optional hook called before answering (for example to close a window mid-question).
    std::function<void(const os::Prompt&)> onAsk;
    QStringList texts() const;
};

// A scripted prompter installed for its lifetime.
class ScopedPrompter {
public:
    ScriptedPrompter* operator->() { return &p_; }
    ScriptedPrompter& get() { return p_; }

private:
    ScriptedPrompter p_;
    Scoped<PrompterSeam> seam_{&p_};
};

// Records what it is asked to open; with noProgram set it opens nothing, as a desktop without a
// browser.
class RecordingDesktop : public os::Desktop {
public:
    bool openFile(const QString& path) override {
        opened << path;
        return !noProgram;
    }
    bool openUrl(const QString& url) override {
        urls << url;
        return !noProgram;
    }
    QStringList opened, urls;
    bool noProgram = false;
};

// Answers from a queue (nullopt = cancel) and records the requests.
class ScriptedFileDialogs : public os::FileDialogs {
public:
    std::optional<QString> choose(const os::FileDialogRequest& r) override;
    QVector<os::FileDialogRequest> requests;
    QVector<std::optional<QString>> answers;
};

// Records each request and answers with the result of the handler (default: started, exit 0).
class RecordingProcessRunner : public os::ProcessRunner {
public:
    os::ProcessResult run(const os::ProcessRequest& r) override;
    QVector<os::ProcessRequest> requests;
    std::function<os::ProcessResult(const os::ProcessRequest&)> handler;
};

// The file registry whose writes fail while failWrites is set.
class FailingRegistry : public os::FileRegistry {
public:
    using FileRegistry::FileRegistry;
    bool createKey(const QString& key) override { return !failWrites && FileRegistry::createKey(key); }
    bool setValue(const QString& key, const QString& name, const QString& value) override {
        return !failWrites && FileRegistry::setValue(key, name, value);
    }
    bool deleteKey(const QString& key) override { return !failWrites && FileRegistry::deleteKey(key); }
    bool failWrites = false;
};

// A clock that stands still until advanced, installed for its lifetime: Now() is its time and the
// program's timers fire only from advance(), in time order.
class ManualClock : public os::Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 15), QTime(10, 30, 0)));
    ~ManualClock() override;
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;
    void set(const QDateTime& t) { now_ = t; }
    // Moves time forward, firing due timers in time order.
    void advance(qint64 ms);
    QDateTime now() const override { return now_; }

private:
    QDateTime now_;
    os::Clock* previous_;
};

} // namespace bd::test
