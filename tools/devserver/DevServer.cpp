// DevServer: the local stand-in for the toolkit's configuration and error-report servers.
// Everything a client sends is outside input: it is parsed defensively and escaped on the page.
#include "DevServer.h"

#include <httplib.h>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <iostream>
#include <sstream>
#include <thread>

#include "engine/InputFile.h"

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
  std::string text, why;
  if (!engine::ReadInputFile(path, text, why)) throw StartupError("cannot read " + path + ": " + why);
  return text;
}

// --- Reading a report without building its tree ---------------------------------------

// Walks a JSON document once (the library's event parser keeps no tree): writes the value
// found at `at` back as compact text and picks out the few texts the page shows. A document
// nested deeper than `maxDepth` is refused, so a hostile one costs its own size and no more.
class ReportScan final : public nlohmann::json_sax<Json> {
 public:
  ReportScan(std::vector<std::string> at, std::size_t maxDepth) : at_(std::move(at)), maxDepth_(maxDepth) {}

  bool tooDeep = false;
  bool found = false;          // a value was at `at`
  bool foundObject = false;    // ... and it was an object
  std::string text;            // that value, compact
  // Scalars by their path of keys from the root, joined by '/': only those asked for.
  std::vector<std::pair<std::string, std::string>> wanted;

  void Want(std::string path) { wanted.emplace_back(std::move(path), std::string()); }
  const std::string& Wanted(std::string_view path) const {
    static const std::string none;
    for (const auto& [p, v] : wanted)
      if (p == path) return v;
    return none;
  }
  // Keys seen directly inside the captured object.
  std::vector<std::string> topKeys;

  bool null() override { return Scalar("null", ""); }
  bool boolean(bool v) override { return Scalar(v ? "true" : "false", v ? "true" : "false"); }
  bool number_integer(number_integer_t v) override { return Number(std::to_string(v)); }
  bool number_unsigned(number_unsigned_t v) override { return Number(std::to_string(v)); }
  bool number_float(number_float_t, const string_t& raw) override { return Number(raw); }
  bool string(string_t& v) override { return Scalar(Json(v).dump(-1, ' ', false, Json::error_handler_t::replace), v); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return Open(false); }
  bool start_array(std::size_t) override { return Open(true); }
  bool end_object() override { return Close('}'); }
  bool end_array() override { return Close(']'); }
  bool key(string_t& k) override {
    Level& l = levels_.back();
    l.key = k;
    if (Capturing() && levels_.size() > *captureDepth_) {
      if (l.count++) text += ',';
      text += Json(k).dump(-1, ' ', false, Json::error_handler_t::replace);
      text += ':';
      if (levels_.size() == *captureDepth_ + 1 && topKeys.size() < 64) topKeys.push_back(k);
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  struct Level {
    bool array = false;
    std::size_t count = 0;
    std::string key;
  };

  bool Capturing() const { return captureDepth_ && !captureDone_; }

  // Where the value that starts now sits, as keys joined by '/' ("[]" inside arrays).
  std::string PathHere() const {
    std::string path;
    for (const Level& l : levels_) {
      if (!path.empty()) path += '/';
      path += l.array ? "[]" : l.key;
    }
    return path;
  }
  bool AtCapturePoint() const {
    if (levels_.size() != at_.size()) return false;
    for (std::size_t i = 0; i < at_.size(); ++i)
      if (levels_[i].array || levels_[i].key != at_[i]) return false;
    return true;
  }

  void BeginValue() {
    if (!captureDepth_ && AtCapturePoint()) {
      captureDepth_ = levels_.size();
      found = true;
    }
    if (Capturing() && levels_.size() > *captureDepth_) {
      Level& l = levels_.back();
      if (l.array && l.count++) text += ',';
    }
  }
  void EndValue() {
    if (Capturing() && levels_.size() == *captureDepth_) captureDone_ = true;
  }
  bool Scalar(const std::string& json, const std::string& plain) {
    BeginValue();
    if (Capturing()) text += json;
    if (!levels_.empty() && !levels_.back().array) {
      const std::string path = PathHere();
      for (auto& [p, v] : wanted)
        if (p == path) v = plain;
    }
    EndValue();
    return true;
  }
  bool Number(const std::string& t) { return Scalar(t, t); }
  bool Open(bool array) {
    if (levels_.size() >= maxDepth_) {
      tooDeep = true;
      return false;
    }
    BeginValue();
    if (Capturing()) {
      text += array ? '[' : '{';
      if (levels_.size() == *captureDepth_) foundObject = !array;
    }
    levels_.push_back({array, 0, {}});
    return true;
  }
  bool Close(char bracket) {
    levels_.pop_back();
    if (Capturing()) text += bracket;
    EndValue();
    return true;
  }

  std::vector<std::string> at_;
  std::size_t maxDepth_;
  std::vector<Level> levels_;
  std::optional<std::size_t> captureDepth_;
  bool captureDone_ = false;
};

// A report document as the server keeps it; false with the reason a client is told.
bool ReadReport(std::string_view json, std::vector<std::string> at, KeptReport& out, std::string& why,
                std::string* received = nullptr) {
  ReportScan scan(at, DevServer::kMaxReportDepth);
  const std::string prefix = at.empty() ? "" : [&] {
    std::string p;
    for (const auto& k : at) p += k + "/";
    return p;
  }();
  for (const char* path : {"OccurredOn", "Details/MachineName", "Details/Version", "Details/Error/Message",
                           "Details/Error/ClassName"})
    scan.Want(prefix + path);
  if (received) scan.Want("received");
  const bool parsed = Json::sax_parse(json, &scan);
  if (scan.tooDeep) {
    why = "The report is nested too deeply";
    return false;
  }
  if (!parsed || !scan.found) {
    why = "The report is not JSON";
    return false;
  }
  const auto has = [&](const char* k) { return std::find(scan.topKeys.begin(), scan.topKeys.end(), k) != scan.topKeys.end(); };
  if (!scan.foundObject || !has("OccurredOn") || !has("Details")) {
    why = "The report lacks OccurredOn or Details";
    return false;
  }
  out.text = std::move(scan.text);
  // The page's cells; the whole document is in `text`.
  const auto cell = [&](const char* path) { return scan.Wanted(prefix + path).substr(0, 1024); };
  out.occurredOn = cell("OccurredOn");
  out.machineName = cell("Details/MachineName");
  out.version = cell("Details/Version");
  out.message = cell("Details/Error/Message");
  out.className = cell("Details/Error/ClassName");
  if (received) *received = scan.Wanted("received");
  return true;
}

// --- Connections: headers gathered off the worker threads ------------------------------

// The library's stream over a connection: each read and write waits at most `timeoutMs`, and
// none goes on past `deadline`, so a client that trickles its body holds a worker no longer.
class ConnectionStream final : public httplib::Stream {
 public:
  ConnectionStream(int fd, int timeoutMs, std::chrono::steady_clock::time_point deadline)
      : fd_(fd), timeoutMs_(timeoutMs), deadline_(deadline) {}

  bool is_readable() const override { return Wait(POLLIN); }
  bool is_writable() const override { return Wait(POLLOUT); }
  ssize_t read(char* ptr, std::size_t size) override {
    if (pos_ == end_) {
      if (!Wait(POLLIN)) return -1;
      ssize_t n;
      do n = ::recv(fd_, buf_, sizeof buf_, 0);
      while (n < 0 && errno == EINTR);
      if (n <= 0) return n;
      pos_ = 0;
      end_ = static_cast<std::size_t>(n);
    }
    const std::size_t n = std::min(size, end_ - pos_);
    std::memcpy(ptr, buf_ + pos_, n);
    pos_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, std::size_t size) override {
    if (!Wait(POLLOUT)) return -1;
    ssize_t n;
    do n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n;
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(false, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { Address(true, ip, port); }
  int socket() const override { return fd_; }

 private:
  bool Wait(short events) const {
    pollfd p{fd_, events, 0};
    int r;
    do {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      r = ::poll(&p, 1, static_cast<int>(std::min<long long>(timeoutMs_, left.count())));
    } while (r < 0 && errno == EINTR);
    return r > 0;
  }
  void Address(bool local, std::string& ip, int& port) const {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    int r = local ? getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len)
                  : getpeername(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    char host[NI_MAXHOST] = "", serv[NI_MAXSERV] = "";
    if (r == 0 && getnameinfo(reinterpret_cast<sockaddr*>(&addr), len, host, sizeof host, serv, sizeof serv,
                              NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
      ip = host;
      port = std::atoi(serv);
    }
  }

  int fd_;
  int timeoutMs_;
  std::chrono::steady_clock::time_point deadline_;
  char buf_[4096];
  std::size_t pos_ = 0, end_ = 0;
};

// Holds each new connection, on one thread of its own, until its request's header has
// arrived whole, then hands it on. A client that sends its header slowly (or never) holds no
// worker, and is closed at the deadline.
class HeaderGate {
 public:
  static constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
  static constexpr std::size_t kMaxWaiting = 1024;

  HeaderGate(std::chrono::milliseconds limit, std::function<void(int)> ready)
      : limit_(limit), ready_(std::move(ready)) {
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
    thread_ = std::thread([this] { Loop(); });
  }
  ~HeaderGate() {
    Stop();
    if (thread_.joinable()) thread_.join();
    for (int fd : wake_)
      if (fd >= 0) ::close(fd);
  }

  void Add(int fd) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) {
        ::close(fd);
        return;
      }
      added_.push_back({fd, std::chrono::steady_clock::now() + limit_});
    }
    Wake();
  }
  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    Wake();
  }

 private:
  struct Waiting {
    int fd;
    std::chrono::steady_clock::time_point deadline;
  };

  void Wake() {
    char c = 1;
    if (wake_[1] >= 0 && ::write(wake_[1], &c, 1) < 0) { /* a wake-up is already pending */ }
  }
  static void Drop(int fd, const char* reply) {
    if (reply) (void)!::send(fd, reply, std::strlen(reply), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
  }

  void Loop() {
    std::vector<Waiting> waiting;
    std::vector<pollfd> fds;
    std::vector<char> peek(kMaxHeaderBytes);
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (stopping_) break;
        for (const Waiting& w : added_) {
          if (waiting.size() < kMaxWaiting) waiting.push_back(w);
          else Drop(w.fd, "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        }
        added_.clear();
      }
      const auto now = std::chrono::steady_clock::now();
      auto next = now + std::chrono::hours(1);
      for (std::size_t i = 0; i < waiting.size();) {
        if (waiting[i].deadline <= now) {
          Drop(waiting[i].fd, "HTTP/1.1 408 Request Timeout\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
          waiting[i] = waiting.back();
          waiting.pop_back();
          continue;
        }
        next = std::min(next, waiting[i].deadline);
        ++i;
      }
      fds.assign(1, pollfd{wake_[0], POLLIN, 0});
      for (const Waiting& w : waiting) fds.push_back({w.fd, static_cast<short>(POLLIN | POLLRDHUP), 0});
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
      if (::poll(fds.data(), fds.size(), static_cast<int>(std::min<long long>(ms, 60000))) < 0 && errno != EINTR) break;
      if (fds[0].revents) {
        char drain[64];
        while (::read(wake_[0], drain, sizeof drain) > 0) {}
      }
      // Newest last: walk backwards so removing one keeps the others' places.
      for (std::size_t i = waiting.size(); i-- > 0;) {
        const short ev = fds[i + 1].revents;
        if (!ev) continue;
        Waiting& w = waiting[i];
        const ssize_t n = ::recv(w.fd, peek.data(), peek.size(), MSG_PEEK | MSG_DONTWAIT);
        const std::string_view got(peek.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
        const bool whole = got.find("\r\n\r\n") != std::string_view::npos;
        if (whole) {
          int one = 1;
          setsockopt(w.fd, SOL_SOCKET, SO_RCVLOWAT, &one, sizeof one);
          ready_(w.fd);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
          continue;
        } else if (n <= 0 || (ev & (POLLRDHUP | POLLHUP | POLLERR))) {
          Drop(w.fd, nullptr);  // gone, or finished sending without a whole header
        } else if (got.size() >= kMaxHeaderBytes) {
          Drop(w.fd, "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        } else {
          // Wake again only once more has arrived.
          int more = static_cast<int>(got.size() + 1);
          setsockopt(w.fd, SOL_SOCKET, SO_RCVLOWAT, &more, sizeof more);
          continue;
        }
        waiting[i] = waiting.back();
        waiting.pop_back();
      }
    }
    std::lock_guard lock(mutex_);
    for (const Waiting& w : waiting) ::close(w.fd);
    for (const Waiting& w : added_) ::close(w.fd);
    added_.clear();
  }

  std::chrono::milliseconds limit_;
  std::function<void(int)> ready_;
  int wake_[2] = {-1, -1};
  std::mutex mutex_;
  bool stopping_ = false;
  std::vector<Waiting> added_;
  std::thread thread_;
};

// Runs each accepted connection's task where it is handed over: the task only passes the
// connection to the gate.
class HandOver final : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override {}
};

// Which the operator can act on: another server on the port, or something else.
std::string WhyNotBound(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) return "no such address";
  std::string why = "cannot listen there";
  int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
  if (fd >= 0) {
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, found->ai_addr, found->ai_addrlen) != 0)
      why = errno == EADDRINUSE ? "the port is already in use (another server is listening there; stop it or pick "
                                  "another --port)"
                                : std::strerror(errno);
    ::close(fd);
  }
  freeaddrinfo(found);
  return why;
}

}  // namespace

// The library's server, except that connections wait for their whole header at the gate and
// each serves one request: a slow or idle client then never holds one of the workers.
class DevServer::GatedServer final : public httplib::Server {
 public:
  GatedServer(std::chrono::milliseconds headerTimeout, std::chrono::milliseconds requestTimeout)
      : requestTimeout_(requestTimeout), workers_(kWorkers),
        gate_(std::make_unique<HeaderGate>(headerTimeout, [this](int fd) {
          const auto deadline = std::chrono::steady_clock::now() + requestTimeout_;
          workers_.enqueue([this, fd, deadline] { Serve(fd, deadline); });
        })) {
    new_task_queue = [] { return new HandOver; };
    // Without SO_REUSEPORT (the library's default sets it), a second server cannot bind a
    // port that one already listens on and quietly take half of its connections.
    set_socket_options([](int fd) {
      int yes = 1;
      setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
  }
  ~GatedServer() override {
    gate_.reset();  // no connection is handed on after this
    workers_.shutdown();
  }
  void StopGate() { gate_->Stop(); }

 private:
  static constexpr std::size_t kWorkers = 8;
  static constexpr int kIoTimeoutMs = 5000;

  bool process_and_close_socket(int fd) override {
    gate_->Add(fd);
    return true;
  }
  void Serve(int fd, std::chrono::steady_clock::time_point deadline) {
    ConnectionStream stream(fd, kIoTimeoutMs, deadline);
    bool closed = false;
    process_request(stream, /*close_connection=*/true, closed, nullptr);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }

  std::chrono::milliseconds requestTimeout_;
  httplib::ThreadPool workers_;
  std::unique_ptr<HeaderGate> gate_;
};

std::size_t KeptReport::Bytes() const {
  return sizeof(KeptReport) + received.size() + text.size() + occurredOn.size() + message.size() +
         className.size() + version.size() + machineName.size();
}

DevServer::DevServer(Options options, std::function<void(const std::string&)> printLine)
    : options_(std::move(options)), printLine_(std::move(printLine)),
      server_(std::make_unique<GatedServer>(options_.headerTimeout, options_.requestTimeout)) {
  if (!printLine_)
    printLine_ = [](const std::string& line) { std::cout << line << std::endl; };
}

DevServer::~DevServer() {
  Stop();
  server_.reset();  // its workers may still be answering; they use what follows
  if (reportsOut_ >= 0) ::close(reportsOut_);
}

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
    reportsOut_ = ::open(options_.reportsFile->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (reportsOut_ < 0) throw StartupError("cannot append to " + *options_.reportsFile + ": " + std::strerror(errno));
  }

  InstallRoutes();
  if (options_.port == 0) {
    port_ = server_->bind_to_any_port(options_.bind);
    if (port_ <= 0) throw StartupError("cannot bind " + options_.bind + ": " + WhyNotBound(options_.bind, 0));
  } else {
    if (!server_->bind_to_port(options_.bind, options_.port))
      throw StartupError("cannot bind " + options_.bind + ":" + std::to_string(options_.port) + ": " +
                         WhyNotBound(options_.bind, options_.port));
    port_ = options_.port;
  }
  return port_;
}

bool DevServer::Run() { return server_->listen_after_bind(); }

void DevServer::Stop() {
  if (!server_) return;
  server_->stop();
  server_->StopGate();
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
  KeptReport r;
  std::string why;
  if (!ReadReport(*text, {}, r, why)) return ReplyError(res, 400, why);
  r.received = UtcNow();
  // Only a report that is stored is received: a client told otherwise may send it again.
  if (!Store(r, Field(req, "api_key").has_value(), why))
    return ReplyError(res, 500, "The report was not stored: " + why);
  Keep(std::move(r));
  res.set_content(Json{{"code", 200}, {"message", "Report received"}}.dump(), "application/json");
}

bool DevServer::Store(const KeptReport& r, bool keyGiven, std::string& why) {
  std::lock_guard lock(mutex_);
  if (reportsOut_ < 0) return true;
  // The key is masked: a stored file must never hold it.
  const std::string line = "{\"received\":" + Json(r.received).dump() +
                           ",\"api_key\":" + (keyGiven ? "\"***\"" : "null") + ",\"report\":" + r.text + "}\n";
  const off_t before = ::lseek(reportsOut_, 0, SEEK_END);
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(reportsOut_, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = n < 0 ? std::strerror(errno) : "nothing written";
      // A half line would spoil the next one too: the file goes back to where it was.
      if (before >= 0 && done > 0 && ::ftruncate(reportsOut_, before) != 0) why += " (a part of it stays in the file)";
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void DevServer::Keep(KeptReport r) {
  std::lock_guard lock(mutex_);
  keptBytes_ += r.Bytes();
  reports_.push_back(std::move(r));
  while (!reports_.empty() && (reports_.size() > kMaxKeptReports || keptBytes_ > options_.maxKeptBytes)) {
    keptBytes_ -= reports_.front().Bytes();
    reports_.pop_front();
  }
}

void DevServer::LoadReportsFile() {
  const int fd = ::open(options_.reportsFile->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;  // a new file
  // Only the newest reports are kept, so only the end of the file is read; a device or a pipe
  // holds no earlier reports.
  struct stat st {};
  std::string tail;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const auto size = static_cast<std::size_t>(st.st_size);
    const std::size_t want = std::min(size, options_.maxKeptBytes + kMaxBodyBytes);
    tail.resize(want);
    std::size_t got = 0;
    while (got < want) {
      const ssize_t n = ::pread(fd, tail.data() + got, want - got, static_cast<off_t>(size - want + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    tail.resize(got);
    if (want < size) tail.erase(0, std::min(tail.size(), tail.find('\n') + 1));  // a cut first line
  }
  ::close(fd);
  std::size_t start = 0;
  while (start < tail.size()) {
    std::size_t end = tail.find('\n', start);
    if (end == std::string::npos) end = tail.size();
    KeptReport r;
    std::string why;
    if (ReadReport(std::string_view(tail).substr(start, end - start), {"report"}, r, why, &r.received)) Keep(std::move(r));
    start = end + 1;
  }
}

std::vector<ReceivedReport> DevServer::Reports() const {
  std::lock_guard lock(mutex_);
  std::vector<ReceivedReport> out;
  for (const KeptReport& r : reports_) out.push_back({r.received, Json::parse(r.text, nullptr, false)});
  return out;
}

std::size_t DevServer::KeptBytes() const {
  std::lock_guard lock(mutex_);
  return keptBytes_;
}

void DevServer::HandlePage(const httplib::Request&, httplib::Response& res) {
  std::vector<KeptReport> kept;
  {
    std::lock_guard lock(mutex_);
    kept.assign(reports_.begin(), reports_.end());
  }
  res.set_content(RenderPage(kept), "text/html; charset=utf-8");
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

std::string DevServer::RenderPage(const std::vector<KeptReport>& oldestFirst) {
  std::ostringstream h;
  h << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>lunder-devserver</title>"
       "<style>body{font-family:sans-serif;margin:1.5em}table{border-collapse:collapse}"
       "td,th{border:1px solid #ccc;padding:4px 8px;vertical-align:top;text-align:left}"
       "pre{white-space:pre-wrap;word-break:break-all;margin:0;font-size:85%}</style></head><body>\n"
    << "<h1>Error reports received</h1>\n<p>" << oldestFirst.size() << " report"
    << (oldestFirst.size() == 1 ? "" : "s") << ", newest first.</p>\n";
  if (oldestFirst.empty()) {
    h << "<p>None yet.</p>\n";
  } else {
    h << "<table><tr><th>Received</th><th>Occurred on</th><th>Message</th><th>Class</th>"
         "<th>Version</th><th>Machine</th><th>Report</th></tr>\n";
    for (auto it = oldestFirst.rbegin(); it != oldestFirst.rend(); ++it) {
      auto cell = [&h](const std::string& v) { h << "<td>" << HtmlEscape(v) << "</td>"; };
      h << "<tr>";
      cell(it->received);
      cell(it->occurredOn);
      cell(it->message);
      cell(it->className);
      cell(it->version);
      cell(it->machineName);
      // The document as it was kept, compact: indenting it would cost time and room that
      // grow with its depth.
      h << "<td><details><summary>JSON</summary><pre>" << HtmlEscape(it->text) << "</pre></details></td></tr>\n";
    }
    h << "</table>\n";
  }
  h << "</body></html>\n";
  return h.str();
}

std::string DevServer::TerminalSafe(std::string_view text, std::size_t maxBytes) {
  static const char* const kHex = "0123456789abcdef";
  std::string out;
  const auto escapeByte = [&](unsigned char c) {
    switch (c) {
      case '\n': out += "\\n"; return;
      case '\r': out += "\\r"; return;
      case '\t': out += "\\t"; return;
      default: out += "\\x"; out += kHex[c >> 4]; out += kHex[c & 15];
    }
  };
  std::size_t i = 0;
  while (i < text.size() && out.size() < maxBytes) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      escapeByte(c);
      ++i;
      continue;
    }
    if (c == '\\') {
      out += "\\\\";
      ++i;
      continue;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // A UTF-8 sequence is kept whole when it is well formed and not a C1 control (U+0080 to
    // U+009F, which terminals also obey); any other byte is escaped on its own.
    const std::size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
    bool ok = len > 0 && i + len <= text.size();
    for (std::size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (ok && len == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) ok = false;
    if (!ok) {
      escapeByte(c);
      ++i;
      continue;
    }
    out.append(text.substr(i, len));
    i += len;
  }
  if (i < text.size()) out += "...";
  return out;
}

std::string DevServer::Describe(const httplib::Request& req, const httplib::Response& res) const {
  std::string line = UtcNow() + " " + TerminalSafe(req.method, 16) + " " + TerminalSafe(req.path, 120) + " " +
                     std::to_string(res.status);
  if (res.status == 200 && req.path == kReportPath) {
    if (auto text = Field(req, "report")) {
      KeptReport r;
      std::string why;
      if (ReadReport(*text, {}, r, why)) line += " \"" + TerminalSafe(r.message, 100) + "\"";
    }
  } else if (req.path == kInitPath) {
    line += " platform=" + TerminalSafe(Field(req, "platform").value_or("-"), 20) +
            " last_version=" + TerminalSafe(Field(req, "last_version").value_or("-"), 20);
  } else if (res.status >= 400 && !res.body.empty()) {
    line += " " + TerminalSafe(TextAt(Json::parse(res.body, nullptr, false), {"message"}), 100);
  }
  return line;
}

}  // namespace devserver
