// Form posts on one libcurl worker thread driving a multi handle, so many requests share a
// thread and each still has its own deadline, reply cap and error text.
#include "platform/Http.h"

#include <curl/curl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/BriefLock.h"
#include "engine/Device.h"
#include "engine/StackTrace.h"
#include "engine/Trace.h"

namespace platform {

// ---------------------------------------------------------------------------------------
// Form encoding
// ---------------------------------------------------------------------------------------

namespace {

// Each byte's form, up to three characters and their count: itself (unreserved), '+' for
// the space, or %XX. Four bytes an entry, so that one is written with a single copy.
struct FormChar {
  char text[3];
  unsigned char length;
};
constexpr std::array<FormChar, 256> kFormChars = [] {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::array<FormChar, 256> table{};
  for (int c = 0; c < 256; ++c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~')
      table[c] = {{static_cast<char>(c), 0, 0}, 1};
    else if (c == ' ')
      table[c] = {{'+', 0, 0}, 1};
    else
      table[c] = {{'%', kHex[c >> 4], kHex[c & 0xF]}, 3};
  }
  return table;
}();

// Writes at p, which has room for three bytes per input byte and one more; returns the end.
char* Encode(char* p, std::string_view text) {
  for (unsigned char c : text) {
    const FormChar& f = kFormChars[c];
    std::memcpy(p, &f, sizeof f);  // the entry whole; what lies past its text is overwritten next
    p += f.length;
  }
  return p;
}

}  // namespace

std::string Http::EncodeForm(const std::vector<HttpField>& fields) {
  // Room for the worst case, written in one pass and cut to what was used: a report's
  // JSON is several kilobytes, and appending it byte by byte cost more than writing it.
  std::size_t room = 1;
  for (const HttpField& f : fields) room += 3 * (f.name.size() + f.value.size()) + 2;
  std::string out(room, '\0');
  char* const begin = out.data();
  char* p = begin;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) *p++ = '&';
    p = Encode(p, fields[i].name);
    *p++ = '=';
    p = Encode(p, fields[i].value);
  }
  out.resize(static_cast<std::size_t>(p - begin));
  return out;
}

// ---------------------------------------------------------------------------------------
// Worker
// ---------------------------------------------------------------------------------------

namespace detail {

struct HttpJob {
  HttpRequest request;
  std::string url;
  std::string body;
  engine::AsyncResult<HttpResponse> result;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string reply;
  std::string statusLine;
  bool oversize = false;
  std::size_t slot = 0;  // its place in the worker's list of running jobs
  char errorBuffer[CURL_ERROR_SIZE] = {};

  ~HttpJob() {
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
  }
};

}  // namespace detail

namespace {

using Job = detail::HttpJob;

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* job = static_cast<Job*>(user);
  const size_t n = size * count;
  if (job->reply.size() + n > job->request.maxReplyBytes) {
    job->oversize = true;
    return 0;  // makes curl abort the transfer
  }
  job->reply.append(data, n);
  return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* job = static_cast<Job*>(user);
  const size_t n = size * count;
  std::string_view line(data, n);
  // The last status line wins: a "100 Continue" or a proxy's line may come first.
  if (line.rfind("HTTP/", 0) == 0) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    job->statusLine = std::string(line);
  }
  return n;
}

std::string CapText(std::size_t cap) { return "reply larger than " + std::to_string(cap) + " bytes"; }

class Worker {
 public:
  static Worker& Get() {
    static Worker w;
    return w;
  }
  ~Worker() {
    Stop();
    if (wakeFd_ >= 0) close(wakeFd_);
  }

  // Queues the job; Wake() lets the worker see it at once, else it is taken at the worker's
  // next look at its queue (at most a second away). False, and the job is not taken, when
  // kMaxWaiting posts are already on their way.
  //
  // Threads that post meet only at the queue's brief lock; the lifecycle lock is taken to
  // start the worker, when the queue does not take posts (before the first, after a stop).
  bool Enqueue(std::unique_ptr<Job>& job) {
    {
      std::lock_guard queue(queueMutex_);
      if (accepting_) return PushLocked(job);
    }
    std::lock_guard life(lifecycle_);
    bool pushed;
    {
      std::lock_guard queue(queueMutex_);
      accepting_ = true;
      pushed = PushLocked(job);
    }
    if (!thread_.joinable()) {
      {
        std::lock_guard lock(mutex_);
        stopping_ = false;
      }
      thread_ = std::thread([this] { Run(); });
    }
    return pushed;
  }

  // Takes no lock: the worker also waits on an event counter of its own, which lives as
  // long as the worker does, so threads that queue posts never wait on each other here.
  void Wake() {
    if (!wakeDue_.exchange(false)) return;
    if (wakeFd_ >= 0) {
      const std::uint64_t one = 1;
      (void)!write(wakeFd_, &one, sizeof one);
      return;
    }
    std::lock_guard lock(mutex_);
    if (multi_) curl_multi_wakeup(multi_);
  }

  int InFlight() const { return inFlight_.load(); }

  bool WaitIdle(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, limit, [this] { return inFlight_.load() == 0; });
  }

  // Holds the lifecycle lock through the join so no request can start a second thread
  // while the old one is still winding down; the worker stops the queue taking posts
  // before its last look at it, so none is left behind in it.
  void Stop() {
    std::lock_guard life(lifecycle_);
    std::thread t;
    {
      std::lock_guard lock(mutex_);
      if (!thread_.joinable()) return;
      stopping_ = true;
      if (multi_) curl_multi_wakeup(multi_);
      t = std::move(thread_);
    }
    t.join();
  }

 private:
  Worker() : wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) { curl_global_init(CURL_GLOBAL_DEFAULT); }

  bool PushLocked(std::unique_ptr<Job>& job) {
    if (inFlight_.load() >= kMaxWaiting) return false;
    ++inFlight_;
    const bool wasEmpty = queue_.empty();
    queue_.push_back(std::move(job));
    // A queue that already holds jobs has a wake-up due, which the worker has yet to see.
    if (wasEmpty) wakeDue_.store(true);
    return true;
  }

  void Run() {
    CURLM* multi = curl_multi_init();
    {
      std::lock_guard lock(mutex_);
      multi_ = multi;
    }
    std::vector<std::unique_ptr<Job>> running;
    std::deque<std::unique_ptr<Job>> waiting;
    for (;;) {
      bool stopping;
      {
        std::lock_guard lock(mutex_);
        stopping = stopping_;
      }
      {
        std::lock_guard queue(queueMutex_);
        if (stopping) accepting_ = false;
        if (waiting.empty()) waiting.swap(queue_);
        else
          for (auto& job : queue_) waiting.push_back(std::move(job));
        queue_.clear();
      }
      int finished = 0;
      if (stopping) {
        for (auto& job : running) {
          curl_multi_remove_handle(multi, job->easy);
          Finish(std::move(job), CURLE_ABORTED_BY_CALLBACK, "request aborted at shutdown");
          ++finished;
        }
        for (auto& job : waiting) {
          Finish(std::move(job), CURLE_ABORTED_BY_CALLBACK, "request aborted at shutdown");
          ++finished;
        }
        running.clear();
        waiting.clear();
        Retire(finished);
        break;
      }
      // Posts start in the order they came, a few at a time: curl's work for each transfer
      // in a round grows with the number it runs, so a burst of reports run all at once
      // (to a server that refuses or stalls them) would cost the worker, and the cores the
      // game's threads need, more for every post than the posts themselves.
      while (running.size() < kMaxRunning && !waiting.empty()) {
        std::unique_ptr<Job> job = std::move(waiting.front());
        waiting.pop_front();
        if (Prepare(*job)) {
          curl_multi_add_handle(multi, job->easy);
          job->slot = running.size();
          running.push_back(std::move(job));
        } else {
          Finish(std::move(job), CURLE_FAILED_INIT);
          ++finished;
        }
      }
      int active = 0;
      curl_multi_perform(multi, &active);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Job* done = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &done);
        if (!done || done->slot >= running.size() || running[done->slot].get() != done) continue;
        const CURLcode code = msg->data.result;
        // Out of the running list by moving the last one into its place.
        std::unique_ptr<Job> job = std::move(running[done->slot]);
        if (job->slot + 1 != running.size()) {
          running[job->slot] = std::move(running.back());
          running[job->slot]->slot = job->slot;
        }
        running.pop_back();
        curl_multi_remove_handle(multi, job->easy);
        Finish(std::move(job), code);
        ++finished;
      }
      // One count and one wake-up of the idle waiters for all that finished this round.
      Retire(finished);
      curl_waitfd wake{wakeFd_, CURL_WAIT_POLLIN, 0};
      // Room freed for a waiting post: no waiting before it starts.
      const int waitMs = !waiting.empty() && running.size() < kMaxRunning ? 0 : running.empty() ? 1000 : 100;
      curl_multi_poll(multi, wakeFd_ >= 0 ? &wake : nullptr, wakeFd_ >= 0 ? 1 : 0, waitMs, nullptr);
      if (wake.revents & CURL_WAIT_POLLIN) {
        std::uint64_t count = 0;
        (void)!read(wakeFd_, &count, sizeof count);
      }
    }
    {
      std::lock_guard lock(mutex_);
      multi_ = nullptr;
    }
    curl_multi_cleanup(multi);
  }

  static bool Prepare(Job& job) {
    job.easy = curl_easy_init();
    if (!job.easy) return false;
    CURL* e = job.easy;
    job.headers = curl_slist_append(job.headers, "Content-Type: application/x-www-form-urlencoded");
    // Without this curl waits for a "100 Continue" on larger bodies, costing a second.
    job.headers = curl_slist_append(job.headers, "Expect:");
    const long timeoutMs = static_cast<long>(std::max<std::int64_t>(1, job.request.timeout.count()));
    std::string agent = engine::Application::productName();
    if (agent.empty()) agent = "lunder";
    agent += "/" + engine::Application::version();

    curl_easy_setopt(e, CURLOPT_URL, job.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(job.body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, job.body.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, job.headers);
    curl_easy_setopt(e, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // Posts are rare (start-up, error reports); an idle kept-alive connection only holds the
    // server's worker (and its shutdown) for nothing.
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    // Nor is there one to look for: without this curl searches every open connection to the
    // host for one to reuse, each time, which with many posts in flight (a burst of error
    // reports) grows with their number.
    curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(job.request.maxReplyBytes));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &job);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &job);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, job.errorBuffer);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &job);
    return true;
  }

  void Finish(std::unique_ptr<Job> job, CURLcode code, std::string overrideError = {}) {
    HttpResponse r;
    if (job->easy) curl_easy_getinfo(job->easy, CURLINFO_RESPONSE_CODE, &r.status);
    r.statusLine = job->statusLine;
    if (code == CURLE_OK) {
      r.received = true;
      r.body = std::move(job->reply);
      if (r.status >= 400) r.error = r.statusLine.empty() ? "HTTP " + std::to_string(r.status) : r.statusLine;
    } else {
      r.status = 0;
      if (!overrideError.empty()) r.error = std::move(overrideError);
      else if (job->oversize || code == CURLE_FILESIZE_EXCEEDED) r.error = CapText(job->request.maxReplyBytes);
      else if (job->errorBuffer[0]) r.error = job->errorBuffer;
      else r.error = curl_easy_strerror(code);
    }
    job->result.Set(std::move(r));
  }

  // Counts `n` finished jobs out of those in flight.
  void Retire(int n) {
    if (n == 0) return;
    {
      std::lock_guard lock(mutex_);
      inFlight_ -= n;
    }
    idle_.notify_all();
  }

  static constexpr std::size_t kMaxRunning = 16;
  // Posts made faster than they can be sent (a burst of error reports to a server that is
  // slow or gone) are turned away past this many, rather than held without limit.
  static constexpr int kMaxWaiting = 512;

  std::mutex lifecycle_;
  std::mutex mutex_;  // the worker's state: its curl handle, stopping, the idle wait
  std::condition_variable idle_;
  engine::BriefMutex queueMutex_;
  std::deque<std::unique_ptr<Job>> queue_;
  bool accepting_ = false;  // under queueMutex_: the worker runs and will look at the queue again
  std::thread thread_;
  CURLM* multi_ = nullptr;
  bool stopping_ = false;
  std::atomic<int> inFlight_{0};
  std::atomic<bool> wakeDue_{false};
  const int wakeFd_;  // an eventfd, or -1 when none could be made (curl's own wake-up then)
};

void TraceRequest(const HttpRequest& request) {
  if (!engine::Trace::Enabled()) return;
  nlohmann::ordered_json fields = nlohmann::ordered_json::object();
  for (const HttpField& f : request.fields) fields[f.name] = f.name == "api_key" ? "***" : f.value;
  engine::Trace::Emit("http", {{"method", "POST"}, {"url", request.url}, {"fields", fields}});
}

}  // namespace

PreparedPost::PreparedPost(std::unique_ptr<detail::HttpJob> job, engine::AsyncResult<HttpResponse> result)
    : job_(std::move(job)), result_(std::move(result)) {}
PreparedPost::PreparedPost(PreparedPost&&) noexcept = default;
PreparedPost& PreparedPost::operator=(PreparedPost&&) noexcept = default;
PreparedPost::~PreparedPost() = default;

PreparedPost Http::PrepareForm(HttpRequest request) {
  engine::AsyncResult<HttpResponse> result;
  const std::optional<std::string> url = Url::NormalisedAbsolute(request.url);
  if (!url) {
    HttpResponse r;
    r.error = "not an absolute http or https address: " + request.url;
    result.Set(std::move(r));
    return PreparedPost(nullptr, std::move(result));
  }
  auto job = std::make_unique<Job>();
  job->url = *url;
  job->body = EncodeForm(request.fields);
  job->request = std::move(request);
  job->result = result;
  return PreparedPost(std::move(job), std::move(result));
}

engine::AsyncResult<HttpResponse> Http::Start(PreparedPost post) {
  if (post.job_) {
    TraceRequest(post.job_->request);
    if (Worker::Get().Enqueue(post.job_)) {
      Worker::Get().Wake();
    } else {
      HttpResponse r;
      r.error = "not sent: too many posts already waiting to be sent";
      post.result_.Set(std::move(r));
    }
  }
  return std::move(post.result_);
}

engine::AsyncResult<HttpResponse> Http::PostForm(HttpRequest request) { return Start(PrepareForm(std::move(request))); }

void Http::PostFormAndForget(HttpRequest request) { (void)PostForm(std::move(request)); }

int Http::InFlight() { return Worker::Get().InFlight(); }
// A post may still be on its way in: an error report waits on the stack thread for its
// frames before it is started. Idle means those have been started too.
bool Http::WaitIdle(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  if (!engine::WaitForResolvedStacks(limit)) return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return Worker::Get().WaitIdle(std::max(left, std::chrono::milliseconds(0)));
}

void Http::Shutdown() {
  // Reports still being prepared get their start before the worker stops; not for long.
  (void)engine::WaitForResolvedStacks(std::chrono::seconds(2));
  Worker::Get().Stop();
}

}  // namespace platform
