// Signs an installer package: appends a detached CMS signature over the whole input, its
// length (4 bytes little-endian) and the signature tag.
//
//   package-signer --key KEY.pem --cert CERT.pem INPUT OUTPUT
//
// The output is written with mode 0644: a package is made executable only by the program
// that has verified it.
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/AtomicFile.h"
#include "platform/SignatureVerifier.h"

namespace {

int Fail(const char* what) {
    std::fprintf(stderr, "package-signer: %s\n", what);
    ERR_print_errors_fp(stderr);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string keyPath, certPath, input, output;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--key") == 0 && i + 1 < argc) {
            keyPath = argv[++i];
        } else if (std::strcmp(argv[i], "--cert") == 0 && i + 1 < argc) {
            certPath = argv[++i];
        } else if (input.empty()) {
            input = argv[i];
        } else {
            output = argv[i];
        }
    }
    if (keyPath.empty() || certPath.empty() || input.empty() || output.empty()) {
        std::fprintf(stderr, "usage: package-signer --key KEY --cert CERT INPUT OUTPUT\n");
        return 2;
    }
    const auto content = platform::ReadWholeFile(input);
    if (!content) {
        return Fail("cannot read the input");
    }
    std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(BIO_new_file(keyPath.c_str(), "r"), BIO_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> certBio(BIO_new_file(certPath.c_str(), "r"),
                                                      BIO_free);
    if (!keyBio || !certBio) {
        return Fail("cannot open the key or the certificate");
    }
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(
        PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr), X509_free);
    if (!key || !cert) {
        return Fail("cannot read the key or the certificate");
    }
    std::unique_ptr<BIO, decltype(&BIO_free)> data(
        BIO_new_mem_buf(content->data(), static_cast<int>(content->size())), BIO_free);
    std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)> cms(
        CMS_sign(cert.get(), key.get(), nullptr, data.get(), CMS_DETACHED | CMS_BINARY),
        CMS_ContentInfo_free);
    if (!cms) {
        return Fail("signing failed");
    }
    unsigned char* der = nullptr;
    const int length = i2d_CMS_ContentInfo(cms.get(), &der);
    if (length <= 0) {
        return Fail("cannot encode the signature");
    }
    std::string signed_ = *content;
    signed_.append(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length));
    OPENSSL_free(der);
    for (int i = 0; i < 4; ++i) {
        signed_ += static_cast<char>((static_cast<unsigned>(length) >> (8 * i)) & 0xff);
    }
    signed_ += platform::kSignatureTag;
    if (!platform::WriteFileAtomically(output, signed_, 0644)) {
        return Fail("cannot write the output");
    }
    return 0;
}
