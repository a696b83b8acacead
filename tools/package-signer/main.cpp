// Signs an installer package: appends a detached CMS signature over the whole input, its
// length (4 bytes little-endian) and the signature tag.
//
//   package-signer --key KEY.pem --cert CERT.pem INPUT OUTPUT
//
// The input is streamed, never held in memory, so packages of any size are signed. The
// output is written with mode 0644 (a package is made executable only by the program that
// has verified it) under a temporary name and renamed into place once complete: on any
// failure there is no output and the exit status is 1.
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/SignatureVerifier.h"

namespace {

namespace fs = std::filesystem;

int Fail(const char* what) {
    std::fprintf(stderr, "package-signer: %s\n", what);
    ERR_print_errors_fp(stderr);
    return 1;
}

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

// Closes now and says whether the buffered bytes reached the file.
bool Close(File& file) {
    return std::fclose(file.release()) == 0;
}

// Copies the whole input to the output; false on a read or write error.
bool CopyContent(const std::string& input, std::FILE* out) {
    const File in(std::fopen(input.c_str(), "rb"));
    if (!in) {
        return false;
    }
    std::vector<char> block(1 << 20);
    for (;;) {
        const std::size_t n = std::fread(block.data(), 1, block.size(), in.get());
        if (n > 0 && std::fwrite(block.data(), 1, n, out) != n) {
            return false;
        }
        if (n < block.size()) {
            return std::ferror(in.get()) == 0;
        }
    }
}

// The content, the signature, its length and the tag into `output`, written under a
// temporary name first.
bool WritePackage(const std::string& input, const std::string& signature,
                  const std::string& output) {
    const std::string part = output + ".part";
    std::error_code error;
    fs::remove(part, error);
    File out(std::fopen(part.c_str(), "wbx"));
    if (!out) {
        return false;
    }
    std::string trailer = signature;
    const auto length = static_cast<std::uint32_t>(signature.size());
    for (int i = 0; i < 4; ++i) {
        trailer += static_cast<char>((length >> (8 * i)) & 0xff);
    }
    trailer += platform::kSignatureTag;
    bool written = CopyContent(input, out.get()) &&
                   std::fwrite(trailer.data(), 1, trailer.size(), out.get()) == trailer.size();
    written = Close(out) && written;
    if (written) {
        fs::permissions(part, fs::perms(0644), error);
        written = !error;
    }
    if (written) {
        fs::rename(part, output, error);
        written = !error;
    }
    if (!written) {
        fs::remove(part, error);
    }
    return written;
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
        } else if (output.empty()) {
            output = argv[i];
        } else {
            input.clear();
            break;
        }
    }
    if (keyPath.empty() || certPath.empty() || input.empty() || output.empty()) {
        std::fprintf(stderr, "usage: package-signer --key KEY --cert CERT INPUT OUTPUT\n");
        return 2;
    }
    std::error_code error;
    const std::uintmax_t size = fs::file_size(input, error);
    if (error || !fs::is_regular_file(input, error)) {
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
    // A package signed with any other certificate would never verify: say so now.
    if (!platform::IsCodeSigningCertificate(cert.get())) {
        return Fail("the certificate is not meant for code signing (extendedKeyUsage)");
    }
    std::unique_ptr<BIO, decltype(&BIO_free)> data(BIO_new_file(input.c_str(), "rb"), BIO_free);
    if (!data) {
        return Fail("cannot read the input");
    }
    std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)> cms(
        CMS_sign(cert.get(), key.get(), nullptr, data.get(), CMS_DETACHED | CMS_BINARY),
        CMS_ContentInfo_free);
    // A read that stopped early would sign part of the package. (BIO_tell would cut the
    // position to an int.)
    const long read = BIO_ctrl(data.get(), BIO_C_FILE_TELL, 0, nullptr);
    if (!cms || read < 0 || static_cast<std::uintmax_t>(read) != size) {
        return Fail("signing failed");
    }
    unsigned char* der = nullptr;
    const int length = i2d_CMS_ContentInfo(cms.get(), &der);
    if (length <= 0 || static_cast<std::uint32_t>(length) > platform::kMaxSignatureLength) {
        OPENSSL_free(der);
        return Fail("cannot encode the signature");
    }
    const std::string signature(reinterpret_cast<const char*>(der),
                                static_cast<std::size_t>(length));
    OPENSSL_free(der);
    if (!WritePackage(input, signature, output)) {
        return Fail("cannot write the output");
    }
    return 0;
}
