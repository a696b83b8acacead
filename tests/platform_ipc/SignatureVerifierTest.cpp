#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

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

// A publisher of the test's own: key pair and self-signed certificate.
void MakePublisher(const std::filesystem::path& folder, const std::string& name) {
    std::filesystem::create_directories(folder);
    const auto result = RunProcess(
        {"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
         "-nodes", "-keyout", (folder / (name + ".key")).string(), "-out",
         (folder / (name + ".pem")).string(), "-days", "2", "-subj", "/CN=" + name});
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
    EXPECT_EQ(Verify(dir / "signed.exe"), SignatureStatus::Valid);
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

TEST_F(SignatureVerifierTest, TheBuildsPackagesVerifyAgainstTheShippedTrustAndBecomeExecutable) {
    const auto package = dir / "framework-web-installer.exe";
    std::filesystem::copy_file(BinDir() / "packages" / "framework-web-installer.exe", package);
    EXPECT_EQ(std::filesystem::status(package).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::none);
    EXPECT_EQ(DefaultTrustFolder(), (BinDir() / "skin_anima" / "trust" / "").string());
    ASSERT_TRUE(VerifyPackageForRun(package.string()));
    EXPECT_NE(std::filesystem::status(package).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::none);

    // Signed by a stranger: verified against the shipped trust, it stays not executable.
    Sign(dir / "keys", "stranger", dir / "content", dir / "stranger.exe");
    std::filesystem::permissions(dir / "stranger.exe", std::filesystem::perms(0644));
    EXPECT_FALSE(VerifyPackageForRun((dir / "stranger.exe").string()));
    EXPECT_EQ(std::filesystem::status(dir / "stranger.exe").permissions(),
              std::filesystem::perms(0644));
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
