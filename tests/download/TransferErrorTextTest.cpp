#include <gtest/gtest.h>

#include "download/DownloadFailureCodes.h"
#include "download/TransferErrorText.h"

namespace {

TEST(TransferErrorText, NamesTheHostWithoutItsUserPasswordOrPort) {
    struct Case {
        CURLcode code;
        const char* url;
        const char* line;
    };
    const Case cases[] = {
        {CURLE_PEER_FAILED_VERIFICATION, "https://user:secret@127.0.0.1:8443/x?token=1",
         "certificate not trusted for 127.0.0.1"},
        {CURLE_COULDNT_CONNECT, "https://[::1]:9/config.ini", "cannot connect to ::1"},
        {CURLE_OPERATION_TIMEDOUT, "https://packages.invalid/a",
         "no answer from packages.invalid in time"},
        {CURLE_PARTIAL_FILE, "https://127.0.0.1/a", "connection to 127.0.0.1 broken off"},
        {CURLE_UNSUPPORTED_PROTOCOL, "http://user:pw@mirror.invalid/setup.exe",
         "the address for mirror.invalid is not https, which is refused"},
        {CURLE_UNSUPPORTED_PROTOCOL, "HTTPS://mirror.invalid/setup.exe",
         "mirror.invalid redirected to an address other than https, which is refused"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DescribeTransferError(c.code, c.url), c.line) << c.url;
    }
}

TEST(TransferErrorText, EveryDownloadFailureIsNamedInWords) {
    struct Case {
        std::int32_t code;
        const char* line;
    };
    const Case cases[] = {
        {kPackageHashMismatch, "a package arrived with bytes other than its SHA-256 names"},
        {kPackageJoinFailed, "a package's segments could not be joined"},
        {kRemoteFileChanged, "a package changed on the server during the download"},
        {kServerAnswersShort, "the server kept sending far fewer bytes than asked"},
        {CURLE_HTTP_RETURNED_ERROR, "the server kept answering a segment with an error status"},
        {CURLE_UNSUPPORTED_PROTOCOL,
         "a download was refused: packages and their redirects are taken over https only"},
        {CURLE_COULDNT_CONNECT,
         "a segment download gave up (libcurl code 7: Couldn't connect to server)"},
        {-99, "a download failed (code -99)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DescribeDownloadFailure(c.code), c.line) << c.code;
    }
}

}  // namespace
