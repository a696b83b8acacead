#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/Folders.h"
#include "platform/SignatureVerifier.h"
#include "support/TestSupport.h"

using namespace platform;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Every program of the build lands in one folder, this test's own included.
std::filesystem::path BinDir() {
    return platform::ExecutableFolder();
}

// A publisher of the test's own: key pair and self-signed certificate, for code signing
// unless `usage` names other extended key usages ("" for none).
void MakePublisher(const std::filesystem::path& folder, const std::string& name,
                   const std::string& usage = "codeSigning") {
    std::filesystem::create_directories(folder);
    std::vector<std::string> command = {"/usr/bin/openssl",
                                        "req",
                                        "-x509",
                                        "-newkey",
                                        "ec",
                                        "-pkeyopt",
                                        "ec_paramgen_curve:P-256",
                                        "-nodes",
                                        "-keyout",
                                        (folder / (name + ".key")).string(),
                                        "-out",
                                        (folder / (name + ".pem")).string(),
                                        "-days",
                                        "2",
                                        "-subj",
                                        "/CN=" + name};
    if (!usage.empty()) {
        command.insert(command.end(), {"-addext", "extendedKeyUsage=" + usage});
    }
    const auto result = RunProcess(command);
    ASSERT_EQ(result.exitCode, 0) << result.err;
}

void Sign(const std::filesystem::path& keys, const std::string& name,
          const std::filesystem::path& input, const std::filesystem::path& output) {
    const auto result = RunProcess(
        {(BinDir() / "package-signer").string(), "--key", (keys / (name + ".key")).string(),
         "--cert", (keys / (name + ".pem")).string(), input.string(), output.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
}

std::string LittleEndian32(std::uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
    }
    return bytes;
}

// A package signed by openssl itself, with any certificate (the signer refuses those that
// are not for code signing).
void SignWithOpenssl(const std::filesystem::path& keys, const std::string& name,
                     const std::filesystem::path& input, const std::filesystem::path& output) {
    const auto der = output.string() + ".der";
    const auto result =
        RunProcess({"/usr/bin/openssl", "cms", "-sign", "-binary", "-outform", "DER", "-in",
                    input.string(), "-signer", (keys / (name + ".pem")).string(), "-inkey",
                    (keys / (name + ".key")).string(), "-out", der});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string signature = ReadFile(der);
    WriteFile(output, ReadFile(input) + signature +
                          LittleEndian32(static_cast<std::uint32_t>(signature.size())) +
                          std::string(kSignatureTag));
}

class SignatureVerifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        MakePublisher(dir / "keys", "publisher");
        MakePublisher(dir / "keys", "stranger");
        std::filesystem::create_directories(dir / "trust");
        std::filesystem::copy_file(dir / "keys" / "publisher.pem", dir / "trust" / "publisher.pem");
        WriteFile(dir / "content", std::string(100000, 'x') + "the package");
        Sign(dir / "keys", "publisher", dir / "content", dir / "signed.exe");
    }
    SignatureStatus Verify(const std::filesystem::path& path) {
        return VerifyPackageSignature(path.string(), (dir / "trust").string());
    }
    TempDir dir;
};

}  // namespace

TEST_F(SignatureVerifierTest, APackageSignedByTheTrustedPublisherVerifies) {
    std::string signer;
    EXPECT_EQ(
        VerifyPackageSignature((dir / "signed.exe").string(), (dir / "trust").string(), &signer),
        SignatureStatus::Valid);
    EXPECT_EQ(signer, "CN=publisher") << "the log names who signed what is started";
    std::string stranger;
    Sign(dir / "keys", "stranger", dir / "content", dir / "stranger.exe");
    EXPECT_EQ(VerifyPackageSignature((dir / "stranger.exe").string(), (dir / "trust").string(),
                                     &stranger),
              SignatureStatus::Invalid);
    EXPECT_EQ(stranger, "") << "no subject is named for a signature that does not verify";
    const std::string signedBytes = ReadFile(dir / "signed.exe");
    EXPECT_EQ(signedBytes.substr(0, 100011), ReadFile(dir / "content"))
        << "the content is unchanged";
    EXPECT_TRUE(signedBytes.ends_with(kSignatureTag));
}

TEST_F(SignatureVerifierTest, AlteredForeignAndUnsignedPackagesAreRefused) {
    const std::string good = ReadFile(dir / "signed.exe");
    auto flipped = [&](std::size_t at) {
        std::string bytes = good;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        return bytes;
    };
    Sign(dir / "keys", "stranger", dir / "content", dir / "stranger.exe");
    const std::size_t signatureLength = good.size() - 100011 - kSignatureTrailerFixed;
    struct Case {
        const char* what;
        std::string bytes;
        SignatureStatus expected;
    };
    const Case cases[] = {
        {"unsigned", ReadFile(dir / "content"), SignatureStatus::Unsigned},
        {"empty", "", SignatureStatus::Unsigned},
        {"flipped content byte", flipped(5000), SignatureStatus::Invalid},
        {"flipped last content byte", flipped(100010), SignatureStatus::Invalid},
        {"flipped signature byte", flipped(100011 + signatureLength - 10),
         SignatureStatus::Invalid},
        {"another publisher", ReadFile(dir / "stranger.exe"), SignatureStatus::Invalid},
        {"signature appended twice", good + good.substr(100011), SignatureStatus::Invalid},
        {"bytes between the signature and its length",
         good.substr(0, good.size() - kSignatureTrailerFixed) + "XYZ" +
             LittleEndian32(static_cast<std::uint32_t>(signatureLength + 3)) +
             std::string(kSignatureTag),
         SignatureStatus::Malformed},
        {"length past the file", "abc" + LittleEndian32(4) + std::string(kSignatureTag),
         SignatureStatus::Malformed},
        {"length 0", "abc" + LittleEndian32(0) + std::string(kSignatureTag),
         SignatureStatus::Malformed},
        {"length huge",
         std::string(64, 'a') + LittleEndian32(0xffffffffu) + std::string(kSignatureTag),
         SignatureStatus::Malformed},
        {"only the tag", std::string(kSignatureTag), SignatureStatus::Unsigned},
        {"garbage signature",
         std::string(100, 'a') + std::string(40, '\x30') + LittleEndian32(40) +
             std::string(kSignatureTag),
         SignatureStatus::Malformed},
    };
    for (const auto& c : cases) {
        WriteFile(dir / "case.exe", c.bytes);
        EXPECT_EQ(Verify(dir / "case.exe"), c.expected) << c.what;
    }
    EXPECT_EQ(Verify(dir / "missing.exe"), SignatureStatus::Unreadable);
}

TEST_F(SignatureVerifierTest, ASignatureCarryingItsOwnContentIsNotAcceptedForThePackage) {
    // An attached signature verifies the text inside it, whatever precedes the trailer.
    const auto result = RunProcess(
        {"/usr/bin/openssl", "cms", "-sign", "-binary", "-nodetach", "-outform", "DER", "-in",
         (dir / "content").string(), "-signer", (dir / "keys" / "publisher.pem").string(), "-inkey",
         (dir / "keys" / "publisher.key").string(), "-out", (dir / "attached.der").string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string signature = ReadFile(dir / "attached.der");
    WriteFile(dir / "attached.exe",
              "evil" + signature + LittleEndian32(static_cast<std::uint32_t>(signature.size())) +
                  std::string(kSignatureTag));
    EXPECT_EQ(Verify(dir / "attached.exe"), SignatureStatus::Malformed);
}

TEST_F(SignatureVerifierTest, WithoutTrustNothingVerifies) {
    std::filesystem::remove(dir / "trust" / "publisher.pem");
    WriteFile(dir / "trust" / "notes.txt", "not a certificate");
    EXPECT_EQ(Verify(dir / "signed.exe"), SignatureStatus::NoTrust);
    EXPECT_EQ(VerifyPackageSignature((dir / "signed.exe").string(), (dir / "nowhere").string()),
              SignatureStatus::NoTrust);
}

// Any certificate the trust folder's authority issued used to sign packages, a TLS server's
// included: only one meant for code signing does.
TEST_F(SignatureVerifierTest, OnlyACodeSigningCertificateSigns) {
    struct Publisher {
        const char* name;
        const char* usage;
    };
    for (const Publisher publisher : {Publisher{"server", "serverAuth"}, Publisher{"plain", ""},
                                      Publisher{"signer", "codeSigning,serverAuth"}}) {
        MakePublisher(dir / "keys", publisher.name, publisher.usage);
        std::filesystem::copy_file(dir / "keys" / (std::string(publisher.name) + ".pem"),
                                   dir / "trust" / (std::string(publisher.name) + ".pem"));
        const auto package = dir / (std::string(publisher.name) + ".exe");
        SignWithOpenssl(dir / "keys", publisher.name, dir / "content", package);
        EXPECT_EQ(Verify(package), std::string(publisher.usage).find("codeSigning") == 0
                                       ? SignatureStatus::Valid
                                       : SignatureStatus::Invalid)
            << publisher.name;
    }
}

TEST_F(SignatureVerifierTest, TheSignerRefusesACertificateNotForCodeSigning) {
    MakePublisher(dir / "keys", "server", "serverAuth");
    const auto result = RunProcess({(BinDir() / "package-signer").string(), "--key",
                                    (dir / "keys" / "server.key").string(), "--cert",
                                    (dir / "keys" / "server.pem").string(),
                                    (dir / "content").string(), (dir / "server.exe").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("code signing"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "server.exe"));
}

// The content streams through the check: a package of 2 GiB or more is signed and verified
// like any other (a sparse file keeps the test small on disk).
TEST_F(SignatureVerifierTest, PackagesOf2GiBAndMoreSignAndVerify) {
    const auto content = dir / "large";
    {
        std::filesystem::path path = content;
        testing_support::WriteFile(path, "head");
        std::filesystem::resize_file(path, (std::uintmax_t{1} << 31) + 4096);
    }
    Sign(dir / "keys", "publisher", content, dir / "large.exe");
    EXPECT_EQ(Verify(dir / "large.exe"), SignatureStatus::Valid);
    std::filesystem::remove(content);

    // One byte altered far past 2 GiB is noticed.
    {
        std::fstream file(dir / "large.exe", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>((std::uintmax_t{1} << 31) + 100));
        file.put('!');
    }
    EXPECT_EQ(Verify(dir / "large.exe"), SignatureStatus::Invalid);
}

TEST_F(SignatureVerifierTest, TheBuildsPackagesVerifyAgainstTheShippedTrust) {
    EXPECT_EQ(DefaultTrustFolder(), (BinDir() / "skin_anima" / "trust" / "").string());
    EXPECT_EQ(
        VerifyPackageSignature((BinDir() / "packages" / "framework-web-installer.exe").string(),
                               DefaultTrustFolder()),
        SignatureStatus::Valid);
    EXPECT_EQ(VerifyPackageSignature((BinDir() / "packages" / "corvexa-setup.exe").string(),
                                     DefaultTrustFolder()),
              SignatureStatus::Valid);
}

TEST(SignatureTrailer, ParsesOnlyLengthsInsideTheFile) {
    SignatureTrailer trailer;
    const std::string tag(kSignatureTag);
    EXPECT_TRUE(ParseSignatureTrailer(LittleEndian32(10) + tag, 30, trailer));
    EXPECT_EQ(trailer.contentLength, 8u);
    EXPECT_EQ(trailer.signatureOffset, 8u);
    EXPECT_EQ(trailer.signatureLength, 10u);
    EXPECT_TRUE(ParseSignatureTrailer(LittleEndian32(18) + tag, 30, trailer));
    EXPECT_EQ(trailer.contentLength, 0u);
    EXPECT_FALSE(ParseSignatureTrailer(LittleEndian32(19) + tag, 30, trailer));
    EXPECT_FALSE(ParseSignatureTrailer(LittleEndian32(10) + "VCXSIG02", 30, trailer));
    EXPECT_FALSE(ParseSignatureTrailer(tag, 8, trailer));
    EXPECT_FALSE(ParseSignatureTrailer(LittleEndian32(kMaxSignatureLength + 1) + tag,
                                       kMaxSignatureLength + 100, trailer));
}
