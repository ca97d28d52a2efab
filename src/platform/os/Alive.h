#pragma once
// A handler that runs an event loop, a dialog or another window's events may find its own window, or
// one it works on, closed when that returns. Alive holds the window it runs on; alive(others...) says
// whether that window and the others (read at the time of asking, so a member that was reassigned
// counts as it is now) are all still there.
#include <QPointer>

namespace bd::os {

template <class T> class Alive {
public:
    explicit Alive(T* self) : self_(self) {}
    template <class... U> bool operator()(const QPointer<U>&... others) const {
        return !self_.isNull() && (!others.isNull() && ...);
    }
    const QPointer<T>& self() const { return self_; }

private:
    QPointer<T> self_;
};

} // namespace bd::os
