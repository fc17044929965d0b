// Tests of lunder-devserver: the configuration reply, report collection (file and page),
// the API-key check, hostile input on the page, and the program's command line.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DevServer.h"
#include "ostrel/json/ToolkitJson.h"
#include "ostrel/reporting/ReporterErrorResponse.h"

namespace {

namespace fs = std::filesystem;
using devserver::DevServer;
using devserver::Json;
using Ostrel::ToolkitLibrary::Runtime::Core::InitialiserServices::ReporterErrorResponse;

// Scratch directory that lives as long as the object. Tests declare it before the server that uses
// it, so the server is gone before the directory is deleted.
struct TempDir {
  TempDir() {
    // mkdtemp overwrites the six X characters in place, so the template has to be a writable array
    // and not a string literal.
    char tmpl[] = "/tmp/lunder-devserver-test-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path path;
};

// The stream is a temporary, destroyed at the end of the statement, so the text is flushed and the
// file closed before the caller starts a server that reads it.
void WriteFile(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
// A final newline adds no empty entry, while a last line without one still counts. A half-written
// report would therefore show up as an extra line.
std::vector<std::string> Lines(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Builds the JSON text of a report whose only varying part is Details.Error.Message, the field the
// tests look for in memory, on the page and in the printed line.
std::string Report(const std::string& message) {
  return Json{{"OccurredOn", "2026-01-02T03:04:05.5Z"},
              {"Details", {{"MachineName", "box"}, {"Version", "1.0"}, {"Error", {{"Message", message}}}}}}
      .dump();
}

// A DevServer running on its own thread, on a free port.
class Running {
 public:
  // The comma expression sets the port to 0 in the local copy of the options before handing it to
  // the server, so the system picks a free port whatever the caller asked for. The print callback
  // runs while requests are served on other threads, hence the lock.
  explicit Running(devserver::Options o) : server_((o.port = 0, o), [this](const std::string& l) {
    std::lock_guard lock(m_);
    printed_.push_back(l);
  }) {
    // Binding happens on the calling thread, so the port is known before any client is made and a
    // StartupError reaches the test instead of ending the server thread.
    port_ = server_.Bind();
    thread_ = std::thread([this] { server_.Run(); });
    // Waits at most about one second (500 rounds of 2 ms) for the server to report that it is
    // running, so that Stop is not called on a server that has yet to start.
    for (int i = 0; i < 500 && !server_.IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ~Running() {
    // Stop makes Run return, which lets join finish. Destroying a thread that is still joinable
    // would terminate the process.
    server_.Stop();
    thread_.join();
  }
  httplib::Client Client() const { return httplib::Client("127.0.0.1", port_); }
  DevServer& server() { return server_; }
  // The line of a request is printed just after its reply goes out: wait for it.
  std::vector<std::string> Printed(std::size_t atLeast = 0) {
    // Gives up after about five seconds (1000 rounds of 5 ms) and returns what there is, so a
    // missing line fails the caller's size check instead of hanging the test.
    for (int i = 0; i < 1000; ++i) {
      {
        // The lock is held only for the check and the copy. Keeping it during the sleep would
        // block the callback that adds the awaited line.
        std::lock_guard lock(m_);
        if (printed_.size() >= atLeast) return printed_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::lock_guard lock(m_);
    return printed_;
  }

 private:
  // The mutex and the lines are declared before the server because its callback uses them: members
  // are built in this order and destroyed in reverse.
  std::mutex m_;
  std::vector<std::string> printed_;
  DevServer server_;
  int port_ = 0;
  std::thread thread_;
};

TEST(DevServer, ConfigurationReplyComesFromTheFileOrTheDefault) {
  TempDir dir;
  struct Case { std::string file; Json reply; };
  // Three shapes of reply: no file gives the default, a bare record is wrapped under "response",
  // and an object that already has "configurations" is passed through unchanged.
  const Case cases[] = {
      {"", DevServer::DefaultConfiguration()},
      {R"({"version":"2.0","config_version":4,"ad_time":15})",
       Json::parse(R"({"response":{"version":"2.0","config_version":4,"ad_time":15}})")},
      {R"({"configurations":{"config_version":5}})", Json::parse(R"({"configurations":{"config_version":5}})")},
  };
  for (const Case& c : cases) {
    devserver::Options o;
    // An empty text stands for no configuration file at all, so configFile stays unset and the
    // default is used.
    if (!c.file.empty()) {
      o.configFile = (dir.path / "config.json").string();
      WriteFile(*o.configFile, c.file);
    }
    Running r(o);
    auto res = r.Client().Post("/initialiser/initGame", "api_key=x&platform=Google&last_version=0",
                               "application/x-www-form-urlencoded");
    // The result is empty when the exchange itself failed, so it must be checked before its status
    // or body is read.
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(Json::parse(res->body), c.reply);
  }
  // The default answers with a record the toolkit reads as having details.
  const Json d = DevServer::DefaultConfiguration();
  EXPECT_TRUE(d["response"]["version"].is_string());
  EXPECT_TRUE(d["response"]["config_version"].is_number_integer());
  EXPECT_TRUE(d["response"]["ad_time"].is_number_integer());
}

TEST(DevServer, BadFilesStopTheStart) {
  TempDir dir;
  devserver::Options o;
  o.port = 0;
  o.configFile = (dir.path / "config.json").string();
  // The first text does not parse; the second is valid JSON but an array, where an object is
  // required. Both must be refused by Bind, as construction alone does not throw.
  for (const char* text : {"{not json", "[1,2]"}) {
    WriteFile(*o.configFile, text);
    DevServer s(o, [](const std::string&) {});
    EXPECT_THROW(s.Bind(), devserver::StartupError) << text;
  }
  o.configFile = (dir.path / "missing.json").string();
  DevServer s(o, [](const std::string&) {});
  EXPECT_THROW(s.Bind(), devserver::StartupError);
}

TEST(DevServer, ReportsAreKeptAsJsonLinesWithTheKeyMasked) {
  TempDir dir;
  devserver::Options o;
  o.reportsFile = (dir.path / "reports.jsonl").string();
  o.apiKey = "right-key";
  // A report from an earlier session is already in the file.
  WriteFile(*o.reportsFile, Json{{"received", "earlier"}, {"api_key", "***"}, {"report", Json::parse(Report("old"))}}.dump() + "\n");
  {
    Running r(o);
    httplib::Params form{{"report", Report("new one")}, {"api_key", "right-key"}};
    auto res = r.Client().Post("/reporter/reportError", form);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // Index 0 is the report loaded from the file at start and index 1 the one just posted, so kept
    // reports run from oldest to newest.
    auto kept = r.server().Reports();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1].report["Details"]["Error"]["Message"], "new one");
    // Waiting for one line here is what makes it valid to index the result of the next call, which
    // does not wait.
    ASSERT_EQ(r.Printed(1).size(), 1u);
    EXPECT_NE(r.Printed()[0].find("POST /reporter/reportError 200"), std::string::npos) << r.Printed()[0];
  }
  // Read after the inner block has destroyed the server, so nothing is still writing to the file.
  auto lines = Lines(*o.reportsFile);
  ASSERT_EQ(lines.size(), 2u);
  Json last = Json::parse(lines[1]);
  EXPECT_EQ(last["api_key"], "***");
  EXPECT_EQ(last["report"], Json::parse(Report("new one")));
  std::ifstream in(*o.reportsFile);
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_EQ(all.str().find("right-key"), std::string::npos);
}

TEST(DevServer, RefusesWrongKeysAndMalformedReportsWithJsonErrors) {
  devserver::Options o;
  o.apiKey = "right-key";
  Running r(o);
  struct Case { const char* path; httplib::Params form; int status; };
  // A missing key is refused like a wrong one. With the right key, a missing report, text that is
  // not JSON and JSON that is not an object each give 400, and an unknown path gives 404.
  const Case cases[] = {
      {"/reporter/reportError", {{"report", Report("x")}, {"api_key", "wrong"}}, 403},
      {"/reporter/reportError", {{"report", Report("x")}}, 403},
      {"/initialiser/initGame", {{"api_key", "wrong"}, {"platform", "Google"}, {"last_version", "0"}}, 403},
      {"/reporter/reportError", {{"api_key", "right-key"}}, 400},
      {"/reporter/reportError", {{"report", "not json"}, {"api_key", "right-key"}}, 400},
      {"/reporter/reportError", {{"report", "[1]"}, {"api_key", "right-key"}}, 400},
      {"/nowhere", {{"api_key", "right-key"}}, 404},
  };
  for (const Case& c : cases) {
    auto res = r.Client().Post(c.path, c.form);
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, c.status) << c.path;
    // The reply is read with the toolkit's own type, so the test checks that a client can decode
    // the error and that its code matches the HTTP status.
    auto body = Ostrel::ToolkitLibrary::ToolkitJson::FromJson<ReporterErrorResponse>(res->body);
    EXPECT_EQ(body.code, c.status);
    EXPECT_TRUE(body.message && !body.message->empty());
  }
  EXPECT_TRUE(r.server().Reports().empty());
  // Refused requests are printed too, one line each, so seven cases must give seven lines, none of
  // them showing the key.
  auto printed = r.Printed(std::size(cases));
  EXPECT_EQ(printed.size(), std::size(cases));
  for (const auto& line : printed) EXPECT_EQ(line.find("right-key"), std::string::npos) << line;
}

TEST(DevServer, PageListsReportsNewestFirstWithEveryValueEscaped) {
  Running r(devserver::Options{});
  auto client = r.Client();
  client.Post("/reporter/reportError", httplib::Params{{"report", Report("first")}});
  client.Post("/reporter/reportError", httplib::Params{{"report", Report("<script>alert('x')</script> & more")}});
  auto res = client.Get("/");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_NE(res->get_header_value("Content-Type").find("text/html"), std::string::npos);
  const std::string& page = res->body;
  // This holds for the whole page, so the page's own markup may not contain a plain script tag
  // either.
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  std::size_t escaped = page.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; more");
  std::size_t first = page.find("<td>first</td>");
  ASSERT_NE(escaped, std::string::npos);
  ASSERT_NE(first, std::string::npos);
  // The script report was posted second, so its smaller offset in the page shows that it is listed
  // above the first.
  EXPECT_LT(escaped, first) << "newest first";
}

TEST(DevServer, AnswersAReportItCouldNotStoreWith500AndLeavesNoHalfLine) {
  TempDir dir;
  devserver::Options o;
  o.reportsFile = (dir.path / "reports.jsonl").string();
  Running r(o);
  // A file-size limit reached after a few reports: writes past it fail instead of ending
  // the process.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // Only the soft limit is lowered, so it can be raised again without privileges. The twelve
  // messages alone come to 2498 characters (ten of 208, two of 209), so they cannot all fit in
  // 2000 bytes. The limit covers the whole process, and so the server's threads.
  small.rlim_cur = 2000;
  setrlimit(RLIMIT_FSIZE, &small);
  std::vector<int> statuses;
  for (int i = 0; i < 12; ++i) {
    auto res = r.Client().Post("/reporter/reportError",
                               httplib::Params{{"report", Report("report " + std::to_string(i) + std::string(200, '.'))}});
    // A request without a reply is recorded as -1, which counts as neither 200 nor 500 and so
    // breaks the sum checked below.
    statuses.push_back(res ? res->status : -1);
  }
  // The limit goes back before the handler does, so no write can meet the low limit with the
  // default action in force.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  const auto lines = Lines(*o.reportsFile);
  const auto stored = static_cast<std::size_t>(std::count(statuses.begin(), statuses.end(), 200));
  EXPECT_GT(stored, 0u);
  EXPECT_EQ(stored + static_cast<std::size_t>(std::count(statuses.begin(), statuses.end(), 500)), statuses.size());
  EXPECT_EQ(lines.size(), stored) << "every report answered 200 is in the file, and no other";
  // With exceptions turned off, a broken line parses to a discarded value, which is not an object,
  // so the check fails with the line shown.
  for (const auto& line : lines) EXPECT_TRUE(Json::parse(line, nullptr, false).is_object()) << line;
  EXPECT_EQ(r.server().Reports().size(), stored);
}

TEST(DevServer, RefusesAPortAnotherServerListensOn) {
  Running first(devserver::Options{});
  devserver::Options o;
  // Running asked for port 0, so the port actually bound has to be taken from the server.
  o.port = first.server().port();
  DevServer second(o, [](const std::string&) {});
  try {
    second.Bind();
    ADD_FAILURE() << "bound a busy port";
  } catch (const devserver::StartupError& e) {
    EXPECT_NE(std::string(e.what()).find("already in use"), std::string::npos) << e.what();
  }
}

TEST(DevServer, PrintsClientTextWithEveryControlCharacterEscaped) {
  Running r(devserver::Options{});
  // The message holds terminal sequences: one that sets a window title, one that clears the
  // screen, and U+009B, a control character that is valid UTF-8 (c2 9b) and so is not caught by
  // looking for bad bytes.
  r.Client().Post("/reporter/reportError", httplib::Params{{"report", Report("\x1b]0;owned\x07\x1b[2Jred\xc2\x9b")}});
  auto printed = r.Printed(1);
  ASSERT_EQ(printed.size(), 1u);
  // Bytes are read as unsigned, otherwise those of 0x80 and above could be negative and fail the
  // comparison with 0x20.
  for (unsigned char c : printed[0]) EXPECT_TRUE(c >= 0x20 && c != 0x7f) << int(c);
  EXPECT_NE(printed[0].find("\\x1b]0;owned\\x07\\x1b[2Jred\\xc2\\x9b"), std::string::npos) << printed[0];

  struct Case { std::string in, out; };
  const Case cases[] = {
      {"plain words", "plain words"},
      {"tab\tnew\nline\r", "tab\\tnew\\nline\\r"},
      {"back\\slash", "back\\\\slash"},
      {"\x7f\x01", "\\x7f\\x01"},
      {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},  // UTF-8 stays
      {"\xff\xc3", "\\xff\\xc3"},                                // not UTF-8
      {std::string(50, 'a'), std::string(10, 'a') + "..."},
  };
  // The limit is 100 for the short texts, so they are only escaped. For the text of 50 letters it
  // is 10, which leaves ten letters followed by "...".
  for (const Case& c : cases) EXPECT_EQ(DevServer::TerminalSafe(c.in, 10 + (c.in.size() < 50 ? 90 : 0)), c.out) << c.in;
}

TEST(DevServer, KeepsReportsInMemoryUpToABoundInBytes) {
  devserver::Options o;
  o.maxKeptBytes = 256 * 1024;
  Running r(o);
  auto client = r.Client();
  // Twenty messages of 50 KiB come to about 1000 KiB against a bound of 256 KiB, so at most five
  // can be kept and older ones must go.
  for (int i = 0; i < 20; ++i) {
    auto res = client.Post("/reporter/reportError",
                           httplib::Params{{"report", Report(std::to_string(i) + std::string(50 * 1024, 'x'))}});
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
  }
  EXPECT_LE(r.server().KeptBytes(), o.maxKeptBytes);
  auto kept = r.server().Reports();
  // The lower bound shows that making room does not simply empty the list; the check on "19" shows
  // that the newest report survives.
  ASSERT_GE(kept.size(), 3u);
  EXPECT_LT(kept.size(), 20u);
  EXPECT_EQ(kept.back().report["Details"]["Error"]["Message"].get<std::string>().substr(0, 2), "19");

  // A document whose tree would be many times its text is refused, not expanded.
  std::string deep = R"({"OccurredOn":"x","Details":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  auto res = client.Post("/reporter/reportError", httplib::Params{{"report", deep}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
  EXPECT_LE(r.server().KeptBytes(), o.maxKeptBytes);
  EXPECT_EQ(client.Get("/")->status, 200);
}

// `count` raw loopback connections to `port`, each of which has sent `text`.
std::vector<int> ConnectAndSend(int port, int count, std::string_view text) {
  // The caller owns the returned descriptors and closes them. The first failure ends the loop, so
  // callers compare the size with the count they asked for.
  std::vector<int> fds;
  for (int i = 0; i < count; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        send(fd, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) {
      close(fd);
      break;
    }
    fds.push_back(fd);
  }
  return fds;
}

TEST(DevServer, SlowHeadersNeitherStarveThePageNorStayOpen) {
  devserver::Options o;
  o.headerTimeout = std::chrono::milliseconds(800);
  Running r(o);
  // The text lacks the blank line that ends HTTP headers, so the server is left waiting for the
  // rest on each of the 64 connections.
  const std::vector<int> slow = ConnectAndSend(r.server().port(), 64, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  ASSERT_EQ(slow.size(), 64u);
  auto client = r.Client();
  // Turns a starved page request into a failed result after two seconds.
  client.set_read_timeout(2, 0);
  auto page = client.Get("/");
  ASSERT_TRUE(page) << "the page waited behind 64 slow headers";
  EXPECT_EQ(page->status, 200);
  // Past the deadline each slow connection is told so and closed.
  for (int fd : slow) {
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    char buf[256];
    std::string got;
    // A blocking read that ends only when the server closes the connection or an error occurs, so
    // getting past it shows the connection did not stay open.
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // reply begins with the 408 status line.
    EXPECT_EQ(got.rfind("HTTP/1.1 408", 0), 0u) << got;
    close(fd);
  }
}

TEST(DevServer, BodiesTrickledInHoldAWorkerNoLongerThanTheRequestLimit) {
  devserver::Options o;
  o.requestTimeout = std::chrono::milliseconds(1000);
  Running r(o);
  // Each connection announces 100000 bytes but sends 7 at first and at most 40 more later, so no
  // body is ever complete.
  const std::vector<int> slow =
      ConnectAndSend(r.server().port(), 16,
                     "POST /reporter/reportError HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                     "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 100000\r\n\r\nreport=");
  ASSERT_EQ(slow.size(), 16u);
  std::optional<int> pageStatus;
  // The page is requested on its own thread while this one keeps feeding the bodies. The 200 ms
  // pause lets the slow requests get in first.
  std::thread page([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto client = r.Client();
    // The page has to arrive within about 3.2 s of the start, before the 4 s of trickling are
    // over, so only the one-second request limit can free a worker for it if all are held.
    client.set_read_timeout(3, 0);
    if (auto res = client.Get("/")) pageStatus = res->status;
  });
  // One byte a connection every 100 ms for 4 s: each stays busy for as long as that.
  for (int tick = 0; tick < 40; ++tick) {
    // The server may have closed a connection by now: MSG_NOSIGNAL keeps that from killing the
    // test with SIGPIPE, and MSG_DONTWAIT keeps a full buffer from stalling the other connections.
    // Failed sends are expected and ignored.
    for (int fd : slow) send(fd, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The join must come before pageStatus is read, as the other thread writes it without a lock.
  // Without a reply it stays empty and differs from 200.
  page.join();
  for (int fd : slow) close(fd);
  EXPECT_EQ(pageStatus, 200) << "the page waited behind trickling bodies";
}

// --- The program ----------------------------------------------------------------------

struct Child {
  pid_t pid = -1;
  int out = -1;  // its standard output
  std::string buffered;

  // Reads one line of its output, waiting at most `limit`.
  std::optional<std::string> ReadLine(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    // A fixed end time, so output that arrives in several pieces shares one limit instead of
    // restarting it.
    auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      // Text left from earlier reads is used first, since one read may bring several lines:
      // "a\nb\n" returns "a" now and leaves "b\n" for the next call.
      if (auto nl = buffered.find('\n'); nl != std::string::npos) {
        std::string line = buffered.substr(0, nl);
        buffered.erase(0, nl + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{out, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
      char buf[4096];
      ssize_t n = read(out, buf, sizeof buf);
      // Zero means the output was closed, as when the program has exited. An unfinished last line
      // stays in the buffer and is not returned.
      if (n <= 0) return std::nullopt;
      buffered.append(buf, static_cast<std::size_t>(n));
    }
  }
  // Blocks until the program ends, reaps it and closes the pipe, so it is called once and after
  // the last ReadLine. Death by a signal gives -1, which no exit code can equal.
  int Wait() {
    int status = 0;
    waitpid(pid, &status, 0);
    close(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// Runs the server program with its standard output on a pipe. The arguments are taken by value
// because execv wants pointers to mutable characters.
Child Start(std::vector<std::string> args) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  Child c;
  c.pid = fork();
  if (c.pid == 0) {
    // Once the pipe is standard output, both original descriptors are closed so that the program
    // does not inherit them.
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv;
    static std::string exe = LUNDER_DEVSERVER_EXE;
    argv.push_back(exe.data());
    for (auto& a : args) argv.push_back(a.data());
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the test process's exit handlers and buffered
    // output, which the fork duplicated; 127 stays distinct from the 0 and 2 the tests expect.
    _exit(127);
  }
  // While the parent held its write end open, reading would never reach end of file, even after
  // the program had gone.
  close(fds[1]);
  c.out = fds[0];
  return c;
}

TEST(DevServerProgram, ServesOnTheGivenPortAndStopsOnSigterm) {
  TempDir dir;
  fs::path reports = dir.path / "r.jsonl";
  Child c = Start({"--port", "0", "--bind", "127.0.0.1", "--reports", reports.string(), "--api-key", "k"});
  auto first = c.ReadLine();
  ASSERT_TRUE(first);
  auto at = first->find("127.0.0.1:");
  ASSERT_NE(at, std::string::npos) << *first;
  // The text searched for is 10 characters long, so the port starts at that offset, and stoi stops
  // at the first character that is not a digit.
  int port = std::stoi(first->substr(at + 10));
  EXPECT_GT(port, 0);

  httplib::Client client("127.0.0.1", port);
  auto ok = client.Post("/reporter/reportError", httplib::Params{{"report", Report("from a test")}, {"api_key", "k"}});
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  auto refused = client.Post("/initialiser/initGame", httplib::Params{{"api_key", "nope"}});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);

  // The two variables are initialised from left to right, so l1 gets the line of the first request
  // and l2 that of the second.
  auto l1 = c.ReadLine(), l2 = c.ReadLine();
  ASSERT_TRUE(l1 && l2);
  EXPECT_NE(l1->find("POST /reporter/reportError 200 \"from a test\""), std::string::npos) << *l1;
  EXPECT_NE(l2->find("POST /initialiser/initGame 403"), std::string::npos) << *l2;

  kill(c.pid, SIGTERM);
  // Zero shows that the program handled SIGTERM and returned normally; being killed by it would
  // give -1.
  EXPECT_EQ(c.Wait(), 0);
  // Only the accepted report is in the file; the refused request left nothing there.
  EXPECT_EQ(Lines(reports).size(), 1u);
}

TEST(DevServerProgram, BadArgumentsExitWithTwo) {
  // A port above 65535, a configuration file that does not exist and an unknown option. None of
  // them may leave the program serving, or Wait would not return.
  for (std::vector<std::string> args : {std::vector<std::string>{"--port", "70000"},
                                        std::vector<std::string>{"--config", "/nonexistent/config.json"},
                                        std::vector<std::string>{"--what"}}) {
    Child c = Start(args);
    EXPECT_NE(c.Wait(), 0) << args[0];
  }
  TempDir dir;
  WriteFile(dir.path / "bad.json", "{oops");
  // The options themselves are valid here, so the exit code 2 comes from the file's content, which
  // is not JSON.
  Child c = Start({"--port", "0", "--config", (dir.path / "bad.json").string()});
  EXPECT_EQ(c.Wait(), 2);
}

}  // namespace
