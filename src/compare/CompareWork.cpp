/*
 * Runs one compare at a time on a worker thread and brings its result back to the UI thread. Start
 * gives the worker a state shared with this object; Work reads the file, compares, and posts a
 * closure that calls `done`. The cancel flag and the counters cross threads as atomics, while
 * `abandoned` and `finished` are plain fields touched on the UI thread alone, so Start, Stop and
 * Running belong there.
 */
#include "compare/CompareWork.h"

#include "common/Exception.h"
#include "export/FileStreams.h"
#include "export/RegBackup.h"
#include "win/WinText.h"

#include <utility>

void TCompareWork::Start(const std::wstring& file, TLiveRegistryFactory live, std::function<void(TCompareResult)> done)
{
    Stop();
    auto state = std::make_shared<TState>();
    thread_ = std::thread(&TCompareWork::Work, state, file, std::move(live), poster_, std::move(done));
    // Set only once the thread exists: when std::thread throws, state_ stays empty and Running()
    // stays false.
    state_ = std::move(state);
}

void TCompareWork::Cancel() noexcept
{
    if (state_) state_->cancel = true;
}

void TCompareWork::Stop() noexcept
{
    if (state_) {
        state_->cancel = true;
        // A closure already posted outlives the join below; it holds the state too and drops its
        // result on seeing this.
        state_->abandoned = true;
    }
    if (thread_.joinable()) thread_.join();
    state_.reset();
}

TCompareProgress TCompareWork::Progress() const noexcept
{
    if (!state_) return {};
    return {static_cast<TComparePhase>(state_->phase.load()), state_->events.load(), state_->done.load(), state_->total.load()};
}

void TCompareWork::Work(std::shared_ptr<TState> state, std::wstring file, TLiveRegistryFactory live, TUiPoster poster,
                        std::function<void(TCompareResult)> done)
{
    TCompareResult result;
    result.file = file;
    try {
        const auto keepGoing = [&state] { return !state->cancel.load(); };
        TFileSource source(file);
        const TRegFileContents contents =
            ReadRegFile(source, keepGoing, [&state](std::size_t events) { state->events = events; });
        if (contents.cancelled) {
            result.cancelled = true;
        } else if (contents.error) {
            result.problem = ToWide(contents.error.Message());
        } else {
            // Stored before the phase, so that a Progress which sees Comparing also sees the real
            // total.
            state->total = contents.keys.size();
            state->phase = static_cast<int>(TComparePhase::Comparing);
            const std::unique_ptr<TLiveRegistry> registry = live();
            result.outcome = CompareOfFile(contents).Compare(
                *registry, keepGoing, [&state](std::size_t keys, std::size_t) { state->done = keys; });
        }
    } catch (const Exception& e) {
        result.problem = ToWide(e.Message()); // the file cannot be opened or read
    } catch (...) {
        result.failure = std::current_exception();
    }
    // The result is handed over on the UI thread, where `abandoned` is decided.
    poster.Post([state, done = std::move(done), result = std::move(result)]() mutable {
        if (state->abandoned) return;
        state->finished = true;
        done(std::move(result));
    });
}
