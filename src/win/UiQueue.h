#pragma once
// Brings events of worker threads (a download's progress, a finished export) to the user-interface
// thread. The queue is made on the UI thread; any thread posts a function through a TUiPoster, and
// the UI thread's message loop runs the functions in the order they were posted, one after the
// other. A function that throws is reported (ReportException) and the next ones still run.
//
// Posters may outlive the queue: what is posted after the queue is gone, and what still waits when
// it goes, is dropped without running (and released on the thread that drops it).
//
// Behind it: a message-only window and a mutex-protected list. One window message stands for all
// events waiting, so a burst of posts never fills the thread's message queue.
#include <functional>
#include <memory>

struct TUiQueueState;

// A handle that worker threads keep; cheap to copy.
class TUiPoster {
public:
    TUiPoster() = default;
    // False when the event was dropped (the queue is gone, or the poster is empty).
    bool Post(std::function<void()> event) const;

private:
    friend class TUiQueue;
    explicit TUiPoster(std::shared_ptr<TUiQueueState> state) : state_(std::move(state)) {}
    std::shared_ptr<TUiQueueState> state_;
};

class TUiQueue {
public:
    TUiQueue(); // on the UI thread; throws EWindowError when its window cannot be made
    ~TUiQueue();
    TUiQueue(const TUiQueue&) = delete;
    TUiQueue& operator=(const TUiQueue&) = delete;

    TUiPoster Poster() const { return TUiPoster(state_); }
    bool Post(std::function<void()> event) const { return Poster().Post(std::move(event)); }

private:
    class TReceiver;
    std::shared_ptr<TUiQueueState> state_;
    std::unique_ptr<TReceiver> receiver_;
};
