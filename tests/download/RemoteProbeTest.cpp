#include <gtest/gtest.h>
#include <sys/stat.h>

#include "DownloadTestSupport.h"
#include "app/InstallPublic.h"
#include "download/RemoteProbe.h"
#include "support/HttpsTestServer.h"

namespace {

using download_testing::WritePatternFile;
using testing_support::HttpsTestServer;
using testing_support::TempDir;

class RemoteProbeTest : public testing::Test {
protected:
    void SetUp() override {
        download_testing::EnsureCurlReady();
        WritePatternFile(dir / "pkg.bin", 123457);
        certificates = dir / "tls";
        testing_support::MakeTestCertificates(certificates);
    }

    TransferOptions Trusting(const std::filesystem::path& caFile) const {
        TransferOptions options;
        options.caFile = caFile.string();
        return options;
    }

    TempDir dir;
    std::filesystem::path certificates;
};

TEST_F(RemoteProbeTest, NginxGivesTheSizeAndRecordsTheModificationTime) {
    std::filesystem::last_write_time(
        dir / "pkg.bin", std::filesystem::file_time_type::clock::now() - std::chrono::hours(30));
    const auto server = HttpsTestServer::StartNginx(dir.Path(), {.certificates = certificates});
    struct stat info {};
    ASSERT_EQ(::stat((dir / "pkg.bin").c_str(), &info), 0);

    EXPECT_EQ(ProbeRemoteFile(server->Url("/pkg.bin?version=2&x=1"), Trusting(server->CaFile())),
              123457u);
    EXPECT_EQ(GetInstallPublic()->GetRemoteTime(L"pkg.bin"), info.st_mtim.tv_sec);

    EXPECT_EQ(ProbeRemoteFile(server->Url("/absent.bin"), Trusting(server->CaFile())), 0u)
        << "the length of an error page is not a package size";
}

struct HeadCase {
    const char* name;
    const char* script;
    std::uint32_t expected;
};

// Test names in the listing instead of a byte dump.
void PrintTo(const HeadCase& c, std::ostream* out) {
    *out << c.name;
}

class ProbeAnswerTest : public RemoteProbeTest, public testing::WithParamInterface<HeadCase> {};

TEST_P(ProbeAnswerTest, SizeOfTheAnswer) {
    const auto server =
        HttpsTestServer::StartFaultServer(dir / "pkg.bin", GetParam().script, certificates);
    EXPECT_EQ(ProbeRemoteFile(server->Url("/pkg.bin"), Trusting(server->CaFile())),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ProbeAnswerTest,
    testing::Values(HeadCase{"WellBehaved", "{}", 123457},
                    HeadCase{"MissingLengthIsUnknown", R"({"head": {"no_length": true}})", 0},
                    HeadCase{"ZeroLengthIsUnknown", R"({"head": {"length": 0}})", 0},
                    HeadCase{"JustBelow4GiB", R"({"head": {"length": 4294967295}})", 4294967295u},
                    HeadCase{"FourGiBIsUnknown", R"({"head": {"length": 4294967296}})", 0},
                    HeadCase{"FarAbove4GiBIsUnknown", R"({"head": {"length": 9000000000000}})", 0},
                    HeadCase{"ErrorStatusIsUnknown", R"({"head": {"status": 404}})", 0},
                    HeadCase{"ServerErrorIsUnknown", R"({"head": {"status": 503}})", 0},
                    HeadCase{"RedirectIsFollowedToThePackage",
                             R"({"head": {"redirect": "/moved.bin"}})", 123457}),
    [](const testing::TestParamInfo<HeadCase>& info) { return std::string(info.param.name); });

TEST_F(RemoteProbeTest, UntrustedOrMisnamedCertificateGivesZero) {
    TempDir other;
    const auto otherCa = testing_support::MakeTestCertificates(other.Path());
    const auto server = HttpsTestServer::StartFaultServer(dir / "pkg.bin", "{}", certificates);
    EXPECT_EQ(ProbeRemoteFile(server->Url("/pkg.bin"), Trusting(otherCa)), 0u);
    EXPECT_EQ(ProbeRemoteFile(server->Url("/pkg.bin"), TransferOptions{}), 0u)
        << "the system's authorities do not know the test authority";

    TempDir misnamed;
    testing_support::MakeTestCertificates(misnamed.Path(), {"other.invalid"});
    const auto wrongHost =
        HttpsTestServer::StartFaultServer(dir / "pkg.bin", "{}", misnamed.Path());
    EXPECT_EQ(ProbeRemoteFile(wrongHost->Url("/pkg.bin"), Trusting(wrongHost->CaFile())), 0u);
}

TEST_F(RemoteProbeTest, ValidatorPrefersAStrongETag) {
    const auto server = HttpsTestServer::StartFaultServer(dir / "pkg.bin", "{}", certificates);
    const RemoteFileInfo info = ProbeRemote(server->Url("/pkg.bin"), Trusting(server->CaFile()));
    EXPECT_EQ(info.size, 123457u);
    ASSERT_FALSE(info.etag.empty());
    EXPECT_EQ(info.Validator(), info.etag);
    EXPECT_NE(info.time, 0);

    RemoteFileInfo weak = info;
    weak.etag = "W/" + info.etag;
    EXPECT_EQ(weak.Validator(), info.lastModified) << "a weak ETag cannot guard a range";
}

// The size probe goes where the package would come from: https only, redirects included,
// refused before any connection and said in words.
TEST_F(RemoteProbeTest, PlainHttpIsRefusedAsAddressAndAsRedirectTarget) {
    const auto server = HttpsTestServer::StartFaultServer(
        dir / "pkg.bin", R"({"head": {"redirect": "http://127.0.0.1:1/pkg.bin"}})", certificates);
    const std::string port = std::to_string(server->Port());
    const struct {
        std::string url;
        const char* failure;
        std::size_t requestsAfter;
    } cases[] = {
        {"http://127.0.0.1:" + port + "/pkg.bin",
         "the address for 127.0.0.1 is not https, which is refused", 0},
        {server->Url("/pkg.bin"),
         "127.0.0.1 redirected to an address other than https, which is refused", 1},
    };
    for (const auto& c : cases) {
        const RemoteFileInfo info = ProbeRemote(c.url, Trusting(server->CaFile()));
        EXPECT_EQ(info.size, 0u) << c.url;
        EXPECT_EQ(info.failure, c.failure) << c.url;
        EXPECT_EQ(server->RequestLog().size(), c.requestsAfter) << c.url;
    }
}

TEST_F(RemoteProbeTest, RefusedConnectionGivesZero) {
    int port = 0;
    {
        const auto server = HttpsTestServer::StartFaultServer(dir / "pkg.bin", "{}", certificates);
        port = server->Port();
    }
    const RemoteFileInfo info = ProbeRemote("https://127.0.0.1:" + std::to_string(port) + "/pkg.bin",
                                            Trusting(certificates / "ca.pem"));
    EXPECT_EQ(info.size, 0u);
    EXPECT_EQ(info.failure, "cannot connect to 127.0.0.1");
}

}  // namespace
