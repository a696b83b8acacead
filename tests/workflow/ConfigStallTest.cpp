/*
 * Checks that fetching the remote configuration from a server that stops mid-body gives up within
 * the fetch's own timeout. The served file is padded with 2000 semicolons, so it is longer than
 * the 40 bytes after which the fault server stalls for 60 s. The fetch must return empty text,
 * report a timeout and end within the window below.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "download/TransferOptions.h"
#include "support/HttpsTestServer.h"
#include "support/TestSupport.h"
#include "workflow/RemoteConfig.h"

using testing_support::HttpsTestServer;
using testing_support::TempDir;
using namespace std::chrono_literals;

TEST(ConfigStall, AConfigurationServerThatStopsSendingEndsWithinTheFetchTimeOut) {
    TempDir dir;
    testing_support::WriteFile(dir / "remote.ini",
                               "[VeltranoCorvexa]\nCheckUpdateDownLoadUrl=https://127.0.0.1/"
                               "corvexa-setup.exe\n" +
                                   std::string(2000, ';') + "\n");
    // stall_after 40 falls inside the padded file, so the transfer halts partway through the body
    // instead of finishing before the stall.
    const auto server = HttpsTestServer::StartFaultServer(
        dir / "remote.ini", R"({"default": {"stall_after": 40, "stall_seconds": 60}})");
    TransferOptions options;
    options.caFile = server->CaFile().string();

    const auto started = std::chrono::steady_clock::now();
    std::string failure;
    EXPECT_EQ(FetchText(server->Url("/app_config/vcx/cx-update-checking.ini"), options, &failure), "");
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_NE(failure.find("Timeout was reached"), std::string::npos) << failure;
    // The fetch's own 3 s, plus room for a loaded machine; the segment stall limit (20 s)
    // plays no part.
    EXPECT_GE(took, 2900ms);
    EXPECT_LT(took, 6s);
}
