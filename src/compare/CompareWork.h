#pragma once
// The reading and comparing of one backup on a thread of its own: the .reg file read whole, its
// keys compared with the registry now. The thread touches nothing but the file and the registry
// (for reading); its result comes back on the user-interface thread through a TUiQueue, its
// progress is read from counters the window looks at while it waits.
#include "export/RegCompare.h"
#include "win/UiQueue.h"

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

struct TCompareResult {
    std::wstring file;
    // The compare, when the file could be read (cancelled midway: what was compared so far).
    std::optional<TCompareOutcome> outcome;
    // Why the file cannot be compared (German, with the line of a fault), when it cannot.
    std::wstring problem;
    bool cancelled = false; // while the file was read
    // An unexpected failure, for the general error reporter.
    std::exception_ptr failure;
};

enum class TComparePhase : int { Reading, Comparing };

struct TCompareProgress {
    TComparePhase phase = TComparePhase::Reading;
    std::size_t events = 0; // keys and values read so far
    std::size_t done = 0;   // keys compared
    std::size_t total = 0;  // keys to compare
};

// Makes the reader of the registry now; called on the worker thread.
using TLiveRegistryFactory = std::function<std::unique_ptr<TLiveRegistry>()>;

class TCompareWork {
public:
    explicit TCompareWork(TUiPoster poster) : poster_(std::move(poster)) {}
    ~TCompareWork() { Stop(); }
    TCompareWork(const TCompareWork&) = delete;
    TCompareWork& operator=(const TCompareWork&) = delete;

    // Starts on `file`, after stopping a compare that still runs; `done` hears the result on the
    // user-interface thread, unless Stop comes first. Throws when no thread can be made.
    void Start(const std::wstring& file, TLiveRegistryFactory live, std::function<void(TCompareResult)> done);
    // Asks the running compare to end at its next chance; `done` still comes, saying cancelled.
    void Cancel() noexcept;
    // Ends the running compare and waits for its thread; its `done` never comes.
    void Stop() noexcept;
    // From Start until `done` has been called (or Stop).
    bool Running() const noexcept { return state_ && !state_->finished; }
    TCompareProgress Progress() const noexcept;

private:
    struct TState {
        std::atomic<bool> cancel{false};
        bool abandoned = false; // UI thread only: the result is no longer wanted
        bool finished = false;  // UI thread only
        std::atomic<int> phase{static_cast<int>(TComparePhase::Reading)};
        std::atomic<std::size_t> events{0}, done{0}, total{0};
    };
    static void Work(std::shared_ptr<TState> state, std::wstring file, TLiveRegistryFactory live, TUiPoster poster,
                     std::function<void(TCompareResult)> done);

    TUiPoster poster_;
    std::shared_ptr<TState> state_;
    std::thread thread_;
};
