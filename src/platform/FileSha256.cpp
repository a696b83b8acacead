#include "platform/FileSha256.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/UniqueFd.h"

namespace platform {

namespace {

// Large enough that the system calls cost nothing beside the hashing, small enough to stay
// in the second-level cache.
constexpr std::size_t kReadSize = 1 << 20;

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

std::optional<std::string> Fail(std::string* error, std::string text) {
    if (error) {
        *error = std::move(text);
    }
    return std::nullopt;
}

std::string Hex(const unsigned char* bytes, unsigned size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (unsigned i = 0; i < size; ++i) {
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0x0f]);
    }
    return text;
}

}  // namespace

std::optional<std::string> FileSha256(const std::filesystem::path& path, std::string* error) {
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) {
        return Fail(error, "cannot open " + path.string() + ": " + std::strerror(errno));
    }
    ::posix_fadvise(file.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    std::string readError;
    auto digest = DescriptorSha256(file.Get(), &readError);
    if (!digest) {
        // Named with its path, as the open failure is.
        constexpr std::string_view kReadFailure = "cannot read";
        return Fail(error, readError.starts_with(kReadFailure)
                               ? std::string(kReadFailure) + " " + path.string() +
                                     readError.substr(kReadFailure.size())
                               : readError);
    }
    return digest;
}

std::optional<std::string> DescriptorSha256(int fd, std::string* error) {
    const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        return Fail(error, "SHA-256 is not available");
    }
    std::vector<unsigned char> buffer(kReadSize);
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return Fail(error, std::string("cannot read: ") + std::strerror(errno));
        }
        if (got == 0) {
            break;
        }
        offset += got;
        if (EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(got)) != 1) {
            return Fail(error, "SHA-256 failed");
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &size) != 1) {
        return Fail(error, "SHA-256 failed");
    }
    return Hex(digest, size);
}

}  // namespace platform
