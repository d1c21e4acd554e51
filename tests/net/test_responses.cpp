// What the component makes of the server's answers, and how failures are reported.
#include <gtest/gtest.h>

#include "base/exception.h"
#include "base/text_codes.h"
#include "net/iehttp.h"
#include "support/compression.h"
#include "support/error_message.h"
#include "support/loopback_server.h"

#include <zlib.h>

namespace {
std::string Gzip(const std::string& text);
}  // namespace

TEST(Responses, ErrorPageBodyIsTakenLikeAnyOther) {
    LoopbackServer server({{HttpResponse("not\r\nhere", {}, "HTTP/1.0 404 Not Found")}});
    TIEHTTP http;
    EXPECT_NO_THROW(http.ExecuteURL(server.Url(L"/missing")));
    EXPECT_EQ(http.ResponseLines(), (TStringList{"not", "here"}));
    EXPECT_EQ(http.ResponseBody(), "not\r\nhere");
    EXPECT_EQ(http.ErrorCode(), 0);
    EXPECT_EQ(http.Status(), 0);
    ASSERT_FALSE(http.ResponseHeaders().empty());
    EXPECT_EQ(http.ResponseHeaders()[0], "HTTP/1.0 404 Not Found");
    EXPECT_EQ(http.HttpStatus(), 404);
}

TEST(Responses, StatusCodeOfTheAnswerAfterRedirects) {
    struct Case { std::vector<ScriptedResponse> script; int status; };
    const Case cases[] = {
        {{{HttpResponse("fine")}}, 200},
        {{{HttpResponse("", {}, "HTTP/1.0 204 No Content")}}, 204},
        {{{HttpResponse("oops", {}, "HTTP/1.1 500 Internal Server Error")}}, 500},
        {{{HttpResponse("", {"Location: /there"}, "HTTP/1.0 302 Found")}, {HttpResponse("there")}}, 200},
        {{{HttpResponse("", {"Location: /gone"}, "HTTP/1.0 301 Moved")}, {HttpResponse("", {}, "HTTP/1.0 410 Gone")}},
         410},
    };
    for (const Case& c : cases) {
        LoopbackServer server(c.script);
        TIEHTTP http;
        EXPECT_NO_THROW(http.ExecuteURL(server.Url(L"/")));
        EXPECT_EQ(http.HttpStatus(), c.status) << server.Url(L"/");
    }
    TIEHTTP offline;
    EXPECT_NO_THROW(offline.ExecuteURL(L"http://zarvex-test.invalid/Version.ini"));
    EXPECT_EQ(offline.HttpStatus(), 0) << "no answer, no status";
}

// Headers are read whole however long, so a Content-Type after 20 KB of other headers still
// picks the character set; past the cap the request ends with an error, never with part of them.
TEST(Responses, LongHeadersAreReadWholeUpToTheCap) {
    auto filler = [](size_t bytes) {
        std::vector<std::string> lines;
        for (size_t total = 0, i = 0; total < bytes; ++i) {
            lines.push_back("X-Filler-" + std::to_string(i) + ": " + std::string(90, 'f'));
            total += lines.back().size() + 2;
        }
        return lines;
    };
    std::vector<std::string> headers = filler(20 * 1024);
    headers.push_back("Set-Cookie: late=1; Path=/long");
    headers.push_back("Content-Type: text/plain; charset=utf-8");
    LoopbackServer server({{HttpResponse("caf\xC3\xA9", headers)}});
    TIEHTTP http;
    EXPECT_NO_THROW(http.ExecuteURL(server.Url(L"/long")));
    EXPECT_EQ(http.ResponseLines(), TStringList{ToAnsi(L"caf\u00e9")});
    EXPECT_EQ(http.HeaderValue("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_GT(http.ResponseHeaders().size(), headers.size());
    EXPECT_EQ(http.Cookies(), TStringList{"late=1; Path=/long"});

    // Wide text counts two bytes a character: 200 KB of headers is past the 256 KiB cap.
    LoopbackServer huge({{HttpResponse("version=9.9.9", filler(200 * 1024))}});
    TIEHTTP capped;
    EXPECT_EQ(MessageOf([&] { capped.ExecuteURL(huge.Url(L"/huge")); }),
              "http error: Response headers larger than 262144 bytes");
    EXPECT_TRUE(capped.ResponseLines().empty());
    EXPECT_TRUE(capped.ResponseBody().empty());
}

// The blank after a header's colon is optional in HTTP. Wine's library puts a blank back into the
// raw header lines it hands over; Windows hands them over as sent, which the header lookup's own
// table covers.
TEST(Responses, HeaderWithoutTheBlankAfterItsColonIsFound) {
    struct Case { const char* what; std::string body; std::vector<std::string> headers; TStringList lines; };
    const std::string named = Gzip("version=1.0.6\r\n");
    const Case cases[] = {
        {"Content-Type", "caf\xC3\xA9", {"Content-Type:text/plain; charset=utf-8"}, {ToAnsi(L"caf\u00e9")}},
        {"Content-Encoding, only by the header", named, {"Content-Encoding:gzip"}, {"version=1.0.6"}},
        {"Content-Encoding after a tab", named, {"Content-Encoding:\tgzip"}, {"version=1.0.6"}},
    };
    for (const Case& c : cases) {
        LoopbackServer server({{HttpResponse(c.body, c.headers)}});
        TIEHTTP http;
        EXPECT_NO_THROW(http.ExecuteURL(server.Url(L"/"))) << c.what;
        EXPECT_EQ(http.ResponseLines(), c.lines) << c.what;
    }
}

TEST(Responses, ContentLengthAnnouncedMissingOrCustom) {
    struct Case { std::vector<std::string> headers; uint32_t length; };
    const Case cases[] = {
        {{"Content-Length: 5"}, 5},
        {{}, 1},
        {{"Custom-Content-Length: 1234"}, 1234},
        {{"Custom-Content-Length: 0"}, 1},
        {{"Content-Length: 5", "Custom-Content-Length: 99"}, 5},
    };
    for (const Case& c : cases) {
        LoopbackServer server({{HttpResponse("hello", c.headers)}});
        TIEHTTP http;
        http.ExecuteURL(server.Url(L"/"));
        EXPECT_EQ(http.ContentLength(), c.length);
        EXPECT_EQ(http.ResponseLines(), TStringList{"hello"});
    }
}

TEST(Responses, CookiesInOrderAndHeaderLookup) {
    // The library keeps cookies for later requests to the host; the path keeps them to this test.
    LoopbackServer server({{HttpResponse("x", {"Set-Cookie: a=1; Path=/cookies", "X-Type: not this",
                                               "Set-Cookie: b=2; Path=/cookies", "Content-Type: text/plain",
                                               "Set-Cookie: c=3; Path=/cookies"})}});
    TIEHTTP http;
    http.ExecuteURL(server.Url(L"/cookies/"));
    EXPECT_EQ(http.Cookies(), (TStringList{"a=1; Path=/cookies", "b=2; Path=/cookies", "c=3; Path=/cookies"}));
    EXPECT_EQ(http.HeaderValue("content-type"), "text/plain");
    EXPECT_EQ(http.HeaderValue("Content-Type:"), "text/plain");
    EXPECT_EQ(http.HeaderValue("Type"), "");
    EXPECT_EQ(http.HeaderIndex("x-type"), 2);
    EXPECT_EQ(http.ResponseHeaders()[0], "HTTP/1.0 200 OK");
}

TEST(Responses, LargeBodyIsReadAcrossManyPieces) {
    std::string body;
    for (int i = 0; body.size() < 1000000; ++i) body += "line " + std::to_string(i) + "\n";
    LoopbackServer server({{HttpResponse(body, {"Content-Length: " + std::to_string(body.size())})}});
    TIEHTTP http;
    http.ExecuteURL(server.Url(L"/big"));
    EXPECT_EQ(http.ResponseBody(), body);
    EXPECT_EQ(http.BytesReceived(), body.size());
    EXPECT_GE(http.ReadCount(), 2u) << "the body, then a zero-byte read";
    ASSERT_FALSE(http.ResponseLines().empty());
    EXPECT_EQ(http.ResponseLines().back(), "line " + std::to_string(http.ResponseLines().size() - 1));
}

TEST(Responses, BodyPastTheLimitEndsTheRequestWithAnError) {
    LoopbackServer server({{HttpResponse(std::string(200000, 'x'))}});
    TIEHTTP http;
    http.MaxBodyBytes = 100000;
    EXPECT_EQ(MessageOf([&] { http.ExecuteURL(server.Url(L"/")); }),
              "http error: Response body larger than 100000 bytes");
    EXPECT_TRUE(http.ResponseBody().empty());
    EXPECT_FALSE(http.RequestInProgress());
}

TEST(Responses, GzipEncodedBodyIsDecodedAndSplit) {
    const std::string text = "version=1.0.6\r\nsecond\r\n";
    LoopbackServer server({{HttpResponse(Gzip(text), {"Content-Encoding: gzip"})}});
    TIEHTTP http;
    http.ExecuteURL(server.Url(L"/Version.ini"));
    EXPECT_EQ(http.ResponseBody(), text);
    EXPECT_EQ(http.ResponseLines(), (TStringList{"version=1.0.6", "second"}));
}

TEST(Responses, ResetInTheMiddleOfTheBodyIsAnError) {
    // Announces more than it sends, then resets the connection in the middle of the body. Windows
    // reports the reset as a failed read; Wine reports it as the end of the body, which the
    // announced length shows to be short.
    ScriptedResponse cut{HttpResponse(std::string(5000, 'x'), {"Content-Length: 100000"})};
    cut.delayMs = 100;
    cut.reset = true;
    LoopbackServer server({cut});
    TIEHTTP http;
    std::string message = MessageOf([&] { http.ExecuteURL(server.Url(L"/")); });
    if (http.ErrorCode() > 0)
        EXPECT_EQ(message, "Error:" + ToAnsi(TIEHTTP::ErrorName(http.ErrorCode())));
    else
        EXPECT_EQ(message.substr(0, 35), "http error: Response body cut short");
    EXPECT_TRUE(http.ResponseBody().empty());
    EXPECT_TRUE(http.ResponseLines().empty());
}

TEST(Errors, RefusedConnectionSaysTheSiteIsOffline) {
    TIEHTTP http;
    std::wstring address = L"http://127.0.0.1:" + std::to_wstring(UnusedLoopbackPort()) + L"/Version.ini";
    EXPECT_EQ(MessageOf([&] { http.ExecuteURL(address); }),
              "Error:Site is currently offline and cannot check for an update of the software at the moment.");
    EXPECT_EQ(http.ErrorCode(), 12029);
    EXPECT_FALSE(http.RequestInProgress());
}

TEST(Errors, UnresolvableNameEndsSilently) {
    // A label longer than 63 characters fails inside the resolver itself: no name server is asked,
    // so the case neither leaves the machine nor waits on one that is slow to answer.
    TIEHTTP http;
    http.Timeout = 10;
    EXPECT_NO_THROW(http.ExecuteURL(L"http://" + std::wstring(64, L'z') + L".invalid/Version.ini"));
    EXPECT_EQ(http.ErrorCode(), 12007);
    EXPECT_TRUE(http.ResponseLines().empty());
}

TEST(Errors, NoUrlLeavesTheComponentIdle) {
    LoopbackServer server({{HttpResponse("fine")}});
    TIEHTTP http;
    EXPECT_EQ(MessageOf([&] { http.Execute(); }), "TIEHTTP: no url in execute method");
    EXPECT_FALSE(http.RequestInProgress());
    EXPECT_NO_THROW(http.SetgetStr(L"x=1"));
    http.ExecuteURL(server.Url(L"/"));
    EXPECT_EQ(http.ResponseLines(), TStringList{"fine"});
}

namespace {
std::string Gzip(const std::string& text) {
    std::string out = Deflate(text, 16 + MAX_WBITS);
    // A name in the header, as some servers send: only Content-Encoding makes this decodable.
    out[3] = 0x08;
    out.insert(10, std::string("v.ini\0", 6));
    return out;
}
}  // namespace
