// DevServer: the local stand-in for the toolkit's two web services (start-up configuration
// and error reports), kept apart from main() so tests can run it in-process.
#pragma once
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>
#include <nlohmann/json.hpp>

namespace httplib { class Server; struct Request; struct Response; }

namespace devserver {

using Json = nlohmann::ordered_json;

struct Options {
  std::string bind = "127.0.0.1";
  int port = 8000;                         // 0 picks a free port
  std::optional<std::string> configFile;   // configuration record or whole reply envelope
  std::optional<std::string> reportsFile;  // JSON lines, appended
  std::optional<std::string> apiKey;       // when set, requests must carry it
  // Reports kept in memory for the page, at most this many bytes of them (older ones stay
  // in the file only).
  std::size_t maxKeptBytes = std::size_t{64} << 20;
  // A request's header must have arrived whole this long after the connection was accepted.
  std::chrono::milliseconds headerTimeout{10000};
  // ... and the rest of it (the body) read, and the reply sent, this long after that.
  std::chrono::milliseconds requestTimeout{30000};
};

// One report as the server keeps it (and writes it, one JSON object a line).
struct ReceivedReport {
  std::string received;  // UTC, ISO 8601
  Json report;           // the document the client posted, parsed
};

// What the server keeps of a report: the document as compact text (never as a parsed tree,
// whose size can be many times the text's) and the few values the page shows.
struct KeptReport {
  std::string received;
  std::string text;
  std::string occurredOn, message, className, version, machineName;
  std::size_t Bytes() const;
};

// Bad options (unreadable or malformed files, a port that cannot be bound).
struct StartupError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class DevServer {
 public:
  // `printLine` gets one line per request (and the start-up line); default: standard output.
  explicit DevServer(Options options, std::function<void(const std::string&)> printLine = {});
  ~DevServer();
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  // Reads the files and binds; returns the bound port. Throws StartupError.
  int Bind();
  // Serves until Stop(); returns false when it could not serve.
  bool Run();
  // Stops a running server. Stop() has no effect before Run() has started serving, so
  // callers that run the server on a thread of their own wait for IsRunning() first.
  void Stop();
  bool IsRunning() const;
  int port() const { return port_; }

  // Reports received (or loaded from the reports file), oldest first.
  std::vector<ReceivedReport> Reports() const;
  // The bytes the kept reports take (Options::maxKeptBytes at most).
  std::size_t KeptBytes() const;
  // The reply body of the configuration route.
  const Json& ConfigurationReply() const { return configReply_; }

  static Json DefaultConfiguration();
  static std::string RenderPage(const std::vector<KeptReport>& oldestFirst);
  static std::string HtmlEscape(const std::string& text);
  // Text from a client as the operator's terminal may show it: every control character
  // (and every byte that is not UTF-8) escaped, cut at `maxBytes`.
  static std::string TerminalSafe(std::string_view text, std::size_t maxBytes);

  // Kept in memory for the page; older ones stay in the file only.
  static constexpr std::size_t kMaxKeptReports = 500;
  static constexpr std::size_t kMaxBodyBytes = 4 * 1024 * 1024;
  // Deeper documents are refused; real reports are a handful of levels deep.
  static constexpr std::size_t kMaxReportDepth = 64;

 private:
  void InstallRoutes();
  bool KeyAccepted(const httplib::Request& req, httplib::Response& res) const;
  void HandleInit(const httplib::Request& req, httplib::Response& res);
  void HandleReport(const httplib::Request& req, httplib::Response& res);
  void HandlePage(const httplib::Request& req, httplib::Response& res);
  void LoadReportsFile();
  void Keep(KeptReport r);
  bool Store(const KeptReport& r, bool keyGiven, std::string& why);
  std::string Describe(const httplib::Request& req, const httplib::Response& res) const;

  class GatedServer;

  Options options_;
  std::function<void(const std::string&)> printLine_;
  std::unique_ptr<GatedServer> server_;
  Json configReply_;
  int port_ = 0;

  mutable std::mutex mutex_;  // guards reports_, keptBytes_ and the file
  std::deque<KeptReport> reports_;
  std::size_t keptBytes_ = 0;
  int reportsOut_ = -1;
};

}  // namespace devserver
