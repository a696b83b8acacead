#include "platform/SignatureVerifier.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/Folders.h"
#include "platform/UniqueFd.h"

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

// Reads `length` bytes of a descriptor from `offset` on, without moving its file position:
// the content of a package streams through this into the signature check, whatever its
// size, and nothing past the content is ever read.
struct DescriptorRange {
    int fd = -1;
    std::uint64_t offset = 0;
    std::uint64_t left = 0;
};

int ReadRange(BIO* bio, char* out, int size) {
    auto* range = static_cast<DescriptorRange*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    if (range->left == 0 || size <= 0) {
        return 0;
    }
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(range->left, static_cast<unsigned>(size)));
    ssize_t n;
    do {
        n = ::pread(range->fd, out, wanted, static_cast<off_t>(range->offset));
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        return -1;  // the file shrank or cannot be read: the check fails
    }
    range->offset += static_cast<std::uint64_t>(n);
    range->left -= static_cast<std::uint64_t>(n);
    return static_cast<int>(n);
}

long ControlRange(BIO* bio, int command, long, void*) {
    const auto* range = static_cast<DescriptorRange*>(BIO_get_data(bio));
    switch (command) {
        case BIO_CTRL_EOF:
            return range->left == 0 ? 1 : 0;
        case BIO_CTRL_FLUSH:
            return 1;
        default:
            return 0;
    }
}

struct MethodFree {
    void operator()(BIO_METHOD* m) const { BIO_meth_free(m); }
};

const BIO_METHOD* RangeMethod() {
    static const std::unique_ptr<BIO_METHOD, MethodFree> method = [] {
        std::unique_ptr<BIO_METHOD, MethodFree> made(
            BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "descriptor range"));
        if (made) {
            BIO_meth_set_read(made.get(), ReadRange);
            BIO_meth_set_ctrl(made.get(), ControlRange);
            BIO_meth_set_create(made.get(), [](BIO* bio) {
                BIO_set_init(bio, 1);
                return 1;
            });
        }
        return made;
    }();
    return method.get();
}

bool ReadExactly(int fd, void* out, std::size_t size, std::uint64_t offset) {
    auto* bytes = static_cast<char*>(out);
    while (size > 0) {
        const ssize_t n = ::pread(fd, bytes, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

// The certificate's subject in the one-line form of RFC 2253 ("CN=...,O=...").
std::string SubjectOf(X509* certificate) {
    BioPtr out(BIO_new(BIO_s_mem()));
    if (!out ||
        X509_NAME_print_ex(out.get(), X509_get_subject_name(certificate), 0, XN_FLAG_RFC2253) < 0) {
        return {};
    }
    char* text = nullptr;
    const long length = BIO_get_mem_data(out.get(), &text);
    return length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string();
}

// Whether every signer's certificate signs code; `firstSubject` receives the subject of
// the first signer.
bool EverySignerSignsCode(CMS_ContentInfo* cms, std::string* firstSubject) {
    STACK_OF(X509)* signers = CMS_get0_signers(cms);
    bool ok = signers && sk_X509_num(signers) > 0;
    for (int i = 0; ok && i < sk_X509_num(signers); ++i) {
        ok = IsCodeSigningCertificate(sk_X509_value(signers, i));
    }
    if (ok && firstSubject) {
        *firstSubject = SubjectOf(sk_X509_value(signers, 0));
    }
    sk_X509_free(signers);
    return ok;
}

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

const char* DescribeSignatureStatus(SignatureStatus status) {
    switch (status) {
        case SignatureStatus::Valid:
            return "signature valid";
        case SignatureStatus::Unreadable:
            return "cannot be read";
        case SignatureStatus::Unsigned:
            return "not signed";
        case SignatureStatus::Malformed:
            return "signature damaged";
        case SignatureStatus::NoTrust:
            return "no publisher certificate to check it against";
        case SignatureStatus::Invalid:
            return "signature does not verify (changed content or unknown signer)";
    }
    return "unknown signature status";
}

std::string DefaultTrustFolder() {
    return SkinFolder() + "trust/";
}

SignatureStatus VerifyPackageSignature(const std::string& path, const std::string& trustFolder,
                                       std::string* signerSubject) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd) {
        return SignatureStatus::Unreadable;
    }
    return VerifyPackageDescriptor(fd.Get(), trustFolder, signerSubject);
}

SignatureStatus VerifyPackageDescriptor(int fd, const std::string& trustFolder,
                                        std::string* signerSubject) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return SignatureStatus::Unreadable;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size < kSignatureTrailerFixed) {
        return SignatureStatus::Unsigned;
    }
    char tail[kSignatureTrailerFixed];
    if (!ReadExactly(fd, tail, sizeof(tail), size - sizeof(tail))) {
        return SignatureStatus::Unreadable;
    }
    const std::string_view tailText(tail, sizeof(tail));
    if (!tailText.ends_with(kSignatureTag)) {
        return SignatureStatus::Unsigned;
    }
    SignatureTrailer trailer;
    if (!ParseSignatureTrailer(tailText, size, trailer)) {
        return SignatureStatus::Malformed;
    }

    std::vector<unsigned char> signatureBytes(trailer.signatureLength);
    if (!ReadExactly(fd, signatureBytes.data(), signatureBytes.size(), trailer.signatureOffset)) {
        return SignatureStatus::Unreadable;
    }
    const unsigned char* signature = signatureBytes.data();
    std::unique_ptr<CMS_ContentInfo, CmsFree> cms(
        d2i_CMS_ContentInfo(nullptr, &signature, static_cast<long>(signatureBytes.size())));
    // The signature must be detached: one that carries its own content would verify that
    // content instead of the package. It must also fill its place exactly: bytes after it
    // would be part of no checked data.
    if (!cms || CMS_is_detached(cms.get()) != 1 ||
        signature != signatureBytes.data() + signatureBytes.size()) {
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

    DescriptorRange range{fd, 0, trailer.contentLength};
    BioPtr content(BIO_new(RangeMethod()));
    if (content) {
        BIO_set_data(content.get(), &range);
    }
    const int verified =
        content ? CMS_verify(cms.get(), nullptr, store.get(), content.get(), nullptr, CMS_BINARY)
                : 0;
    const bool complete = range.left == 0;
    ERR_clear_error();
    return verified == 1 && complete && EverySignerSignsCode(cms.get(), signerSubject)
               ? SignatureStatus::Valid
               : SignatureStatus::Invalid;
}

bool IsCodeSigningCertificate(X509* certificate) {
    return (X509_get_extension_flags(certificate) & EXFLAG_XKUSAGE) != 0 &&
           (X509_get_extended_key_usage(certificate) & XKU_CODE_SIGN) != 0;
}

}  // namespace platform
