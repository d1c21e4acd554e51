// Servers that answer badly on purpose: nothing damaged comes back as good, every failure is
// reported, and nothing of a request goes on after Execute has returned.
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>

#include "base/exception.h"
#include "base/text_codes.h"
#include "net/iehttp.h"
#include "net/worker.h"
#include "support/compression.h"
#include "support/error_message.h"
#include "support/loopback_server.h"

namespace {
std::string Gzip(const std::string& text) { return Deflate(text, 16 + MAX_WBITS); }

// Flips one byte counted from the end.
std::string Damaged(std::string bytes, size_t fromEnd) {
    // 0x55 is nonzero, so the byte always changes. In a gzip body, fromEnd 8 hits the first byte
    // of the CRC-32 and fromEnd 2 hits the length field. In a zlib stream, fromEnd 1 hits the
    // Adler-32.
    bytes[bytes.size() - fromEnd] ^= 0x55;
    return bytes;
}

// Each piece becomes a hex size line, the data and CRLF, and a zero-size chunk with an empty line
// ends the body. For example, 200000 bytes in pieces of 30000 give six chunks of "7530" and one of
// "4e20".
std::string Chunked(const std::string& body, size_t piece) {
    std::string out;
    for (size_t at = 0; at < body.size(); at += piece) {
        std::string part = body.substr(at, piece);
        char size[16];
        // %zx prints the size_t in lowercase hex; 16 characters are ample for any piece size.
        std::snprintf(size, sizeof(size), "%zx", part.size());
        out += std::string(size) + "\r\n" + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

// Wraps a single HttpResponse, by default an HTTP/1.0 200 answer, in a ScriptedResponse for the
// loopback server.
ScriptedResponse Answer(const std::string& body, const std::vector<std::string>& headers = {},
                        const std::string& statusLine = "HTTP/1.0 200 OK") {
    return ScriptedResponse{HttpResponse(body, headers, statusLine)};
}

void WaitForWorkers() {
    // Polls at most 250 times every 20 ms, about five seconds, and returns early once no worker
    // runs. Callers then assert zero, so a worker that does not end shows up as a failure.
    for (int i = 0; i < 250 && RunningRequestWorkers() != 0; ++i) Sleep(20);
}
}  // namespace

TEST(Hostile, DamagedOrOversizedAnswersAreNeverTakenAsGood) {
    const std::string tooLarge = "http error: Response body larger than 100000 bytes";
    // 60 MiB of line feeds compress to about 60 KiB, so the raw cap does not catch them and only
    // the line-splitting limit can.
    const std::string lineFeeds(60u * 1024 * 1024, '\n');
    struct Case {
        const char* what;
        ScriptedResponse answer;
        std::function<void(TIEHTTP&)> setUp;
        std::string message;  // the raised error, or "(no error)"
        TStringList lines;
        // Only for errors raised after the body arrived whole, such as the line-splitting limit;
        // the body then stays readable while the lines stay empty.
        bool bodyKept = false;  // the body is sound; only its lines cannot be made
    };
    // A cap that was announced, unannounced or crossed while chunked gives the same message.
    // Errors raised on the worker thread reach the caller of ExecuteURL. Gzip or deflate whose
    // check fails raises no error but yields no lines, two gzip members form one document, and
    // junk after a member yields nothing.
    const Case cases[] = {
        {"body cut short of its Content-Length", Answer("0123456789", {"Content-Length: 10000"}), nullptr,
         "http error: Response body cut short: 10 of 10000 bytes received", {}},
        {"announced length past the cap", Answer(std::string(200000, 'x'), {"Content-Length: 200000"}),
         [](TIEHTTP& h) { h.MaxBodyBytes = 100000; }, tooLarge, {}},
        {"no length, body past the cap", Answer(std::string(200000, 'x')), [](TIEHTTP& h) { h.MaxBodyBytes = 100000; },
         tooLarge, {}},
        {"chunked past the cap",
         Answer(Chunked(std::string(200000, 'x'), 30000), {"Transfer-Encoding: chunked"}, "HTTP/1.1 200 OK"),
         [](TIEHTTP& h) { h.MaxBodyBytes = 100000; }, tooLarge, {}},
        {"error raised on the worker (postStr with GET)", Answer("never sent"),
         [](TIEHTTP& h) { h.SetpostStr(L"x=1"); }, "http error: No poststr allowed in GET method", {}},
        {"error raised on the worker (Custom-Content-Length)", Answer("hello", {"Custom-Content-Length: many"}),
         nullptr, "http error: 'many' is not a valid integer value", {}},
        {"60 MiB of line feeds from 60 KiB of gzip", Answer(Gzip(lineFeeds), {"Content-Encoding: gzip"}), nullptr,
         "http error: Response text too large to split into lines", {}, true},
        {"a flood of CR bytes", Answer(std::string(20u * 1024 * 1024, '\r')), nullptr,
         "http error: Response text too large to split into lines", {}, true},
        {"gzip whose CRC-32 fails", Answer(Damaged(Gzip("version=1.0.6"), 8), {"Content-Encoding: gzip"}), nullptr,
         "(no error)", {}},
        {"gzip whose length fails", Answer(Damaged(Gzip("version=1.0.6"), 2), {"Content-Encoding: gzip"}), nullptr,
         "(no error)", {}},
        {"gzip by signature whose CRC-32 fails", Answer(Damaged(Gzip("version=1.0.6"), 8)), nullptr, "(no error)", {}},
        {"deflate whose Adler-32 fails", Answer(Damaged(Deflate("version=1.0.6", MAX_WBITS), 1),
                                                {"Content-Encoding: deflate"}),
         nullptr, "(no error)", {}},
        {"two gzip members are one document", Answer(Gzip("version=") + Gzip("9.9.9"), {"Content-Encoding: gzip"}),
         nullptr, "(no error)", {"version=9.9.9"}},
        {"two gzip members by signature", Answer(Gzip("version=") + Gzip("9.9.9")), nullptr, "(no error)",
         {"version=9.9.9"}},
        {"gzip member followed by junk", Answer(Gzip("version=1.0.6") + "junk", {"Content-Encoding: gzip"}), nullptr,
         "(no error)", {}},
    };
    for (const Case& c : cases) {
        LoopbackServer server({c.answer});
        ASSERT_TRUE(server.Ready());
        TIEHTTP http;
        if (c.setUp) c.setUp(http);
        // MessageOf gives "(no error)" when nothing was thrown, which is the text the cases
        // compare against.
        EXPECT_EQ(MessageOf([&] { http.ExecuteURL(server.Url(L"/v.ini")); }), c.message) << c.what;
        if (c.message != "(no error)") {
            // The body is checked only after an error. For the cases without one, the empty lines
            // on the next check are what show a failed check was not taken as text.
            EXPECT_EQ(http.ResponseBody().empty(), !c.bodyKept) << c.what;
        }
        EXPECT_EQ(http.ResponseLines(), c.lines) << c.what;
        // Status stays normal after any of these errors; only a time-out changes it, as later
        // tests show.
        EXPECT_EQ(http.Status(), TIEHTTP::kStatusNormal) << c.what;
        EXPECT_FALSE(http.RequestInProgress()) << c.what;
    }
}

// A body announced past the cap is refused before it is read, at once. The library keeps the
// connection a while without reading, so the server that sends fast must still be able to stop:
// before its connections stopped blocking in send, this case held its Stop until the watchdog.
TEST(Hostile, AnswerAnnouncedPastTheCapIsRefusedAtOnceAndItsServerStops) {
    // The server sends 64 MiB, far less than the announced 10000000000 bytes, so the refusal has
    // to come from the header alone.
    LoopbackServer server({Answer(std::string(64u * 1024 * 1024, 'e'), {"Content-Length: 10000000000"})});
    ASSERT_TRUE(server.Ready());
    TIEHTTP http;
    // A 30-second time-out leaves room for the 20-second bound below to tell a prompt refusal from
    // a wait for the time-out.
    http.Timeout = 30;
    http.MaxBodyBytes = 1000000;
    const int64_t start = static_cast<int64_t>(GetTickCount64());
    EXPECT_EQ(MessageOf([&] { http.ExecuteURL(server.Url(L"/")); }),
              "http error: Response body larger than 1000000 bytes");
    EXPECT_EQ(http.Status(), TIEHTTP::kStatusNormal);
    // The worker must be gone before Stop, so the time measured includes the server actually
    // stopping.
    WaitForWorkers();
    server.Stop();
    EXPECT_LE(static_cast<int64_t>(GetTickCount64()) - start, 20000) << "far before the 30 s time-out";
}

// A server that sends a cut gzip file with a right HTTP length: the start it holds is never
// taken as the text, with Content-Encoding or by the signature.
TEST(Hostile, GzipCutShortGivesNothingNotItsStart) {
    std::string text;
    for (int i = 0; text.size() < 100000; ++i) text += "line " + std::to_string(i) + "\n";
    const std::string gzip = Gzip(text);
    // 20 ends early in the compressed data, 20000 in the middle, size - 8 drops the whole trailer,
    // and size - 1 leaves the trailer one byte short.
    for (size_t cut : {size_t{20}, size_t{20000}, gzip.size() - 8, gzip.size() - 1}) {
        for (bool marked : {true, false}) {
            const std::string body = gzip.substr(0, cut);
            // Marked answers carry Content-Encoding and no length. Unmarked ones carry the exact
            // Content-Length, so the HTTP transfer is complete and only the gzip inside is short.
            LoopbackServer server({Answer(body, marked ? std::vector<std::string>{"Content-Encoding: gzip"}
                                                       : std::vector<std::string>{"Content-Length: " +
                                                                                   std::to_string(body.size())})});
            ASSERT_TRUE(server.Ready());
            TIEHTTP http;
            // A body that fails to decode is not an error: ExecuteURL returns normally and the
            // body is simply empty.
            EXPECT_NO_THROW(http.ExecuteURL(server.Url(L"/"))) << cut;
            EXPECT_EQ(http.ResponseBody(), "") << cut << (marked ? " with Content-Encoding" : " by signature");
            EXPECT_TRUE(http.ResponseLines().empty()) << cut;
        }
    }
}

TEST(Hostile, RejectedAddressSendsNothingAndReportsItsError) {
    // The server exists only so its connection count can show that neither rejected address
    // reached it.
    LoopbackServer server({Answer("should not be asked")});
    struct Case { const char* what; std::wstring address; std::string messageStart; };
    const Case cases[] = {
        {"3000-character host", L"http://" + std::wstring(3000, L'a') + L".example/v.ini", "http error: http: Invalid URL. Error - "},
        {"no path", server.Url(L""), "http error: http: Empty URL"},
    };
    for (const Case& c : cases) {
        TIEHTTP http;
        // Only a prefix is compared, because for the long host the system's message text follows
        // the error code.
        std::string message = MessageOf([&] { http.ExecuteURL(c.address); });
        EXPECT_EQ(message.substr(0, c.messageStart.size()), c.messageStart) << c.what << ": " << message;
        EXPECT_FALSE(http.ErrorText().empty()) << c.what;
        EXPECT_FALSE(http.RequestInProgress()) << c.what;
        EXPECT_TRUE(http.ResponseLines().empty()) << c.what;
    }
    // Gives any stray connection time to arrive before the count is read.
    Sleep(200);
    EXPECT_EQ(server.ConnectionCount(), 0u);
}

TEST(Hostile, RedirectsAreFollowedUpToTenAndNothingRunsOnAfterTheEnd) {
    // A server that sends every request back to itself.
    LoopbackServer loop({Answer("", {"Location: /again"}, "HTTP/1.0 302 Found")});
    TIEHTTP http;
    http.Timeout = 5;
    // Every answer points to /again, so the chain never ends on its own; the eleventh redirect is
    // refused with the error.
    EXPECT_EQ(MessageOf([&] { http.ExecuteURL(loop.Url(L"/start")); }), "http error: More than 10 redirects");
    const size_t atTheEnd = loop.ConnectionCount();
    // Eleven connections: the first request and the ten redirects that were followed.
    EXPECT_EQ(atTheEnd, 11u) << "the first request and ten redirects";
    // Waits 1.5 seconds and recounts, so a request still running in the background would show up
    // as a higher count.
    Sleep(1500);
    EXPECT_EQ(loop.ConnectionCount(), atTheEnd) << "requests went on after Execute returned";
    WaitForWorkers();
    EXPECT_EQ(RunningRequestWorkers(), 0);
    // The second request asks for /again, so the relative Location was resolved against the server
    // it came from.
    EXPECT_NE(loop.Request(1).find("GET /again HTTP/1.0"), std::string::npos);

}

TEST(Hostile, RedirectChainEndsAtTheLastAnswer) {
    // The second server's address is only known once it runs, so the first answer points to it.
    LoopbackServer target({Answer("arrived\r\n")});
    // Converted with ToAnsi because the scripted headers are narrow strings.
    const std::string there = ToAnsi(target.Url(L"/last"));
    // Answers go out in order: the first connection gets a 301 to the relative "next", the second
    // a 303 to the target's absolute address.
    LoopbackServer first({Answer("", {"Location: next"}, "HTTP/1.0 301 Moved Permanently"),
                          Answer("", {"Location: " + there}, "HTTP/1.0 303 See Other")});
    TIEHTTP http;
    http.SetRequestMethod(L"POST");
    http.SetpostStr(L"a=1");
    EXPECT_NO_THROW(http.ExecuteURL(first.Url(L"/dir/start")));
    EXPECT_EQ(http.ResponseLines(), TStringList{"arrived"});
    ASSERT_EQ(first.ConnectionCount(), 2u);
    // 26 characters cover "POST /dir/start HTTP/1.0" and its CRLF.
    EXPECT_EQ(first.Request(0).substr(0, 26), "POST /dir/start HTTP/1.0\r\n");
    // 301 after a POST goes on as a GET without the body, to the address resolved against the first.
    EXPECT_EQ(first.Request(1).substr(0, 24), "GET /dir/next HTTP/1.0\r\n");
    EXPECT_EQ(first.Request(1).find("a=1"), std::string::npos);
    ASSERT_EQ(target.ConnectionCount(), 1u);
    // After the 303 the request is a GET as well; 20 characters cover "GET /last HTTP/1.0" and its
    // CRLF.
    EXPECT_EQ(target.Request(0).substr(0, 20), "GET /last HTTP/1.0\r\n");
}

TEST(Hostile, RedirectToABareHostGoesToItsRoot) {
    LoopbackServer target({Answer("root\r\n")});
    std::string there = ToAnsi(target.Url(L"/"));
    // Url(L"/") ends in a slash, and pop_back removes it to leave a bare host.
    there.pop_back();  // "http://127.0.0.1:port", no path
    LoopbackServer first({Answer("", {"Location: " + there}, "HTTP/1.0 302 Found")});
    TIEHTTP http;
    EXPECT_NO_THROW(http.ExecuteURL(first.Url(L"/start")));
    EXPECT_EQ(http.ResponseLines(), TStringList{"root"});
    ASSERT_EQ(target.ConnectionCount(), 1u);
    // A Location with no path is requested as "/".
    EXPECT_EQ(target.Request(0).substr(0, 16), "GET / HTTP/1.0\r\n");
}

TEST(Hostile, TotalTimeoutEndsADripThatNeverStops) {
    // One body byte every 300 ms keeps the inactivity time-out from ever passing.
    const std::string body(100, 'd');
    ScriptedResponse drip{HttpResponse(body, {"Content-Length: 100"})};
    // dripFrom is where the body starts, so the headers go out at once and only the body drips. At
    // one byte every 300 ms, the 100 bytes would take 30 seconds.
    drip.dripFrom = drip.bytes.size() - body.size();
    drip.dripBytes = 1;
    drip.dripPauseMs = 300;
    LoopbackServer server({drip});
    TIEHTTP http;
    // Each gap of 300 ms is shorter than the one-second inactivity time-out, so only the
    // two-second total time-out can end the request.
    http.Timeout = 1;
    http.TotalTimeout = 2;
    const int64_t start = static_cast<int64_t>(GetTickCount64());
    EXPECT_NO_THROW(http.ExecuteURL(server.Url(L"/")));
    const int64_t elapsed = static_cast<int64_t>(GetTickCount64()) - start;
    // Bounds about ending at the whole limit and not at the drip's end; generous for a loaded machine.
    EXPECT_GE(elapsed, 1950);
    EXPECT_LE(elapsed, 4000);
    EXPECT_EQ(http.Status(), TIEHTTP::kStatusTimedOut);
    // A time-out is reported through Status alone: no error code, no error text, and the partial
    // body is dropped.
    EXPECT_EQ(http.ErrorCode(), 0);
    EXPECT_TRUE(http.ErrorText().empty());
    EXPECT_TRUE(http.ResponseBody().empty());
    EXPECT_TRUE(http.ResponseLines().empty());
    EXPECT_GT(http.BytesReceived(), 0u) << "the drip did arrive";
    // The worker may be inside a read; it ends with that read and takes nothing further.
    WaitForWorkers();
    EXPECT_EQ(RunningRequestWorkers(), 0);
    EXPECT_EQ(server.ConnectionCount(), 1u);
}

TEST(Hostile, TotalTimeoutCountsRedirectsWithinIt) {
    ScriptedResponse slowRedirect = Answer("", {"Location: /again"}, "HTTP/1.0 302 Found");
    // Each answer waits 400 ms, so within the one-second total time-out the third answer, due at
    // 1200 ms, cannot finish. That gives at most three connections.
    slowRedirect.delayMs = 400;
    LoopbackServer server({slowRedirect});
    TIEHTTP http;
    http.Timeout = 30;
    http.TotalTimeout = 1;
    const int64_t start = static_cast<int64_t>(GetTickCount64());
    EXPECT_NO_THROW(http.ExecuteURL(server.Url(L"/")));
    EXPECT_LE(static_cast<int64_t>(GetTickCount64()) - start, 3000) << "far before the 30 s time-out";
    EXPECT_EQ(http.Status(), TIEHTTP::kStatusTimedOut);
    const size_t atTheEnd = server.ConnectionCount();
    EXPECT_LE(atTheEnd, 3u);
    // 1200 ms is longer than one more delayed answer, so a request still running would raise the
    // count.
    Sleep(1200);
    EXPECT_EQ(server.ConnectionCount(), atTheEnd) << "requests went on after Execute returned";
}

TEST(Hostile, AnswersNeverLandInTheDiskCache) {
    // The Cache-Control header invites caching, so an entry found afterwards would show the
    // request was allowed into the cache.
    LoopbackServer server({Answer("cache me not", {"Cache-Control: max-age=3600"})});
    TIEHTTP http;
    const std::wstring address = server.Url(L"/cached.ini");
    http.ExecuteURL(address);
    ASSERT_EQ(http.ResponseLines(), TStringList{"cache me not"});
    DWORD size = 0;
    // With a null buffer the call fails either way. ERROR_FILE_NOT_FOUND means there is no entry,
    // while an existing entry would report that the buffer is too small.
    EXPECT_FALSE(GetUrlCacheEntryInfoW(address.c_str(), nullptr, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Hostile, RedirectToAnotherSchemeFollowsItsRules) {
    // To https: transport security starts, whatever the port.
    LoopbackServer tls({{HttpResponse("plain"), false, 1000}});
    LoopbackServer toHttps({Answer("", {"Location: " + ToAnsi(L"https://127.0.0.1:" + std::to_wstring(tls.Port()) + L"/")},
                                   "HTTP/1.0 302 Found")});
    TIEHTTP http;
    // The server never speaks TLS, so the handshake cannot complete and ExecuteURL throws.
    EXPECT_THROW(http.ExecuteURL(toHttps.Url(L"/")), Exception);
    // Waits until the server has finished with the connection before its recorded request is read.
    tls.WaitUntilIdle();
    ASSERT_GE(tls.Request(0).size(), 2u);
    // 0x16 is the record type that begins a TLS handshake; a plain HTTP request would begin with a
    // method name.
    EXPECT_EQ(tls.Request(0)[0], '\x16') << "a TLS handshake record, not a plain request";

    // To a scheme that is no web address: an error, and nothing further is asked.
    LoopbackServer toFtp({Answer("", {"Location: ftp://127.0.0.1/v.ini"}, "HTTP/1.0 302 Found")});
    EXPECT_EQ(MessageOf([&] { http.ExecuteURL(toFtp.Url(L"/")); }),
              "http error: Cannot follow the redirect to ftp://127.0.0.1/v.ini");
    // Only the redirecting answer was asked for; the ftp address was never contacted.
    EXPECT_EQ(toFtp.ConnectionCount(), 1u);
}

TEST(Hostile, AnEventThatRaisesEndsTheRequestWithNothingLeftRunning) {
    // A body that would drip for half a minute; the first read's event raises.
    const std::string body(100, 'd');
    ScriptedResponse drip{HttpResponse(body, {"Content-Length: 100"})};
    drip.dripFrom = drip.bytes.size() - body.size();
    drip.dripBytes = 1;
    drip.dripPauseMs = 300;
    LoopbackServer server({drip});
    TIEHTTP http;
    // A 60-second time-out means only the thrown event can end the request promptly.
    http.Timeout = 60;
    // The handler throws on its first call, so the exception comes out while the body is still
    // dripping.
    http.OnPacketRead = [](TIEHTTP*) { throw Exception("the event raised"); };
    EXPECT_THROW(http.ExecuteURL(server.Url(L"/")), Exception);
    WaitForWorkers();
    EXPECT_EQ(RunningRequestWorkers(), 0) << "the worker went on reading after Execute ended";
    EXPECT_TRUE(http.ResponseBody().empty());
}
