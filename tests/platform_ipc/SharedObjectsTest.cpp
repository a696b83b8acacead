#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/NamedEvent.h"
#include "platform/Process.h"
#include "platform/RobustMutex.h"
#include "platform/SharedSection.h"
#include "support/TestSupport.h"

using namespace platform;
using testing_support::IsolatedMachine;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

// Runs `body` in a forked child and returns its exit status. The child leaves with
// _exit, so nothing of the test framework runs twice.
template <typename Body>
int InChild(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(SharedSection, IsAPrivateFileOfExactlyItsSizeRemovedByItsCreator) {
    IsolatedMachine machine;
    const auto file = machine.RuntimeDir() / "Section";
    {
        SharedSection section = SharedSection::Create("Section", 5000);
        ASSERT_TRUE(section.Valid());
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        SectionView view(section);
        EXPECT_EQ(view.Size(), 5000u);

        SharedSection other = SharedSection::Open("Section");
        ASSERT_TRUE(other.Valid());
        SectionView otherView(other);
        std::memcpy(view.Data(), "shared", 6);
        EXPECT_EQ(std::memcmp(otherView.Data(), "shared", 6), 0);
        other.Close();
        EXPECT_TRUE(std::filesystem::exists(file)) << "an opener does not take the name";
    }
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(SharedSection::Open("Section").Valid());
}

TEST(SharedSection, RefusesBadNamesAndReplacesALeftoverOrAPlantedLink) {
    IsolatedMachine machine;
    EXPECT_FALSE(SharedSection::Create("a/b", 16).Valid());
    EXPECT_FALSE(SharedSection::Create("..", 16).Valid());
    EXPECT_FALSE(SharedSection::Create("", 16).Valid());

    WriteFile(machine.Root() / "victim", "keep me");
    std::filesystem::create_directories(machine.RuntimeDir());
    std::filesystem::permissions(machine.RuntimeDir(), std::filesystem::perms::owner_all);
    std::filesystem::create_symlink(machine.Root() / "victim", machine.RuntimeDir() / "Planted");
    SharedSection section = SharedSection::Create("Planted", 64);
    ASSERT_TRUE(section.Valid());
    EXPECT_FALSE(std::filesystem::is_symlink(machine.RuntimeDir() / "Planted"));
    EXPECT_EQ(ReadFile(machine.Root() / "victim"), "keep me");
}

TEST(SharedSection, AReplacedSectionLeavesItsSuccessorsNameAlone) {
    IsolatedMachine machine;
    SharedSection first = SharedSection::Create("Section", 16);
    SharedSection second = SharedSection::Create("Section", 32);
    ASSERT_TRUE(first.Valid());
    ASSERT_TRUE(second.Valid());
    first.Close();
    SharedSection opened = SharedSection::Open("Section");
    ASSERT_TRUE(opened.Valid());
    EXPECT_EQ(SectionView(opened).Size(), 32u);
    second.Close();
    EXPECT_FALSE(SharedSection::Open("Section").Valid());
}

TEST(NamedEvent, IsAutoResetAndTimesOut) {
    IsolatedMachine machine;
    NamedEvent event = NamedEvent::Create("Ev");
    ASSERT_TRUE(event.Valid());
    EXPECT_FALSE(event.Wait(0));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(event.Wait(60));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(55));
    ASSERT_TRUE(event.Set());
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0)) << "a wait takes the signal back down";
    EXPECT_FALSE(NamedEvent::Open("Missing").Valid());
}

TEST(NamedEvent, WakesAWaiterInAnotherThread) {
    IsolatedMachine machine;
    NamedEvent event = NamedEvent::Create("Ev");
    NamedEvent opened = NamedEvent::Open("Ev");
    ASSERT_TRUE(opened.Valid());
    std::atomic<int> woken{0};
    std::thread waiter([&] {
        for (int i = 0; i < 3; ++i) {
            if (event.Wait(5000)) {
                ++woken;
            }
        }
    });
    for (int i = 0; i < 3; ++i) {
        opened.Set();
        while (woken.load() <= i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    waiter.join();
    EXPECT_EQ(woken.load(), 3);
}

TEST(NamedEvent, IsSignalledFromAnotherProcess) {
    IsolatedMachine machine;
    NamedEvent event = NamedEvent::Create("Ev");
    ASSERT_TRUE(event.Valid());
    const int status = InChild([] {
        NamedEvent opened = NamedEvent::Open("Ev");
        return opened.Valid() && opened.Set() ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(event.Wait(1000));
}

TEST(NamedEvent, WaitingForAProcessOrAnEventReportsWhicheverCameFirst) {
    IsolatedMachine machine;
    NamedEvent event = NamedEvent::Create("Ev");
    auto sleeper = Process::Spawn({"/bin/sleep", "30"});
    ASSERT_TRUE(sleeper);
    EXPECT_EQ(WaitForProcessOrEvent(*sleeper, event, 30), WaitOutcome::TimedOut);
    event.Set();
    EXPECT_EQ(WaitForProcessOrEvent(*sleeper, event, 1000), WaitOutcome::EventSignalled);
    sleeper->Terminate();
    event.Set();
    // Both are there: the process's end comes first.
    ASSERT_TRUE(sleeper->Wait(5000));
    EXPECT_EQ(WaitForProcessOrEvent(*sleeper, event, 1000), WaitOutcome::ProcessEnded);
}

TEST(RobustMutex, AMutexAbandonedByADeadProcessCountsAsAcquired) {
    IsolatedMachine machine;
    RobustMutex mutex = RobustMutex::Create("Mx");
    ASSERT_TRUE(mutex.Valid());
    const int status = InChild([] {
        RobustMutex opened = RobustMutex::Open("Mx");
        if (!opened.Valid() || opened.Lock() != RobustMutex::LockResult::Acquired) {
            return 1;
        }
        ::_exit(0);  // dies holding it, the mutex still mapped
        return 0;
    });
    ASSERT_EQ(status, 0);
    // Without a time limit, as the chainer waits (the sanitizer also follows only this path
    // through an abandoned mutex).
    EXPECT_EQ(mutex.Lock(), RobustMutex::LockResult::Abandoned);
    mutex.Unlock();
    EXPECT_EQ(mutex.Lock(2000), RobustMutex::LockResult::Acquired) << "consistent again";
    mutex.Unlock();
}

TEST(RobustMutex, ExcludesAnotherProcessWhileHeld) {
    IsolatedMachine machine;
    RobustMutex mutex = RobustMutex::Create("Mx");
    ASSERT_EQ(mutex.Lock(), RobustMutex::LockResult::Acquired);
    const int whileHeld = InChild([] {
        RobustMutex opened = RobustMutex::Open("Mx");
        return opened.Lock(50) == RobustMutex::LockResult::TimedOut ? 0 : 1;
    });
    EXPECT_EQ(whileHeld, 0);
    mutex.Unlock();
    const int afterwards = InChild([] {
        RobustMutex opened = RobustMutex::Open("Mx");
        if (opened.Lock(1000) != RobustMutex::LockResult::Acquired) {
            return 1;
        }
        opened.Unlock();
        return 0;
    });
    EXPECT_EQ(afterwards, 0);
    EXPECT_FALSE(RobustMutex::Open("Missing").Valid());
}
