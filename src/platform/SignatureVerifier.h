#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

typedef struct x509_st X509;

// Code signatures of installer packages. A signed package is its content followed by a
// trailer: a detached CMS (PKCS#7) signature over the content in DER, the signature's
// length as 4 bytes little-endian, and the 8-byte tag below. A package is trusted only when
// that signature verifies against a publisher certificate shipped in our own trust folder;
// the system's certificate store plays no part.
namespace platform {

inline constexpr std::string_view kSignatureTag = "VCXSIG01";
inline constexpr std::size_t kSignatureTrailerFixed = 4 + kSignatureTag.size();
// Far above any real signature; a bigger length is a damaged trailer.
inline constexpr std::uint32_t kMaxSignatureLength = 1u << 20;

enum class SignatureStatus {
    Valid,
    Unreadable,  // the package cannot be opened or mapped
    Unsigned,    // no trailer
    Malformed,   // a trailer whose length or signature cannot be parsed
    NoTrust,     // no publisher certificate could be loaded
    Invalid,     // the signature does not verify: altered content, or an unknown signer
};

// Where the content of a signed file ends and its signature lies.
struct SignatureTrailer {
    std::size_t contentLength = 0;
    std::size_t signatureOffset = 0;
    std::size_t signatureLength = 0;
};
// Parses the trailer of a file of `size` bytes ending in `tail` (its last bytes, at least
// kSignatureTrailerFixed of them when the file is that long). False when there is none or
// its length does not fit inside the file.
bool ParseSignatureTrailer(std::string_view tail, std::size_t size, SignatureTrailer& out);

// skin_anima/trust/ beside the executable.
std::string DefaultTrustFolder();

// Verifies the package at `path` (never through a symbolic link) against every certificate
// (PEM, one or more a file, *.pem or *.crt) in `trustFolder`. The signer's certificate must
// be meant for code signing (extended key usage); the content is read as a stream, so a
// package of any size can be checked. When it is Valid and `signerSubject` is given, that
// receives the signer's subject ("CN=...,O=...").
SignatureStatus VerifyPackageSignature(const std::string& path, const std::string& trustFolder,
                                       std::string* signerSubject = nullptr);

// The same for an open regular file; its file position is left alone.
SignatureStatus VerifyPackageDescriptor(int fd, const std::string& trustFolder,
                                        std::string* signerSubject = nullptr);

// Whether the certificate names code signing among its extended key usages. A certificate
// without that extension, or one for TLS servers only, does not sign packages; the signer
// refuses it for the same reason.
bool IsCodeSigningCertificate(X509* certificate);

// The status as a few words for a log line ("not signed").
const char* DescribeSignatureStatus(SignatureStatus status);

}  // namespace platform
