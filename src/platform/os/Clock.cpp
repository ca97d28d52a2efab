#include "platform/os/Clock.h"

#include <QSet>
#include <algorithm>
#include <vector>

namespace bd::os {
namespace {
Clock* g_clock = nullptr;
std::vector<Timer*>& allTimers() {
    static std::vector<Timer*> t;
    return t;
}
qint64 msOf(const QDateTime& t) {
    return t.toMSecsSinceEpoch();
}
} // namespace

QDateTime Now() {
    return g_clock ? g_clock->now() : QDateTime::currentDateTime();
}

int MinuteMs() {
    static const int ms = [] {
        bool ok = false;
        const int v = qEnvironmentVariableIntValue("BD_TEST_MINUTE_MS", &ok);
        return ok && v > 0 ? v : 60000;
    }();
    return ms;
}

double SecondsSinceMidnight() {
    const QTime t = Now().time();
    return t.msecsSinceStartOfDay() / 1000.0;
}

Clock* setClock(Clock* c) {
    Clock* previous = g_clock;
    g_clock = c;
    if (c)
        for (Timer* t : allTimers())
            if (t->isEnabled()) t->setEnabled(true); // re-arm against this clock
    return previous;
}

const std::vector<Timer*>& timers() {
    return allTimers();
}

Timer::Timer(QObject* parent, int intervalMs) : QObject(parent), interval_(intervalMs) {
    allTimers().push_back(this);
    connect(&qt_, &QTimer::timeout, this, [this] {
        if (singleShot_) setEnabled(false);
        emit timeout();
    });
}

Timer::~Timer() {
    auto& v = allTimers();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void Timer::setInterval(int ms) {
    interval_ = ms;
    if (enabled_) arm();
}

void Timer::setEnabled(bool on) {
    enabled_ = on;
    if (on)
        arm();
    else
        qt_.stop();
}

void Timer::arm() {
    if (g_clock) {
        qt_.stop();
        due_ = msOf(g_clock->now()) + std::max(1, interval_);
    } else if (interval_ > 0) {
        qt_.start(interval_);
    }
}

void Timer::fireFromClock() {
    if (singleShot_)
        enabled_ = false;
    else
        due_ += std::max(1, interval_);
    emit timeout();
}

} // namespace bd::os
