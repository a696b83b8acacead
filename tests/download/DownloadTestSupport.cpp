#include "DownloadTestSupport.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <random>
#include <stdexcept>

#include "app/TextConversion.h"

namespace download_testing {

void EnsureCurlReady() {
    static const bool ready = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    if (!ready) {
        throw std::runtime_error("curl_global_init failed");
    }
}

namespace {

void FillPattern(std::string& bytes, std::uint64_t& state) {
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
        // splitmix64: fast and different at every step.
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        for (std::size_t b = 0; b < 8 && i + b < bytes.size(); ++b) {
            bytes[i + b] = static_cast<char>(z >> (8 * b));
        }
    }
}

}  // namespace

std::string PatternBytes(std::size_t size, std::uint64_t seed) {
    std::string bytes(size, '\0');
    FillPattern(bytes, seed);
    return bytes;
}

void WritePatternFile(const std::filesystem::path& path, std::size_t size, std::uint64_t seed) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string block(1 << 20, '\0');
    for (std::size_t done = 0; done < size; done += block.size()) {
        if (size - done < block.size()) {
            block.resize(size - done);
        }
        FillPattern(block, seed);
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::string Sha256OfFile(const std::filesystem::path& path) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "missing";
    }
    std::vector<char> block(1 << 20);
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        EVP_DigestUpdate(context.get(), block.data(), static_cast<std::size_t>(in.gcount()));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    std::string hex;
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof(pair), "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

void SegmentWatch::Attach(CDownloadFile& worker) {
    worker.SetCallbacks([](const _tagDownloadInfo&) {},
                        [this](const std::wstring&) {
                            std::lock_guard guard(lock);
                            ++finished;
                            changed.notify_all();
                        },
                        [this](const std::int32_t& code) {
                            std::lock_guard guard(lock);
                            failures.push_back(code);
                            changed.notify_all();
                        });
}

bool SegmentWatch::WaitForEnd(std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock);
    return changed.wait_for(guard, timeout, [this] { return finished > 0 || !failures.empty(); });
}

int SegmentWatch::Finished() const {
    std::lock_guard guard(lock);
    return finished;
}

std::vector<std::int32_t> SegmentWatch::Failures() const {
    std::lock_guard guard(lock);
    return failures;
}

CFStream::MergeResult MergeAndWait(CFStream& stream, const CFStream::MergeList& list) {
    std::promise<CFStream::MergeResult> done;
    auto result = done.get_future();
    stream.StartMerge(list, [&done](const CFStream::MergeResult& map) { done.set_value(map); });
    if (result.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
        throw std::runtime_error("merge did not end");
    }
    return result.get();
}

std::wstring Wide(const std::filesystem::path& path) {
    return FromUtf8(path.string());
}

unsigned long Inode(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<unsigned long>(info.st_ino) : 0;
}

FaultServerTest::FaultServerTest(std::size_t bodySize, std::uint64_t seed)
    : certificates(dir / "tls"), body(PatternBytes(bodySize, seed)) {
    using namespace std::chrono_literals;
    EnsureCurlReady();
    testing_support::WriteFile(dir / "served.bin", body);
    options.caFile = testing_support::MakeTestCertificates(certificates).string();
    options.retryPause = 20ms;
}

void FaultServerTest::Serve(const std::string& scriptJson) {
    server = testing_support::HttpsTestServer::StartFaultServer(dir / "served.bin", scriptJson,
                                                                certificates);
}

}  // namespace download_testing
