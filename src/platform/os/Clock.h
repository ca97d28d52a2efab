#pragma once
// Time goes through one clock, and the program's timers through one timer class, so that tests
// advance time instead of waiting.
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <vector>

namespace bd::os {

QDateTime Now();
// Seconds since midnight, like the platform's Timer function.
double SecondsSinceMidnight();

// One minute of the program's minute timers, in ms: 60000. Tests that run the whole program set the
// environment variable BD_TEST_MINUTE_MS to make it shorter.
int MinuteMs();

class Timer;

// A clock other than the system's (a test's manual clock): while one is installed, Now() is its time
// and Timer objects do not run on Qt's timers; the clock fires them itself (Timer::fireFromClock).
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

// Installs c (nullptr restores the system clock) and re-arms the enabled timers against it; returns
// the clock it replaces.
Clock* setClock(Clock* c);
// Every Timer alive, for an installed clock to fire.
const std::vector<Timer*>& timers();

// A window timer: interval in ms, enabled flag, timeout signal. With the real clock it is a QTimer;
// under a ManualClock it fires from ManualClock::advance.
class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr, int intervalMs = 0);
    ~Timer() override;
    void setInterval(int ms);
    int interval() const { return interval_; }
    void setEnabled(bool on);
    bool isEnabled() const { return enabled_; }
    void setSingleShot(bool s) { singleShot_ = s; }
    qint64 dueAt() const { return due_; }
    void fireFromClock(); // used by an installed clock
signals:
    void timeout();

private:
    void arm();
    QTimer qt_;
    int interval_ = 0;
    bool enabled_ = false;
    bool singleShot_ = false;
    qint64 due_ = 0;
};

} // namespace bd::os
