// Events of worker threads reach the user-interface thread through the message loop, in order,
// and are dropped once the queue is gone.
#include "PumpUntil.h"

#include "common/Exception.h"
#include "win/Application.h"
#include "win/ErrorReporter.h"
#include "win/UiQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <vector>

TEST(UiQueue, EventsOfManyThreadsRunOnTheUiThreadInTheOrderEachWasPosted)
{
    TApplication application;
    TUiQueue queue;
    constexpr int kThreads = 4;
    constexpr int kEvents = 2500;
    const DWORD uiThread = ::GetCurrentThreadId();
    std::vector<std::pair<int, int>> ran; // (thread, sequence); touched on the UI thread only
    int offThread = 0;
    std::atomic<int> refused{0};

    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t, poster = queue.Poster()] {
            for (int i = 0; i < kEvents; ++i) {
                const bool posted = poster.Post([&, t, i] {
                    if (::GetCurrentThreadId() != uiThread) ++offThread;
                    ran.emplace_back(t, i);
                });
                if (!posted) ++refused;
            }
        });
    }
    // Running while the workers still post.
    PumpUntil(application, [&] { return ran.size() >= static_cast<size_t>(kThreads * kEvents); });
    for (std::thread& w : workers) w.join();
    application.ProcessMessages();

    EXPECT_EQ(refused, 0);
    EXPECT_EQ(offThread, 0);
    ASSERT_EQ(ran.size(), static_cast<size_t>(kThreads * kEvents));
    std::map<int, int> next;
    for (const auto& [thread, sequence] : ran) {
        EXPECT_EQ(sequence, next[thread]) << "thread " << thread;
        next[thread] = sequence + 1;
    }
}

TEST(UiQueue, WhatIsPostedAfterTheQueueIsGoneOrStillWaitsThenIsDroppedAndReleased)
{
    TApplication application;
    auto queue = std::make_unique<TUiQueue>();
    const TUiPoster poster = queue->Poster();
    auto token = std::make_shared<int>(0); // held by every event, to see them released
    int ran = 0;
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(poster.Post([&ran, token] { ++ran; }));
    EXPECT_EQ(token.use_count(), 101);

    queue.reset(); // before the message loop got to them
    EXPECT_EQ(token.use_count(), 1);
    std::thread late([&] {
        for (int i = 0; i < 100; ++i) EXPECT_FALSE(poster.Post([&ran, token] { ++ran; }));
    });
    late.join();
    application.ProcessMessages();
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_FALSE(TUiPoster().Post([] {}));
}

TEST(UiQueue, AnEventThatThrowsIsReportedAndTheNextOnesStillRun)
{
    TApplication application;
    std::vector<std::wstring> reported;
    SetMessageBoxHook([&](HWND, const std::wstring& text, const std::wstring&, UINT) {
        reported.push_back(text);
        return IDOK;
    });
    std::vector<int> ran;
    {
        TUiQueue queue;
        queue.Post([&] { ran.push_back(1); });
        queue.Post([] { throw Exception(u"Download abgebrochen"); });
        queue.Post([&] { ran.push_back(3); });
        // An event may end the queue that runs it; what waits behind it is dropped.
        auto owned = std::make_unique<TUiQueue>();
        TUiQueue* inner = owned.get();
        inner->Post([&] { owned.reset(); });
        inner->Post([&] { ran.push_back(99); });
        PumpUntil(application, [&] { return ran.size() >= 2 && !owned; });
    }
    application.ProcessMessages();
    SetMessageBoxHook({});
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
    EXPECT_EQ(reported, std::vector<std::wstring>{L"Download abgebrochen"});
}
