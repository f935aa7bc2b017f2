#include "win/UiQueue.h"

#include "win/ErrorReporter.h"
#include "win/Window.h"

#include <deque>
#include <mutex>

namespace {
constexpr UINT kEventsWaiting = WM_APP + 0x51;
}

struct TUiQueueState {
    std::mutex mutex;
    std::deque<std::function<void()>> events;
    HWND receiver = nullptr; // nullptr once the queue is gone
    bool messagePending = false;

    // Runs the waiting events on the UI thread, taking one at a time so that events posted
    // meanwhile, or run from a nested message loop of an event, keep their order.
    static void Drain(const std::shared_ptr<TUiQueueState>& state)
    {
        for (;;) {
            std::function<void()> event;
            {
                std::lock_guard lock(state->mutex);
                if (state->events.empty() || !state->receiver) {
                    state->messagePending = false;
                    return;
                }
                event = std::move(state->events.front());
                state->events.pop_front();
            }
            try {
                event();
            } catch (...) {
                ReportException(std::current_exception());
            }
        }
    }
};

class TUiQueue::TReceiver : public TWindow {
public:
    explicit TReceiver(std::shared_ptr<TUiQueueState> state) : state_(std::move(state))
    {
        CreateHandle(L"TessarelUiQueue", 0, 0, L"", 0, 0, 0, 0, HWND_MESSAGE);
    }

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg != kEventsWaiting) return TWindow::HandleMessage(msg, wParam, lParam);
        // An event may delete the queue and this window with it: hold the state, touch nothing else.
        const std::shared_ptr<TUiQueueState> state = state_;
        TUiQueueState::Drain(state);
        return 0;
    }

private:
    std::shared_ptr<TUiQueueState> state_;
};

bool TUiPoster::Post(std::function<void()> event) const
{
    if (!state_ || !event) return false;
    std::unique_lock lock(state_->mutex);
    if (!state_->receiver) {
        lock.unlock();
        return false; // the event (and what it holds) goes here, outside the lock
    }
    state_->events.push_back(std::move(event));
    // Posting under the lock: the window cannot be destroyed in between. A failed post (a full
    // message queue) is tried again with the next event.
    if (!state_->messagePending)
        state_->messagePending = ::PostMessageW(state_->receiver, kEventsWaiting, 0, 0) != FALSE;
    return true;
}

TUiQueue::TUiQueue() : state_(std::make_shared<TUiQueueState>())
{
    receiver_ = std::make_unique<TReceiver>(state_);
    state_->receiver = receiver_->Handle();
}

TUiQueue::~TUiQueue()
{
    std::deque<std::function<void()>> dropped;
    try {
        std::lock_guard lock(state_->mutex);
        state_->receiver = nullptr;
        dropped.swap(state_->events);
    } catch (...) {
        // std::mutex::lock throws only on a system failure; a destructor must not pass it on.
    }
    receiver_.reset();
}
