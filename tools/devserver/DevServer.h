// DevServer: the local stand-in for the toolkit's two web services (start-up configuration
// and error reports), kept apart from main() so tests can run it in-process.
#pragma once
#include <cstddef>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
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
};

// One report as the server keeps it (and writes it, one JSON object a line).
struct ReceivedReport {
  std::string received;  // UTC, ISO 8601
  Json report;           // the document the client posted, parsed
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
  // The reply body of the configuration route.
  const Json& ConfigurationReply() const { return configReply_; }

  static Json DefaultConfiguration();
  static std::string RenderPage(const std::vector<ReceivedReport>& oldestFirst);
  static std::string HtmlEscape(const std::string& text);

  // Kept in memory for the page; older ones stay in the file only.
  static constexpr std::size_t kMaxKeptReports = 500;
  static constexpr std::size_t kMaxBodyBytes = 4 * 1024 * 1024;

 private:
  void InstallRoutes();
  bool KeyAccepted(const httplib::Request& req, httplib::Response& res) const;
  void HandleInit(const httplib::Request& req, httplib::Response& res);
  void HandleReport(const httplib::Request& req, httplib::Response& res);
  void HandlePage(const httplib::Request& req, httplib::Response& res);
  void LoadReportsFile();
  void Keep(ReceivedReport r);
  std::string Describe(const httplib::Request& req, const httplib::Response& res) const;

  Options options_;
  std::function<void(const std::string&)> printLine_;
  std::unique_ptr<httplib::Server> server_;
  Json configReply_;
  int port_ = 0;

  mutable std::mutex mutex_;  // guards reports_ and the file
  std::deque<ReceivedReport> reports_;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> reportsOut_{nullptr, &std::fclose};
};

}  // namespace devserver
