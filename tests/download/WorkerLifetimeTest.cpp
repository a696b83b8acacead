// The workflow and the window own workers jointly, so the usual end of a run is the last
// owner letting go inside the worker's own end report. The worker's thread must not touch
// the freed worker afterwards (AddressSanitizer reports it when it does).
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <thread>

#include "DownloadTestSupport.h"
#include "download/DownloadFile.h"

namespace {

using download_testing::Wide;
using namespace std::chrono_literals;

constexpr std::uint32_t kSize = 100000;

std::size_t ThreadCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

// Waits until the process is back to `count` threads: the worker's thread has ended.
bool WaitForThreads(std::size_t count) {
    for (int i = 0; i < 2000; ++i) {
        if (ThreadCount() <= count) {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

struct LifetimeCase {
    const char* name;
    const char* script;
    bool segmentOnDisk;  // complete at once, without a request
    bool finishes;
};

void PrintTo(const LifetimeCase& c, std::ostream* out) {
    *out << c.name;
}

class WorkerLifetimeTest : public download_testing::FaultServerTest,
                           public testing::WithParamInterface<LifetimeCase> {
protected:
    WorkerLifetimeTest() : FaultServerTest(kSize, 7) {}
};

TEST_P(WorkerLifetimeTest, LastOwnerLetsGoInsideTheEndReport) {
    const LifetimeCase& c = GetParam();
    Serve(c.script);
    auto owner = std::make_shared<CDownloadFile>(server->Url("/pkg.exe"), Wide(dir / "pkg.exe"));
    owner->SetSegment(0, kSize, kSize);
    owner->SetTransferOptions(options);
    if (c.segmentOnDisk) {
        testing_support::WriteFile(dir / "pkg.exe_0", body);
    }
    std::promise<bool> ended;
    auto letGo = [&owner, &ended](bool finished) {
        owner.reset();
        ended.set_value(finished);
    };
    owner->SetCallbacks([](const _tagDownloadInfo&) {},
                        [letGo](const std::wstring&) mutable { letGo(true); },
                        [letGo](const std::int32_t&) mutable { letGo(false); });
    const std::size_t threadsBefore = ThreadCount();

    ASSERT_TRUE(owner->Start());
    auto result = ended.get_future();
    ASSERT_EQ(result.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(result.get(), c.finishes);
    EXPECT_TRUE(WaitForThreads(threadsBefore)) << "the worker's thread did not end";
}

INSTANTIATE_TEST_SUITE_P(
    Ends, WorkerLifetimeTest,
    testing::Values(LifetimeCase{"CompleteAtOnce", "{}", true, true},
                    LifetimeCase{"CompleteAfterDownload", "{}", false, true},
                    LifetimeCase{"GaveUp", R"({"default": {"status": 500}})", false, false}),
    [](const testing::TestParamInfo<LifetimeCase>& info) { return std::string(info.param.name); });

}  // namespace
