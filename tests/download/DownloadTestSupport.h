#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "download/DownloadFile.h"
#include "download/FStream.h"
#include "support/HttpsTestServer.h"

namespace download_testing {

// libcurl's process-wide set-up, done once before the first test of the program.
void EnsureCurlReady();

// `size` bytes of a fixed pseudo-random sequence: every offset has its own value, so a
// byte from the wrong place never passes for the right one.
std::string PatternBytes(std::size_t size, std::uint64_t seed = 1);
// Writes PatternBytes(size, seed) to `path`, in blocks (sizes above 100 MiB included).
void WritePatternFile(const std::filesystem::path& path, std::size_t size, std::uint64_t seed = 1);

std::string Sha256OfFile(const std::filesystem::path& path);

// Records what a worker reports and lets the test wait for the end of its run.
class SegmentWatch {
public:
    void Attach(CDownloadFile& worker);
    // Waits until the worker finished or gave up; false on time-out.
    bool WaitForEnd(std::chrono::milliseconds timeout);
    int Finished() const;
    std::vector<std::int32_t> Failures() const;

private:
    mutable std::mutex lock;
    std::condition_variable changed;
    int finished = 0;
    std::vector<std::int32_t> failures;
};

// Runs the merge of `list` and waits for MergeDone; returns the map it received.
CFStream::MergeResult MergeAndWait(CFStream& stream, const CFStream::MergeList& list);

std::wstring Wide(const std::filesystem::path& path);

// The file's inode number (0 when it does not exist): a renamed file keeps it, a copy not.
unsigned long Inode(const std::filesystem::path& path);

// A body of pattern bytes behind the scripted fault server (HTTPS on loopback), and transfer
// options that trust the server's authority and retry after a short pause. The authority is
// made once, so a test may Serve again (a server coming back) and still be trusted.
class FaultServerTest : public testing::Test {
protected:
    FaultServerTest(std::size_t bodySize, std::uint64_t seed);
    // Starts the fault server (replacing one already running) with this script.
    void Serve(const std::string& scriptJson);

    testing_support::TempDir dir;
    std::filesystem::path certificates;
    std::string body;
    TransferOptions options;
    std::unique_ptr<testing_support::HttpsTestServer> server;
};

}  // namespace download_testing
