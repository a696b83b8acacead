// vcx-fleet-bench URL CA_FILE SIZE CLIENTS JITTER(0|1) RETRY_AFTER(0|1) FOLDER
//
// CLIENTS downloads of one package of SIZE bytes, each one segment worker as the installer
// runs it, started at random moments within one second, as a lab or a fleet started
// together. A worker that gives up is started again at once, as a user (or a script)
// pressing Retry on the offline page. JITTER 0 is the fixed pause of earlier versions;
// RETRY_AFTER 0 ignores the server's Retry-After as they did. Prints one line: the seconds
// from the first start until the last client had its package.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <curl/curl.h>

#include "app/TextConversion.h"
#include "download/DownloadFile.h"
#include "download/TransferOptions.h"

namespace {

using Clock = std::chrono::steady_clock;

class Client {
public:
    Client(const std::string& url, const std::filesystem::path& file, std::uint32_t size,
           const TransferOptions& options)
        : worker(url, FromUtf8(file.string())) {
        worker.SetSegment(0, size, size);
        worker.SetTransferOptions(options);
        RemoteFileInfo remote;
        remote.size = size;
        worker.SetRemoteFile(remote);
        worker.SetCallbacks([](const _tagDownloadInfo&) {}, [this](const std::wstring&) { Ended(); },
                            [this](const std::int32_t&) { Ended(); });
    }

    // Until the package is complete: start, and start again after each give-up.
    void Run() {
        while (!worker.IsComplete()) {
            {
                std::lock_guard guard(lock);
                ended = false;
            }
            worker.Start();
            std::unique_lock guard(lock);
            wake.wait(guard, [this] { return ended; });
        }
        worker.Stop();
    }

private:
    void Ended() {
        std::lock_guard guard(lock);
        ended = true;
        wake.notify_all();
    }

    CDownloadFile worker;
    std::mutex lock;
    std::condition_variable wake;
    bool ended = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 8) {
        std::fprintf(stderr, "usage: vcx-fleet-bench URL CA SIZE CLIENTS JITTER RETRY_AFTER DIR\n");
        return 2;
    }
    const std::string url = argv[1];
    const auto size = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
    const int clients = std::atoi(argv[4]);
    const std::filesystem::path folder = argv[7];
    curl_global_init(CURL_GLOBAL_ALL);
    TransferOptions options;
    options.caFile = argv[2];
    options.retryJitter = std::atoi(argv[5]) ? 0.5 : 0.0;
    options.retryAfterCap = std::atoi(argv[6]) ? options.retryAfterCap : std::chrono::milliseconds(0);

    std::mt19937 random(std::random_device{}());
    std::vector<std::unique_ptr<Client>> fleet;
    std::vector<Clock::duration> delays;
    for (int i = 0; i < clients; ++i) {
        fleet.push_back(std::make_unique<Client>(
            url, folder / ("client-" + std::to_string(i) + ".bin"), size, options));
        delays.push_back(std::chrono::milliseconds(random() % 1000));
    }
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            std::this_thread::sleep_until(start + delays[i]);
            fleet[i]->Run();
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%.3f\n", seconds);
    fleet.clear();
    curl_global_cleanup();
    return 0;
}
