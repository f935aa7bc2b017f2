#pragma once
// HTTP GET of a URL into a text or a file, through WinINet on a worker thread of its own; the
// events (text done, file done, error, progress) come on the user-interface thread through a
// TUiQueue. One request at a time: a request made while one runs is ignored.
//
// Every request is a plain GET (HTTP/1.0) with the accept types "*/*", the agent "Kestrava UpdInfo"
// and the referrer "Tessarel - Update Wizard", and is never answered from a cache. An answer whose
// status is not 2xx counts as no answer (an error page is not the file asked for). A file counts as
// complete only when the server announced its length and exactly that many bytes arrived;
// otherwise, and after Abort, the error event comes and the bytes received so far stay in the file.
//
// A request ends within its time-out: a text when it has not arrived whole by then, a file when no
// byte of it has come for that long. WinINet's own time-outs are set too, but not every WinINet
// keeps them (a server that accepts and never answers can hold a read for minutes), so a watch
// thread gives up on the worker: the request fails at once and the next one can start, while the
// worker is left to end by itself and everything it finds afterwards is dropped. Abort gives up on
// the worker the same way when it does not end within a moment.
#include "win/UiQueue.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// The time-out of a request unless SetTimeout says otherwise.
inline constexpr DWORD kHttpTimeoutMs = 30000;

class THttpGet {
public:
    explicit THttpGet(TUiPoster poster);
    ~THttpGet(); // aborts a running request and waits for its thread
    THttpGet(const THttpGet&) = delete;
    THttpGet& operator=(const THttpGet&) = delete;

    // Starts fetching `url` as text and returns at once; OnDoneString gets a non-empty answer.
    // False when a request runs already (nothing is started).
    bool GetString(const std::wstring& url);
    // Downloads `url` into `target` (created anew) and returns when the download has ended, its
    // last event handled; the application's messages keep flowing meanwhile. False when a request
    // runs already.
    bool GetFile(const std::wstring& url, const std::wstring& target);
    // Ends the running request after the block being read, or, when the worker is stuck, at once.
    void Abort();
    // The time-out of the requests started from now on.
    void SetTimeout(DWORD ms) noexcept { timeoutMs_ = ms; }
    // A request runs: from the call that started it until its last event has been handled.
    bool Busy() const noexcept { return busy_; }
    // The running request was aborted and is ending (Busy until its last event).
    bool Aborted() const noexcept;

    std::function<void(const std::string& text)> OnDoneString;
    std::function<void(const std::wstring& fileName, std::uint64_t size)> OnDoneFile;
    std::function<void(const std::wstring& message)> OnError;
    std::function<void(std::uint64_t bytesRead)> OnProgress;

private:
    struct TRequest;
    bool Start(const std::wstring& url, const std::wstring& target, bool toFile);
    static void Work(std::shared_ptr<TRequest> request);
    static void Watch(std::shared_ptr<TRequest> request);
    void Finished();
    void JoinWatch();

    TUiPoster poster_;
    std::shared_ptr<TRequest> request_;
    // The worker of a request runs detached (it may have to be given up); the watch ends within
    // the time-out or at once when told to.
    std::thread watch_;
    bool busy_ = false;
    DWORD timeoutMs_ = kHttpTimeoutMs;
    // Events of this component's requests check it still exists before they touch it.
    std::shared_ptr<THttpGet*> self_ = std::make_shared<THttpGet*>(this);
};
