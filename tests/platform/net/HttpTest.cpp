// The form client against real loopback servers: what goes on the wire, and each way a
// request can fail (refused, never answered, too long a reply, an error status).
#include <gtest/gtest.h>
#include <httplib.h>

#include <cctype>
#include <cstdio>
#include <thread>

#include "TestSupport.h"
#include "platform/Http.h"
#include "support/LoopbackServer.h"

using namespace std::chrono_literals;
using platform::Http;
using platform::HttpRequest;
using platform::HttpResponse;
using platform::Url;
using lunder_test::LoopbackServer;
using lunder_test::RefusingPort;
using lunder_test::SilentServer;
using platform_test::TraceCapture;

namespace {

// Waits (bounded) for a result the way a routine would resume on it.
HttpResponse Await(const engine::AsyncResult<HttpResponse>& r, std::chrono::milliseconds limit = 10s) {
  // The steady clock keeps the limit right even if the system time is changed during the wait.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!r.IsReady() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(2ms);
  // Value() is not read from an unfinished result. The test is marked as failed and gets an empty
  // response, so it goes on instead of hanging.
  if (!r.IsReady()) {
    ADD_FAILURE() << "no completion within the limit";
    return {};
  }
  return r.Value();
}

// The routes these tests post to: a form that thanks, a reply of n bytes, a failure.
LoopbackServer::Handler FormRoutes() {
  return [](const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/form") {
      res.set_content("thanks", "text/plain");
    } else if (req.path == "/big") {
      // The length comes from a form field, so the client's encoding has to be right for this
      // reply to have the expected size.
      res.set_content(std::string(std::stoul(req.get_param_value("n")), 'x'), "text/plain");
    } else if (req.path == "/fail") {
      res.status = 500;
      res.set_content("broken", "text/plain");
    } else {
      res.status = 404;
    }
  };
}

// What the last post to the form carried.
LoopbackServer::Received LastForm(const LoopbackServer& server) {
  // Later matches overwrite earlier ones. If nothing was posted to the form, an empty record is
  // returned.
  LoopbackServer::Received last;
  for (auto& r : server.Requests())
    if (r.path == "/form") last = r;
  return last;
}

}  // namespace

TEST(HttpForm, FieldsArriveInOrderWithAwkwardCharactersIntact) {
  LoopbackServer server(FormRoutes());
  // The values hold the characters that mean something in a form body (&, =, +, % and space), both
  // kinds of line ending, multi-byte UTF-8 and an empty value.
  const std::vector<platform::HttpField> fields = {
      {"report", "a&b=c+d e\nf\r\ng"},
      {"api_key", "k\xc3\xa9y/\xe2\x82\xac?%"},  // "kéy/€?%"
      {"last_version", ""},
      {"platform", "Android"},
  };
  const HttpResponse r = Await(Http::PostForm({server.Url("/form"), fields}));
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "thanks");
  EXPECT_EQ(LastForm(server).contentType, "application/x-www-form-urlencoded");
  // A space becomes + and so a real + has to become %2B. Line endings are kept as they are: \n is
  // %0A and \r\n is %0D%0A. The field without a value still sends its name and "=".
  EXPECT_EQ(LastForm(server).body,
            "report=a%26b%3Dc%2Bd+e%0Af%0D%0Ag&api_key=k%C3%A9y%2F%E2%82%AC%3F%25&last_version=&platform=Android");
  // And a standard form decoder gets every value back byte for byte.
  const auto params = LastForm(server).params;
  // The count is compared first, so a field that was added or doubled is noticed. The lookups
  // below go by name and would miss it.
  ASSERT_EQ(params.size(), fields.size());
  for (const auto& f : fields) {
    auto it = std::find_if(params.begin(), params.end(), [&](auto& p) { return p.first == f.name; });
    ASSERT_NE(it, params.end()) << f.name;
    EXPECT_EQ(it->second, f.value) << f.name;
  }
}

// Every byte value, in names and values, against the rule spelled out byte by byte.
TEST(HttpForm, EncodingKeepsUnreservedBytesWritesSpacesAsPlusAndEscapesTheRest) {
  auto byRule = [](std::string_view text) {
    std::string out;
    // Unsigned, because isalnum is undefined for negative values and a negative char would print
    // more than two hex digits.
    for (unsigned char c : text) {
      // isalnum depends on the locale and may accept bytes from 0x80 up, so those are ruled out
      // and get escaped.
      if (std::isalnum(c) && c < 0x80) out += static_cast<char>(c);
      else if (c == '-' || c == '.' || c == '_' || c == '~') out += static_cast<char>(c);
      else if (c == ' ') out += '+';
      else {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        out += hex;
      }
    }
    return out;
  };
  std::string everyByte;
  for (int c = 0; c < 256; ++c) everyByte += static_cast<char>(c);
  // The empty name and value leave a lone "=" between the separators. The 5000 percent signs grow
  // to 15000 characters, a test of output much longer than its input.
  const std::vector<platform::HttpField> fields = {{everyByte, everyByte}, {"", ""}, {"k", std::string(5000, '%')}};
  EXPECT_EQ(Http::EncodeForm(fields),
            byRule(everyByte) + "=" + byRule(everyByte) + "&=&k=" + byRule(std::string(5000, '%')));
  EXPECT_EQ(Http::EncodeForm({}), "");
}

TEST(HttpForm, RefusedConnectionReportsTheTransportError) {
  RefusingPort refusing;
  const HttpResponse r = Await(Http::PostForm({"http://127.0.0.1:" + std::to_string(refusing.port()) + "/x", {}}));
  EXPECT_FALSE(r.ok());
  // No reply came, so received is false and status is 0. That sets a transport failure apart from
  // an error status sent by the server.
  EXPECT_FALSE(r.received);
  EXPECT_EQ(r.status, 0);
  // Leaves out the first letter so that "Connect" and "connect" both match.
  EXPECT_NE(r.error.find("onnect"), std::string::npos) << r.error;
}

TEST(HttpForm, DeadlineEndsARequestNobodyAnswers) {
  // This server takes the connection and never replies, so only the deadline can end the request.
  SilentServer silent;
  HttpRequest request{"http://127.0.0.1:" + std::to_string(silent.port()) + "/x", {{"a", "b"}}};
  request.timeout = 300ms;
  const auto started = std::chrono::steady_clock::now();
  const HttpResponse r = Await(Http::PostForm(request));
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.error.find("timed out"), std::string::npos) << r.error;
  // The lower bound, a little under the 300 ms timeout, shows that the request did wait. The upper
  // one leaves room for a slow machine and is still below Await's own limit.
  EXPECT_GE(took, 250ms);
  EXPECT_LT(took, 5s);
}

TEST(HttpForm, ReplyCapCutsOffLongerRepliesOnly) {
  LoopbackServer server(FormRoutes());
  struct Case { std::size_t size; bool ok; };
  // The cap is inclusive: 1024 bytes pass and 1025 fail. The last case goes far past the cap
  // instead of just over it.
  for (Case c : {Case{1024, true}, Case{1025, false}, Case{200000, false}}) {
    HttpRequest request{server.Url("/big"), {{"n", std::to_string(c.size)}}};
    request.maxReplyBytes = 1024;
    const HttpResponse r = Await(Http::PostForm(request));
    EXPECT_EQ(r.ok(), c.ok) << c.size << ": " << r.error;
    if (c.ok) EXPECT_EQ(r.body.size(), c.size);
    else EXPECT_EQ(r.error, "reply larger than 1024 bytes");
  }
}

TEST(HttpForm, ErrorStatusIsReceivedButNotOk) {
  LoopbackServer server(FormRoutes());
  const HttpResponse r = Await(Http::PostForm({server.Url("/fail"), {}}));
  // A reply did arrive, so received is true and the body is kept. ok() also needs a success
  // status, which 500 is not.
  EXPECT_TRUE(r.received);
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body, "broken");
  EXPECT_FALSE(r.ok());
  // rfind from position 0 tests for a prefix. The error starts with the status line, and what
  // follows the code is left open.
  EXPECT_EQ(r.error.rfind("HTTP/1.1 500", 0), 0u) << r.error;
}

TEST(HttpForm, UnusableAddressFailsAtOnceWithoutATrace) {
  TraceCapture trace;
  // In turn: nothing at all, a path without a host, a scheme that is not HTTP, and a scheme
  // without a host. The result is ready when PostForm returns, so no Await is needed.
  for (const char* url : {"", "/reporter/reportError", "ftp://127.0.0.1/x", "http://"}) {
    const auto result = Http::PostForm({url, {}});
    ASSERT_TRUE(result.IsReady()) << url;
    EXPECT_FALSE(result.Value().ok());
    EXPECT_NE(result.Value().error.find("not an absolute"), std::string::npos);
  }
  EXPECT_TRUE(trace.Events("http").empty());
}

TEST(HttpForm, TraceMasksTheApiKey) {
  LoopbackServer server(FormRoutes());
  TraceCapture trace;
  Await(Http::PostForm({server.Url("/form"), {{"api_key", "secret-123"}, {"platform", "Android"}}}));
  const auto events = trace.Events("http");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["method"], "POST");
  EXPECT_EQ(events[0]["url"], server.Url("/form"));
  EXPECT_EQ(events[0]["fields"].dump(), R"({"api_key":"***","platform":"Android"})");
  // The mask applies to the trace alone, and the server still receives the real key.
  EXPECT_EQ(LastForm(server).body, "api_key=secret-123&platform=Android");
}

TEST(HttpForm, RequestsFromManyThreadsAllComplete) {
  LoopbackServer server(FormRoutes());
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] {
      // Each thread asks for a different length, 10 to 13 bytes. The counter is atomic because all
      // four may add to it at once.
      if (Await(Http::PostForm({server.Url("/big"), {{"n", std::to_string(10 + i)}}})).ok()) ++ok;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), 4);
  // InFlight is read only after the client has been given up to two seconds to become idle.
  EXPECT_TRUE(Http::WaitIdle(2s));
  EXPECT_EQ(Http::InFlight(), 0);
}

TEST(HttpForm, ShutdownAbortsWhatIsInFlight) {
  SilentServer silent;
  const auto pending = Http::PostForm({"http://127.0.0.1:" + std::to_string(silent.port()) + "/x", {}});
  Http::Shutdown();
  // Shutdown finishes pending results before it returns, so the result is checked without waiting.
  ASSERT_TRUE(pending.IsReady());
  EXPECT_EQ(pending.Value().error, "request aborted at shutdown");
  // The worker comes back for the next request.
  LoopbackServer server(FormRoutes());
  EXPECT_TRUE(Await(Http::PostForm({server.Url("/form"), {}})).ok());
}

// A burst to a server that never answers: a few transfers run at once, the rest wait their
// turn in order, posts past the limit are turned away at once, and a shutdown ends them all.
TEST(HttpForm, BurstRunsAFewAtATimeAndTurnsAwayPostsPastTheLimit) {
  // These have to match the client's own limits. 517 posts are made: 512 are accepted, 16 of those
  // connect while the other 496 wait, and the last 5 are turned away.
  constexpr int kLimit = 512, kRunning = 16, kExtra = 5;
  SilentServer silent;
  const std::string url = "http://127.0.0.1:" + std::to_string(silent.port()) + "/x";
  std::vector<engine::AsyncResult<HttpResponse>> results;
  for (int i = 0; i < kLimit + kExtra; ++i) {
    HttpRequest request{url, {{"n", std::to_string(i)}}};
    // Long enough that no request times out during the test, which would free a place and let a
    // waiting one connect.
    request.timeout = 60s;
    results.push_back(Http::PostForm(request));
  }
  for (int i = kLimit; i < kLimit + kExtra; ++i) {
    ASSERT_TRUE(results[static_cast<std::size_t>(i)].IsReady()) << i;
    EXPECT_EQ(results[static_cast<std::size_t>(i)].Value().error, "not sent: too many posts already waiting to be sent");
  }
  // Counts the waiting posts as well as the connected ones, but not those that were turned away.
  EXPECT_EQ(Http::InFlight(), kLimit);
  // First waits until 16 have connected, then a little longer. The count is compared for equality
  // afterwards, so a seventeenth connection would fail the test.
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (silent.Accepted() < kRunning && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
  std::this_thread::sleep_for(200ms);  // time for any transfer beyond the first few to connect
  EXPECT_EQ(silent.Accepted(), kRunning);

  Http::Shutdown();
  // Posts that had connected and posts still in the queue end with the same error.
  for (int i = 0; i < kLimit; ++i) {
    ASSERT_TRUE(results[static_cast<std::size_t>(i)].IsReady()) << i;
    EXPECT_EQ(results[static_cast<std::size_t>(i)].Value().error, "request aborted at shutdown") << i;
  }
  EXPECT_EQ(Http::InFlight(), 0);
}

TEST(Url, ParsesAndNormalisesAbsoluteAddresses) {
  // Scheme and host become lower case, outer spaces and default ports (80, 443) go, and an empty
  // path becomes "/". Dot segments are resolved, so /a/./b/../c gives /a/c. A valid escape gets
  // capital digits (%7e to %7E), while %zz is no escape and has its percent sign encoded as %25.
  const std::pair<const char*, const char*> good[] = {
      {"http://127.0.0.1:8000/reporter/reportError", "http://127.0.0.1:8000/reporter/reportError"},
      {"  HTTP://Example.COM  ", "http://example.com/"},
      {"https://example.com:443/a/./b/../c?x=1 2#top", "https://example.com/a/c?x=1%202#top"},
      {"http://example.com:80", "http://example.com/"},
      {"http://example.com/%7e/%zz/\xc3\xa9", "http://example.com/%7E/%25zz/%C3%A9"},
      {"http://user:pw@[::1]:8080/p", "http://user:pw@[::1]:8080/p"},
      {"http://h:/", "http://h/"},
  };
  for (auto [in, out] : good) {
    const auto u = Url::TryParseAbsolute(in);
    ASSERT_TRUE(u) << in;
    EXPECT_EQ(u->ToString(), out) << in;
    // Asked twice in a row, and after another address, the remembered form is the same.
    EXPECT_EQ(Url::NormalisedAbsolute(in), out) << in;
    EXPECT_EQ(Url::NormalisedAbsolute(in), out) << in;
  }
  const auto u = Url::TryParseAbsolute("https://Dev.Example:8443/initialiser/initGame");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->host, "dev.example");
  // A port that is not the scheme's default is kept.
  EXPECT_EQ(u->port, 8443);
  EXPECT_EQ(u->path, "/initialiser/initGame");

  // Ports 0 and 65536 lie just outside the valid range, and "8o" ends in a letter. Raw non-ASCII
  // bytes are refused in a host, although in a path they are escaped.
  for (const char* bad : {"", "relative/path", "/abs/path", "mailto:a@b", "ftp://h/", "http:/h", "http://",
                          "http://:80/", "http://h:0/", "http://h:65536/", "http://h:8o/", "http://a b/",
                          "http://[::1/", "http://h\xc3\xa9/"}) {
    EXPECT_FALSE(Url::TryParseAbsolute(bad)) << bad;
    // Asked after addresses that were accepted, so a remembered result must not be given out for a
    // bad one.
    EXPECT_FALSE(Url::NormalisedAbsolute(bad)) << bad;
  }
}
