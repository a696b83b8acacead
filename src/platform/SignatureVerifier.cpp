#include "platform/SignatureVerifier.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <memory>

#include "platform/Folders.h"
#include "platform/Process.h"

namespace platform {
namespace {

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct StoreFree {
    void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
struct CmsFree {
    void operator()(CMS_ContentInfo* c) const { CMS_ContentInfo_free(c); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;

// A read-only mapping of a whole file.
class MappedFile {
public:
    explicit MappedFile(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return;
        }
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
            void* data = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ,
                                MAP_PRIVATE, fd, 0);
            if (data != MAP_FAILED) {
                data_ = static_cast<const unsigned char*>(data);
                size_ = static_cast<std::size_t>(info.st_size);
            }
        }
        readable_ = data_ != nullptr || (info.st_size == 0 && S_ISREG(info.st_mode));
        ::close(fd);
    }
    ~MappedFile() {
        if (data_) {
            ::munmap(const_cast<unsigned char*>(data_), size_);
        }
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool Readable() const { return readable_; }
    const unsigned char* Data() const { return data_; }
    std::size_t Size() const { return size_; }

private:
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    bool readable_ = false;
};

// Loads every certificate of the folder's *.pem and *.crt files; the count loaded.
int LoadTrust(X509_STORE* store, const std::string& folder) {
    int loaded = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const auto extension = entry.path().extension();
        if (!entry.is_regular_file(ec) || (extension != ".pem" && extension != ".crt")) {
            continue;
        }
        BioPtr bio(BIO_new_file(entry.path().c_str(), "r"));
        if (!bio) {
            continue;
        }
        while (X509* certificate = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
            if (X509_STORE_add_cert(store, certificate) == 1) {
                ++loaded;
            }
            X509_free(certificate);
        }
    }
    ERR_clear_error();
    return loaded;
}

}  // namespace

bool ParseSignatureTrailer(std::string_view tail, std::size_t size, SignatureTrailer& out) {
    if (size < kSignatureTrailerFixed || tail.size() < kSignatureTrailerFixed ||
        tail.size() > size) {
        return false;
    }
    if (tail.substr(tail.size() - kSignatureTag.size()) != kSignatureTag) {
        return false;
    }
    const auto* lengthBytes =
        reinterpret_cast<const unsigned char*>(tail.data() + tail.size() - kSignatureTrailerFixed);
    const std::uint32_t length = lengthBytes[0] | (lengthBytes[1] << 8) | (lengthBytes[2] << 16) |
                                 (static_cast<std::uint32_t>(lengthBytes[3]) << 24);
    if (length == 0 || length > kMaxSignatureLength || length > size - kSignatureTrailerFixed) {
        return false;
    }
    out.signatureLength = length;
    out.signatureOffset = size - kSignatureTrailerFixed - length;
    out.contentLength = out.signatureOffset;
    return true;
}

std::string DefaultTrustFolder() {
    return ExecutableFolder() + "skin_anima/trust/";
}

SignatureStatus VerifyPackageSignature(const std::string& path, const std::string& trustFolder) {
    MappedFile file(path);
    if (!file.Readable()) {
        return SignatureStatus::Unreadable;
    }
    const std::size_t tailSize = std::min(file.Size(), kSignatureTrailerFixed);
    const std::string_view tail(reinterpret_cast<const char*>(file.Data()) + file.Size() - tailSize,
                                tailSize);
    if (file.Size() < kSignatureTrailerFixed || !tail.ends_with(kSignatureTag)) {
        return SignatureStatus::Unsigned;
    }
    SignatureTrailer trailer;
    if (!ParseSignatureTrailer(tail, file.Size(), trailer) || trailer.contentLength > INT_MAX) {
        return SignatureStatus::Malformed;
    }

    const unsigned char* signature = file.Data() + trailer.signatureOffset;
    std::unique_ptr<CMS_ContentInfo, CmsFree> cms(
        d2i_CMS_ContentInfo(nullptr, &signature, static_cast<long>(trailer.signatureLength)));
    // The signature must be detached: one that carries its own content would verify that
    // content instead of the package.
    if (!cms || CMS_is_detached(cms.get()) != 1 ||
        signature != file.Data() + trailer.signatureOffset + trailer.signatureLength) {
        ERR_clear_error();
        return SignatureStatus::Malformed;
    }

    std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
    if (!store || LoadTrust(store.get(), trustFolder) == 0) {
        return SignatureStatus::NoTrust;
    }
    // The publisher certificate itself is the anchor, whether or not it is self-signed.
    X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN);
    X509_STORE_set_purpose(store.get(), X509_PURPOSE_ANY);

    static const unsigned char kEmpty = 0;
    BioPtr content(BIO_new_mem_buf(trailer.contentLength ? file.Data() : &kEmpty,
                                   static_cast<int>(trailer.contentLength)));
    const int verified =
        content ? CMS_verify(cms.get(), nullptr, store.get(), content.get(), nullptr, CMS_BINARY)
                : 0;
    ERR_clear_error();
    return verified == 1 ? SignatureStatus::Valid : SignatureStatus::Invalid;
}

bool VerifyPackageForRun(const std::string& path) {
    return VerifyPackageSignature(path, DefaultTrustFolder()) == SignatureStatus::Valid &&
           GrantOwnerExecute(path);
}

}  // namespace platform
