#include "update/HttpGet.h"

#include "common/Text.h"
#include "update/UpdateRules.h"
#include "win/Handle.h"
#include "win/Wait.h"
#include "win/WinText.h"

#include <wininet.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

namespace {
struct InternetTraits {
    using Type = HINTERNET;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::InternetCloseHandle(h); }
};
using UniqueInternet = UniqueHandle<InternetTraits>;

using Clock = std::chrono::steady_clock;

constexpr DWORD kBlockBytes = 1024;
// An "update.ini" is a few lines: a larger answer is no version file.
constexpr std::size_t kMaxTextBytes = 1 << 20;
// WinINet's own limit for making the connection; the request's time-out when that is shorter.
constexpr DWORD kConnectTimeoutMs = 15000;
// After Abort the worker stops between two blocks; one that does not within this long is stuck.
constexpr auto kAbortGrace = std::chrono::milliseconds(2000);

Clock::rep Ticks() { return Clock::now().time_since_epoch().count(); }

std::wstring Failure(const wchar_t* what, DWORD code)
{
    return std::wstring(what) + L" (Fehler " + std::to_wstring(code) + L").";
}

// A number header of the answer; nothing when it is absent.
std::optional<std::uint64_t> NumberHeader(HINTERNET request, DWORD query)
{
    wchar_t text[32]{};
    DWORD size = sizeof(text);
    DWORD index = 0;
    if (!::HttpQueryInfoW(request, query, text, &size, &index)) return std::nullopt;
    std::uint64_t value = 0;
    int digits = 0;
    for (const wchar_t* c = text; *c; ++c) {
        if (*c < L'0' || *c > L'9' || ++digits > 18) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(*c - L'0');
    }
    if (digits == 0) return std::nullopt;
    return value;
}
} // namespace

struct THttpGet::TRequest {
    std::wstring url;
    std::wstring target;
    bool toFile = false;
    DWORD timeoutMs = kHttpTimeoutMs;
    TUiPoster poster;
    std::weak_ptr<THttpGet*> owner;

    std::atomic<bool> aborted{false}; // set under the mutex, so that the watch wakes for it
    std::atomic<std::uint64_t> bytesRead{0};
    std::atomic<bool> progressPending{false};
    // When the worker last got something from the server; a file's time-out counts from there.
    std::atomic<Clock::rep> lastActivity{Ticks()};
    bool handled = false; // the last event has been handled (UI thread only)

    std::mutex mutex;
    std::condition_variable changed;
    bool workerDone = false; // the worker's findings below are complete
    bool closing = false;    // the component is going: the watch ends without an event
    // The watch gave up on the worker: the request failed for this reason, and the worker's
    // findings are never read (it may still be writing them).
    bool givenUp = false;
    std::wstring givenUpReason;

    // What the worker found.
    bool ok = false;
    std::string text;
    std::uint64_t size = 0;
    std::wstring error;
};

THttpGet::THttpGet(TUiPoster poster) : poster_(std::move(poster)) {}

THttpGet::~THttpGet()
{
    // A worker that waits for a silent server is not waited for: it keeps only its own request,
    // and nothing it finds reaches this object.
    if (request_) {
        {
            std::lock_guard<std::mutex> lock(request_->mutex);
            request_->aborted = true;
            request_->closing = true;
        }
        request_->changed.notify_all();
    }
    JoinWatch();
}

bool THttpGet::GetString(const std::wstring& url) { return Start(url, {}, false); }

bool THttpGet::GetFile(const std::wstring& url, const std::wstring& target)
{
    if (!Start(url, target, true)) return false;
    const std::shared_ptr<TRequest> request = request_;
    WaitUntil([&request] { return request->handled; });
    return true;
}

void THttpGet::Abort()
{
    if (!request_ || !busy_) return;
    {
        std::lock_guard<std::mutex> lock(request_->mutex);
        request_->aborted = true;
    }
    request_->changed.notify_all();
}

bool THttpGet::Aborted() const noexcept { return busy_ && request_ && request_->aborted; }

void THttpGet::JoinWatch()
{
    if (watch_.joinable()) watch_.join();
}

bool THttpGet::Start(const std::wstring& url, const std::wstring& target, bool toFile)
{
    if (busy_) return false;
    JoinWatch(); // the last request's watch has posted its last event: it is ending
    auto request = std::make_shared<TRequest>();
    request->url = url;
    request->target = target;
    request->toFile = toFile;
    request->timeoutMs = timeoutMs_;
    request->poster = poster_;
    request->owner = self_;
    std::thread(&THttpGet::Work, request).detach();
    try {
        watch_ = std::thread(&THttpGet::Watch, request);
    } catch (...) {
        {
            std::lock_guard<std::mutex> lock(request->mutex);
            request->aborted = true;
        }
        throw;
    }
    request_ = request;
    busy_ = true;
    return true;
}

void THttpGet::Finished()
{
    const std::shared_ptr<TRequest> request = request_;
    busy_ = false;
    // The handlers may start the next request, end the program or throw (reported by the queue):
    // whatever they do, the request counts as handled afterwards.
    struct Handled {
        TRequest& request;
        ~Handled() { request.handled = true; }
    } handled{*request};
    if (request->givenUp) {
        if (OnError) OnError(request->givenUpReason);
    } else if (request->ok) {
        if (!request->toFile) {
            if (OnDoneString) OnDoneString(request->text);
        } else if (OnDoneFile) {
            OnDoneFile(request->target, request->size);
        }
    } else if (OnError) {
        OnError(request->error);
    }
}

void THttpGet::Work(std::shared_ptr<TRequest> request)
{
    TRequest& r = *request;
    auto fail = [&r](std::wstring message) {
        r.ok = false;
        r.error = std::move(message);
    };
    auto progress = [&request](std::uint64_t total) {
        request->bytesRead = total;
        if (request->progressPending.exchange(true)) return; // the waiting event shows the newest count
        request->poster.Post([request] {
            request->progressPending = false;
            auto owner = request->owner.lock();
            if (!owner || (*owner)->request_ != request || request->handled || !(*owner)->OnProgress) return;
            (*owner)->OnProgress(request->bytesRead);
        });
    };

    [&] {
        UniqueInternet session(::InternetOpenW(ToWide(kUserAgent).c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
        if (!session) return fail(Failure(L"Der Internetzugang ist nicht verfügbar", ::GetLastError()));
        DWORD connectTimeout = std::min(kConnectTimeoutMs, r.timeoutMs);
        DWORD receiveTimeout = r.timeoutMs;
        ::InternetSetOptionW(session.get(), INTERNET_OPTION_CONNECT_TIMEOUT, &connectTimeout, sizeof(connectTimeout));
        ::InternetSetOptionW(session.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &receiveTimeout, sizeof(receiveTimeout));

        URL_COMPONENTSW parts{};
        parts.dwStructSize = sizeof(parts);
        parts.dwHostNameLength = 1; // non-zero without a buffer: pointers into the URL
        parts.dwUrlPathLength = 1;
        parts.dwExtraInfoLength = 1;
        if (!::InternetCrackUrlW(r.url.c_str(), 0, 0, &parts) ||
            (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) || parts.dwHostNameLength == 0)
            return fail(L"Die Adresse des Update-Servers ist ungültig: " + r.url);
        const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
        std::wstring path(parts.lpszUrlPath ? std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) : std::wstring());
        if (parts.lpszExtraInfo) path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
        if (path.empty()) path = L"/";

        UniqueInternet connection(
            ::InternetConnectW(session.get(), host.c_str(), parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
        if (!connection) return fail(Failure(L"Keine Verbindung zum Update-Server", ::GetLastError()));
        const std::wstring accept = ToWide(kAcceptTypes);
        const wchar_t* acceptTypes[] = {accept.c_str(), nullptr};
        DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_NO_UI |
                      INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_AUTH;
        if (parts.nScheme == INTERNET_SCHEME_HTTPS) flags |= INTERNET_FLAG_SECURE;
        UniqueInternet http(::HttpOpenRequestW(connection.get(), L"GET", path.c_str(), L"HTTP/1.0",
                                               ToWide(kReferrer).c_str(), acceptTypes, flags, 0));
        if (!http) return fail(Failure(L"Die Anfrage an den Update-Server ist fehlgeschlagen", ::GetLastError()));
        if (!::HttpSendRequestW(http.get(), nullptr, 0, nullptr, 0))
            return fail(Failure(L"Keine Verbindung zum Update-Server", ::GetLastError()));
        r.lastActivity = Ticks();
        const auto status = NumberHeader(http.get(), HTTP_QUERY_STATUS_CODE);
        if (!status || *status < 200 || *status >= 300)
            return fail(L"Der Update-Server hat die Datei nicht geliefert (HTTP-Status " +
                        (status ? std::to_wstring(*status) : std::wstring(L"unbekannt")) + L").");
        const auto length = NumberHeader(http.get(), HTTP_QUERY_CONTENT_LENGTH);

        UniqueFile file;
        if (r.toFile) {
            file.reset(::CreateFileW(r.target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!file) return fail(Failure(L"Die Datei kann nicht geschrieben werden", ::GetLastError()));
        }
        char block[kBlockBytes];
        std::uint64_t total = 0;
        for (;;) {
            if (r.aborted) return fail(L"Der Download wurde abgebrochen.");
            DWORD got = 0;
            if (!::InternetReadFile(http.get(), block, kBlockBytes, &got))
                return fail(Failure(L"Die Übertragung ist abgebrochen", ::GetLastError()));
            if (got == 0) break;
            r.lastActivity = Ticks();
            if (r.toFile) {
                DWORD written = 0;
                if (!::WriteFile(file.get(), block, got, &written, nullptr) || written != got)
                    return fail(Failure(L"Die Datei kann nicht geschrieben werden", ::GetLastError()));
                total += got;
                progress(total);
            } else {
                if (r.text.size() + got > kMaxTextBytes) return fail(L"Die Antwort des Update-Servers ist zu groß.");
                r.text.append(block, got);
            }
        }
        if (!r.toFile) {
            r.ok = !r.text.empty();
            if (!r.ok) r.error = L"Der Update-Server hat eine leere Antwort geliefert.";
            return;
        }
        r.size = total;
        r.ok = length && *length == total;
        if (!r.ok) r.error = L"Die Datei wurde nicht vollständig übertragen.";
    }();

    {
        std::lock_guard<std::mutex> lock(r.mutex);
        r.workerDone = true;
    }
    r.changed.notify_all();
}

void THttpGet::Watch(std::shared_ptr<TRequest> request)
{
    TRequest& r = *request;
    {
        std::unique_lock<std::mutex> lock(r.mutex);
        const auto timeout = std::chrono::milliseconds(r.timeoutMs);
        const Clock::time_point start = Clock::now();
        std::optional<Clock::time_point> abortedAt;
        while (!r.workerDone) {
            if (r.closing) return;
            const Clock::time_point now = Clock::now();
            if (r.aborted && !abortedAt) abortedAt = now;
            // A text must have come whole in time; a file only must keep coming.
            Clock::time_point deadline = (r.toFile ? Clock::time_point(Clock::duration(r.lastActivity.load())) : start) + timeout;
            if (abortedAt) deadline = std::min(deadline, *abortedAt + kAbortGrace);
            if (now >= deadline) {
                r.givenUp = true;
                r.givenUpReason = abortedAt ? L"Der Download wurde abgebrochen."
                                            : L"Der Update-Server hat nicht rechtzeitig geantwortet.";
                break;
            }
            r.changed.wait_until(lock, deadline);
        }
    }
    request->poster.Post([request] {
        auto owner = request->owner.lock();
        if (!owner || (*owner)->request_ != request) return;
        (*owner)->Finished();
    });
}
