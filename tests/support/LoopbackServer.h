// LoopbackServer: a cpp-httplib server on 127.0.0.1 with a free port, for tests that need
// to see exactly what the toolkit's web services send, or to answer them in odd ways.
#pragma once
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lunder_test {

class LoopbackServer {
 public:
  struct Received {
    std::string path;
    std::string body;  // raw, as it came over the wire
    httplib::Params fields;
  };
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  // Without a handler every POST gets 200 and "{}".
  explicit LoopbackServer(Handler handler = {}) : handler_(std::move(handler)) {
    server_.Post(".*", [this](const httplib::Request& q, httplib::Response& r) {
      {
        std::lock_guard lock(mutex_);
        Received rec{q.path, q.body, q.params};
        if (rec.fields.empty()) httplib::detail::parse_query_text(q.body, rec.fields);
        received_.push_back(std::move(rec));
      }
      cv_.notify_all();
      if (handler_) handler_(q, r);
      else r.set_content("{}", "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() only works once the server runs.
    for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ~LoopbackServer() {
    server_.stop();
    thread_.join();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  std::vector<Received> Requests() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  // True once at least n requests have arrived; gives up after `limit`.
  bool WaitForRequests(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, limit, [&] { return received_.size() >= n; });
  }

 private:
  Handler handler_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Received> received_;
};

}  // namespace lunder_test
