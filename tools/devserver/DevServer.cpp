// DevServer: the local stand-in for the toolkit's configuration and error-report servers.
// Everything a client sends is outside input: it is parsed defensively and escaped on the page.
#include "DevServer.h"

#include <httplib.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>

namespace devserver {

namespace {

const char* const kInitPath = "/initialiser/initGame";
const char* const kReportPath = "/reporter/reportError";

std::string UtcNow() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t secs = system_clock::to_time_t(now);
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return buf;
}

void ReplyError(httplib::Response& res, int status, const std::string& message) {
  res.status = status;
  res.set_content(Json{{"code", status}, {"message", message}}.dump(), "application/json");
}

// Compares without an early exit so the time taken says nothing about the key.
bool SameKey(const std::string& a, const std::string& b) {
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  for (std::size_t i = 0; i < a.size(); ++i)
    diff |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
  return diff == 0;
}

// The form fields; the library decodes url-encoded bodies into params, but a client that
// leaves out the content type still gets its fields read.
std::optional<std::string> Field(const httplib::Request& req, const char* name) {
  if (req.has_param(name)) return req.get_param_value(name);
  httplib::Params parsed;
  httplib::detail::parse_query_text(req.body, parsed);
  auto it = parsed.find(name);
  if (it == parsed.end()) return std::nullopt;
  return it->second;
}

std::string Clip(std::string s, std::size_t n) {
  for (char& c : s)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  if (s.size() > n) s = s.substr(0, n) + "...";
  return s;
}

std::string TextAt(const Json& j, std::initializer_list<const char*> path) {
  const Json* cur = &j;
  for (const char* key : path) {
    if (!cur->is_object()) return "";
    auto it = cur->find(key);
    if (it == cur->end()) return "";
    cur = &*it;
  }
  if (cur->is_string()) return cur->get<std::string>();
  if (cur->is_null()) return "";
  return cur->dump();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw StartupError("cannot read " + path);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

DevServer::DevServer(Options options, std::function<void(const std::string&)> printLine)
    : options_(std::move(options)), printLine_(std::move(printLine)),
      server_(std::make_unique<httplib::Server>()) {
  if (!printLine_)
    printLine_ = [](const std::string& line) { std::cout << line << std::endl; };
}

DevServer::~DevServer() { Stop(); }

Json DevServer::DefaultConfiguration() {
  return Json{{"response",
               {{"version", "1.0.0"}, {"download_url", ""}, {"config_version", 1}, {"ad_time", 30}}}};
}

int DevServer::Bind() {
  configReply_ = DefaultConfiguration();
  if (options_.configFile) {
    Json file;
    try {
      file = Json::parse(ReadFile(*options_.configFile));
    } catch (const Json::exception& e) {
      throw StartupError(*options_.configFile + " is not JSON: " + e.what());
    }
    if (!file.is_object()) throw StartupError(*options_.configFile + " must hold a JSON object");
    // A file that already is a reply envelope is sent as it is (so odd replies can be
    // rehearsed); a bare configuration record is wrapped the way the server answers.
    configReply_ = file.contains("response") || file.contains("configurations")
                       ? file
                       : Json{{"response", file}};
  }
  if (options_.reportsFile) {
    LoadReportsFile();
    reportsOut_.reset(std::fopen(options_.reportsFile->c_str(), "a"));
    if (!reportsOut_) throw StartupError("cannot append to " + *options_.reportsFile);
  }

  InstallRoutes();
  if (options_.port == 0) {
    port_ = server_->bind_to_any_port(options_.bind);
    if (port_ <= 0) throw StartupError("cannot bind " + options_.bind);
  } else {
    if (!server_->bind_to_port(options_.bind, options_.port))
      throw StartupError("cannot bind " + options_.bind + ":" + std::to_string(options_.port));
    port_ = options_.port;
  }
  return port_;
}

bool DevServer::Run() { return server_->listen_after_bind(); }

void DevServer::Stop() {
  if (server_) server_->stop();
}

bool DevServer::IsRunning() const { return server_ && server_->is_running(); }

void DevServer::InstallRoutes() {
  server_->set_payload_max_length(kMaxBodyBytes);
  server_->set_read_timeout(5, 0);
  server_->Post(kInitPath, [this](const httplib::Request& q, httplib::Response& r) { HandleInit(q, r); });
  // The library turns away url-encoded bodies over 8 KB before a plain handler runs (a
  // limit compiled into the shared library), and a report with its stack trace is often
  // larger, so this route reads its own body; the payload limit above still bounds it.
  server_->Post(kReportPath, [this](const httplib::Request& q, httplib::Response& r,
                                    const httplib::ContentReader& read) {
    if (q.is_multipart_form_data()) return ReplyError(r, 400, "Missing form field \"report\"");
    std::string body;
    if (!read([&body](const char* data, std::size_t n) {
          body.append(data, n);
          return true;
        }))
      return ReplyError(r, r.status == 413 ? 413 : 400, r.status == 413 ? "Request too large" : "Bad request");
    // The request is the server's own object, not a constant one; with its body and form
    // filled in, the key check and the request log read it as on every other route.
    auto& req = const_cast<httplib::Request&>(q);
    req.body = std::move(body);
    httplib::detail::parse_query_text(req.body, req.params);
    HandleReport(req, r);
  });
  server_->Get("/", [this](const httplib::Request& q, httplib::Response& r) { HandlePage(q, r); });
  server_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    const char* message = res.status == 404   ? "Not found"
                          : res.status == 413 ? "Request too large"
                          : res.status == 405 ? "Method not allowed"
                                              : "Bad request";
    ReplyError(res, res.status, message);
  });
  server_->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    ReplyError(res, 500, "Internal error");
  });
  server_->set_logger([this](const httplib::Request& q, const httplib::Response& r) {
    printLine_(Describe(q, r));
  });
}

bool DevServer::KeyAccepted(const httplib::Request& req, httplib::Response& res) const {
  if (!options_.apiKey) return true;
  auto key = Field(req, "api_key");
  if (key && SameKey(*key, *options_.apiKey)) return true;
  ReplyError(res, 403, key ? "Invalid API key" : "Missing API key");
  return false;
}

void DevServer::HandleInit(const httplib::Request& req, httplib::Response& res) {
  if (!KeyAccepted(req, res)) return;
  res.set_content(configReply_.dump(), "application/json");
}

void DevServer::HandleReport(const httplib::Request& req, httplib::Response& res) {
  if (!KeyAccepted(req, res)) return;
  auto text = Field(req, "report");
  if (!text) return ReplyError(res, 400, "Missing form field \"report\"");
  Json report = Json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (report.is_discarded()) return ReplyError(res, 400, "The report is not JSON");
  if (!report.is_object() || !report.contains("OccurredOn") || !report.contains("Details"))
    return ReplyError(res, 400, "The report lacks OccurredOn or Details");

  ReceivedReport r{UtcNow(), std::move(report)};
  {
    std::lock_guard lock(mutex_);
    if (reportsOut_) {
      // The key is masked: a stored file must never hold it.
      Json line{{"received", r.received},
                {"api_key", Field(req, "api_key") ? Json("***") : Json(nullptr)},
                {"report", r.report}};
      std::string s = line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
      std::fwrite(s.data(), 1, s.size(), reportsOut_.get());
      std::fflush(reportsOut_.get());
    }
  }
  Keep(std::move(r));
  res.set_content(Json{{"code", 200}, {"message", "Report received"}}.dump(), "application/json");
}

void DevServer::Keep(ReceivedReport r) {
  std::lock_guard lock(mutex_);
  reports_.push_back(std::move(r));
  while (reports_.size() > kMaxKeptReports) reports_.pop_front();
}

void DevServer::LoadReportsFile() {
  std::ifstream in(*options_.reportsFile);
  if (!in) return;  // a new file
  std::string line;
  while (std::getline(in, line)) {
    Json j = Json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("report")) continue;
    Keep({TextAt(j, {"received"}), j["report"]});
  }
}

std::vector<ReceivedReport> DevServer::Reports() const {
  std::lock_guard lock(mutex_);
  return {reports_.begin(), reports_.end()};
}

void DevServer::HandlePage(const httplib::Request&, httplib::Response& res) {
  res.set_content(RenderPage(Reports()), "text/html; charset=utf-8");
}

std::string DevServer::HtmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string DevServer::RenderPage(const std::vector<ReceivedReport>& oldestFirst) {
  std::ostringstream h;
  h << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>lunder-devserver</title>"
       "<style>body{font-family:sans-serif;margin:1.5em}table{border-collapse:collapse}"
       "td,th{border:1px solid #ccc;padding:4px 8px;vertical-align:top;text-align:left}"
       "pre{white-space:pre-wrap;margin:0;font-size:85%}</style></head><body>\n"
    << "<h1>Error reports received</h1>\n<p>" << oldestFirst.size() << " report"
    << (oldestFirst.size() == 1 ? "" : "s") << ", newest first.</p>\n";
  if (oldestFirst.empty()) {
    h << "<p>None yet.</p>\n";
  } else {
    h << "<table><tr><th>Received</th><th>Occurred on</th><th>Message</th><th>Class</th>"
         "<th>Version</th><th>Machine</th><th>Report</th></tr>\n";
    for (auto it = oldestFirst.rbegin(); it != oldestFirst.rend(); ++it) {
      const Json& r = it->report;
      auto cell = [&h](const std::string& v) { h << "<td>" << HtmlEscape(v) << "</td>"; };
      h << "<tr>";
      cell(it->received);
      cell(TextAt(r, {"OccurredOn"}));
      cell(TextAt(r, {"Details", "Error", "Message"}));
      cell(TextAt(r, {"Details", "Error", "ClassName"}));
      cell(TextAt(r, {"Details", "Version"}));
      cell(TextAt(r, {"Details", "MachineName"}));
      h << "<td><details><summary>JSON</summary><pre>"
        << HtmlEscape(r.dump(2, ' ', false, Json::error_handler_t::replace))
        << "</pre></details></td></tr>\n";
    }
    h << "</table>\n";
  }
  h << "</body></html>\n";
  return h.str();
}

std::string DevServer::Describe(const httplib::Request& req, const httplib::Response& res) const {
  std::string line = UtcNow() + " " + req.method + " " + Clip(req.path, 120) + " " + std::to_string(res.status);
  if (res.status == 200 && req.path == kReportPath) {
    if (auto text = Field(req, "report")) {
      Json j = Json::parse(*text, nullptr, false);
      line += " \"" + Clip(TextAt(j, {"Details", "Error", "Message"}), 100) + "\"";
    }
  } else if (req.path == kInitPath) {
    line += " platform=" + Clip(Field(req, "platform").value_or("-"), 20) +
            " last_version=" + Clip(Field(req, "last_version").value_or("-"), 20);
  } else if (res.status >= 400 && !res.body.empty()) {
    line += " " + Clip(TextAt(Json::parse(res.body, nullptr, false), {"message"}), 100);
  }
  return line;
}

}  // namespace devserver
