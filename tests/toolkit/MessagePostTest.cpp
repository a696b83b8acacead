// Posting from other threads: every message arrives, in order per thread, on the window's
// thread; posting to a window that is gone fails; the quit message ends the loop. Runs under
// ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Headless.h"

using namespace DuiLib;
using headless::PumpUntil;
using headless::TestWindow;

namespace {

constexpr const wchar_t* kLayout = L"<Window size='100,80'><Control name='root'/></Window>";

}  // namespace

TEST(MessagePostTest, MessagesFromManyThreadsAllArriveInOrderOnTheWindowThread) {
    TestWindow window(kLayout);
    ASSERT_TRUE(window.Open(100, 80));
    HWND hwnd = window.GetHWND();
    // The test expects 4 × 500 = 2000 messages in all.
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([hwnd, t] {
            for (int i = 0; i < kEach; ++i) {
                // wParam carries the poster's index and lParam carries its own running count.
                EXPECT_TRUE(PostMessage(hwnd, WM_USER + 101, static_cast<WPARAM>(t), i));
            }
        });
    }
    // Delivery happens only while this thread pumps, and the posters are joined once everything
    // has arrived.
    ASSERT_TRUE(PumpUntil([&] { return window.posted.size() == kThreads * kEach; }));
    for (auto& poster : posters) {
        poster.join();
    }
    // next[t] holds the count expected next from thread t. Threads may interleave, but each one's
    // numbers must run 0, 1, 2 and so on.
    std::vector<LPARAM> next(kThreads, 0);
    for (const auto& [thread, sequence] : window.posted) {
        EXPECT_EQ(sequence, next[thread]++) << "thread " << thread;
    }
    for (std::thread::id id : window.postedOnThread) {
        EXPECT_EQ(id, std::this_thread::get_id());
    }
    window.DestroyWindow();
}

TEST(MessagePostTest, PostingToAWindowThatIsGoneFails) {
    TestWindow window(kLayout);
    ASSERT_TRUE(window.Open(100, 80));
    HWND hwnd = window.GetHWND();
    // This post is queued before destruction, and the later posts must fail.
    ASSERT_TRUE(PostMessage(hwnd, WM_USER + 1));
    window.DestroyWindow();
    EXPECT_FALSE(IsWindow(hwnd));
    std::thread late([hwnd] { EXPECT_FALSE(PostMessage(hwnd, WM_USER + 2)); });
    late.join();
    EXPECT_FALSE(PostMessage(nullptr, WM_USER + 3));
}

TEST(MessagePostTest, AQuitPostedFromAnotherThreadEndsTheMessageLoop) {
    TestWindow window(kLayout);
    ASSERT_TRUE(window.Open(100, 80));
    HWND hwnd = window.GetHWND();
    std::atomic<bool> started{false};
    std::thread worker([&] {
        // The worker waits for the first timer tick, which shows that MessageLoop is already
        // running.
        while (!started) {
            std::this_thread::yield();
        }
        PostMessage(hwnd, WM_USER + 7, 1, 2);
        // The quit is posted after the user message, so the loop handles exactly one posted
        // message, with wParam 1, before it ends.
        PostQuitMessage(0);
    });
    window.SetTimer(1, 5);
    window.onTimer = [&](int) { started = true; };
    CPaintManagerUI::MessageLoop();
    worker.join();
    ASSERT_EQ(window.posted.size(), 1u);
    EXPECT_EQ(window.posted[0].first, 1u);
    window.DestroyWindow();
}

TEST(MessagePostTest, AWorkerMayKeepPostingWhileTheWindowIsDestroyed) {
    TestWindow window(kLayout);
    ASSERT_TRUE(window.Open(100, 80));
    std::atomic<int> sent{0};
    // The worker posts at a bounded pace: flat out it can outrun the window's pumping and
    // grow the queue without end on an idle machine.
    std::thread worker([&] {
        // The loop stops when a post fails because the window is gone, or after a million posts.
        while (sent < 1000000 && window.PostMessage(WM_USER + 101, 0, sent)) {
            ++sent;
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    });
    // At least 100 messages are delivered first, so the window is destroyed while posts are still
    // arriving.
    ASSERT_TRUE(PumpUntil([&] { return window.posted.size() >= 100; }));
    window.DestroyWindow();
    worker.join();
    EXPECT_FALSE(window.PostMessage(WM_USER + 101));
    // sent counts only successful posts, so it covers at least the 100 that were seen.
    EXPECT_GE(sent.load(), 100);
}
