#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "download/RangeReply.h"

namespace {

struct ReplyCase {
    const char* name;
    std::uint64_t requestedFirst;
    std::vector<std::string> lines;
    bool accepted;
};

// Test names in the listing instead of a byte dump.
void PrintTo(const ReplyCase& c, std::ostream* out) {
    *out << c.name;
}

class RangeReplyTest : public testing::TestWithParam<ReplyCase> {};

TEST_P(RangeReplyTest, AcceptsOnlyTheRequestedBytes) {
    const ReplyCase& c = GetParam();
    RangeReply reply(c.requestedFirst);
    for (const auto& line : c.lines) {
        reply.OnHeaderLine(line);
    }
    EXPECT_EQ(reply.BodyIsRequestedBytes(), c.accepted);
}

const std::string kLong(70000, '9');

INSTANTIATE_TEST_SUITE_P(
    Answers, RangeReplyTest,
    testing::Values(
        ReplyCase{
            "PartialAtTheRequestedByte",
            100,
            {"HTTP/1.1 206 Partial Content\r\n", "Content-Range: bytes 100-199/1000\r\n", "\r\n"},
            true},
        ReplyCase{"HeaderNamesAnyCaseAndHttp2",
                  100,
                  {"HTTP/2 206\r\n", "content-RANGE:   Bytes 100-199/*\r\n"},
                  true},
        ReplyCase{"PartialElsewhere",
                  100,
                  {"HTTP/1.1 206 Partial Content\r\n", "Content-Range: bytes 0-199/1000\r\n"},
                  false},
        ReplyCase{"PartialWithoutRange", 100, {"HTTP/1.1 206 Partial Content\r\n"}, false},
        ReplyCase{"WholeFileForALaterRange", 100, {"HTTP/1.1 200 OK\r\n"}, false},
        ReplyCase{"WholeFileForARangeFromZero", 0, {"HTTP/1.1 200 OK\r\n"}, true},
        ReplyCase{"ErrorPage",
                  0,
                  {"HTTP/1.1 500 Internal Server Error\r\n", "Content-Length: 20\r\n"},
                  false},
        ReplyCase{"NotSatisfiable",
                  100,
                  {"HTTP/1.1 416 Range Not Satisfiable\r\n", "Content-Range: bytes */1000\r\n"},
                  false},
        ReplyCase{
            "RedirectThenPartial",
            100,
            {"HTTP/1.1 302 Found\r\n", "Content-Range: bytes 100-199/1000\r\n", "Location: /b\r\n",
             "\r\n", "HTTP/1.1 206 Partial Content\r\n", "Content-Range: bytes 100-199/1000\r\n"},
            true},
        ReplyCase{"RangeOfTheRedirectDoesNotCarryOver",
                  100,
                  {"HTTP/1.1 302 Found\r\n", "Content-Range: bytes 100-199/1000\r\n",
                   "HTTP/1.1 206 Partial Content\r\n"},
                  false},
        ReplyCase{"NoStatusLine", 0, {"Content-Range: bytes 0-9/10\r\n"}, false},
        ReplyCase{"StatusWithFourDigits", 0, {"HTTP/1.1 2000 OK\r\n"}, false},
        ReplyCase{"StatusMissing", 0, {"HTTP/1.1\r\n"}, false},
        ReplyCase{"StatusNotANumber", 0, {"HTTP/1.1 2x6\r\n"}, false},
        ReplyCase{"RangeFirstOverflows",
                  100,
                  {"HTTP/1.1 206 Partial Content\r\n",
                   "Content-Range: bytes 99999999999999999999999-1/2\r\n"},
                  false},
        ReplyCase{"RangeWithoutDash",
                  100,
                  {"HTTP/1.1 206 Partial Content\r\n", "Content-Range: bytes 100\r\n"},
                  false},
        ReplyCase{"RangeOtherUnit",
                  100,
                  {"HTTP/1.1 206 Partial Content\r\n", "Content-Range: items 100-199/1000\r\n"},
                  false},
        ReplyCase{"HugeHeaderLine",
                  100,
                  {"HTTP/1.1 206 Partial Content\r\n", "Content-Range: bytes " + kLong},
                  false},
        ReplyCase{"EmptyAndControlBytes",
                  0,
                  {"", "\r\n", std::string("HTTP/1.1 \0\0\0", 12), "Content-Range:"},
                  false},
        ReplyCase{"LargeRequestedOffset",
                  4294967295ull,
                  {"HTTP/1.1 206 Partial Content\r\n",
                   "Content-Range: bytes 4294967295-4294967295/4294967296\r\n"},
                  true}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST(RangeReplyExpectTest, ExpectForgetsTheEarlierAnswer) {
    RangeReply reply(0);
    reply.OnHeaderLine("HTTP/1.1 200 OK\r\n");
    ASSERT_TRUE(reply.BodyIsRequestedBytes());
    reply.Expect(5);
    EXPECT_FALSE(reply.BodyIsRequestedBytes());
    EXPECT_EQ(reply.Status(), 0);
    EXPECT_EQ(reply.RangeFirst(), -1);
}

TEST(RangeReplyVersionTest, TellsAnAnswerOfAnotherVersionOfTheFile) {
    const RangeReply::Version strong{"\"v1\"", "Mon, 01 Jan 2024 00:00:00 GMT"};
    const RangeReply::Version weak{"W/\"v1\"", "Mon, 01 Jan 2024 00:00:00 GMT"};
    const RangeReply::Version timeOnly{"", "Mon, 01 Jan 2024 00:00:00 GMT"};
    const struct {
        const char* name;
        RangeReply::Version expected;
        std::vector<std::string> lines;
        bool another;
    } cases[] = {
        {"the expected range",
         strong,
         {"HTTP/1.1 206\r\n", "Content-Range: bytes 100-199/1000\r\n", "ETag: \"v1\"\r\n"},
         false},
        {"the whole file, same version",
         strong,
         {"HTTP/1.1 200 OK\r\n", "Content-Length: 1000\r\n", "ETag: \"v1\"\r\n"},
         false},
        {"nothing to tell versions by",
         strong,
         {"HTTP/1.1 200 OK\r\n", "Content-Length: 1000\r\n"},
         false},
        {"the whole file of another ETag",
         strong,
         {"HTTP/1.1 200 OK\r\n", "Content-Length: 1000\r\n", "ETag: \"v2\"\r\n"},
         true},
        // A server ignoring If-Range answers a range of the new file with a 206.
        {"a range of another ETag",
         strong,
         {"HTTP/1.1 206\r\n", "Content-Range: bytes 100-199/1000\r\n", "ETag: \"v2\"\r\n",
          "Last-Modified: Mon, 01 Jan 2024 00:00:00 GMT\r\n"},
         true},
        {"a range of another time, no ETag on either side",
         timeOnly,
         {"HTTP/1.1 206\r\n", "Content-Range: bytes 100-199/1000\r\n",
          "Last-Modified: Tue, 02 Jan 2024 00:00:00 GMT\r\n"},
         true},
        {"a range without ETag falls back to the time",
         strong,
         {"HTTP/1.1 206\r\n", "Content-Range: bytes 100-199/1000\r\n",
          "Last-Modified: Tue, 02 Jan 2024 00:00:00 GMT\r\n"},
         true},
        {"a range of the same weak ETag",
         weak,
         {"HTTP/1.1 206\r\n", "Content-Range: bytes 100-199/1000\r\n", "ETag: W/\"v1\"\r\n"},
         false},
        {"a range of another weak ETag, same time",
         weak,
         {"HTTP/1.1 206\r\n", "Content-Range: bytes 100-199/1000\r\n", "ETag: W/\"v2\"\r\n",
          "Last-Modified: Mon, 01 Jan 2024 00:00:00 GMT\r\n"},
         true},
        {"a range of a file of another size",
         strong,
         {"HTTP/1.1 206\r\n", "Content-Range: bytes 100-199/1200\r\n"},
         true},
        {"the whole file of another size",
         strong,
         {"HTTP/1.1 200 OK\r\n", "Content-Length: 999\r\n"},
         true},
        {"an error page", strong, {"HTTP/1.1 500 Oops\r\n", "ETag: \"x\"\r\n"}, false},
    };
    for (const auto& c : cases) {
        for (const std::uint64_t first : {0, 100}) {
            RangeReply reply;
            reply.Expect(first, 1000, c.expected);
            for (const auto& line : c.lines) {
                reply.OnHeaderLine(line);
            }
            if (first == 100) {
                EXPECT_EQ(reply.NamesAnotherVersion(), c.another) << c.name;
            }
            if (c.another) {
                EXPECT_FALSE(reply.BodyIsRequestedBytes()) << c.name << " from byte " << first;
            }
        }
    }
}

}  // namespace
