// The HTTP client the toolkit posts its forms with, and absolute-address parsing.
// Requests run on one libcurl worker thread; callers on any thread get an AsyncResult.
//
//   auto reply = platform::Http::PostForm({url, {{"api_key", key}, {"report", json}}});
//   platform::HttpResponse r = co_await reply;      // inside an engine::Routine
//   if (!r.ok()) Debug::LogError(r.error);
#pragma once
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Routine.h"

namespace platform {

struct HttpField {
  std::string name;
  std::string value;
};

struct HttpRequest {
  std::string url;
  std::vector<HttpField> fields;  // sent in this order
  // The whole exchange (connect, send, reply) must end by then.
  std::chrono::milliseconds timeout{15000};
  // A longer reply is cut off and reported as an error.
  std::size_t maxReplyBytes = 1u << 20;
};

struct HttpResponse {
  // Transport finished and a reply arrived (any status).
  bool received = false;
  long status = 0;          // HTTP status; 0 when nothing was received
  std::string statusLine;   // "HTTP/1.1 404 Not Found"
  std::string body;
  // Empty on success. Otherwise the transport's error text, or for a reply with an error
  // status its status line.
  std::string error;

  bool ok() const { return received && status >= 200 && status < 300 && error.empty(); }
};

namespace detail {
struct HttpJob;
}

// A form post made ready (address checked, body encoded) and not yet started, so that a
// caller can do the costly part, and learn whether the address is usable, before it decides
// to send.
class PreparedPost {
 public:
  PreparedPost(PreparedPost&&) noexcept;
  PreparedPost& operator=(PreparedPost&&) noexcept;
  ~PreparedPost();

 private:
  friend class Http;
  PreparedPost(std::unique_ptr<detail::HttpJob> job, engine::AsyncResult<HttpResponse> result);
  std::unique_ptr<detail::HttpJob> job_;  // null when the address is unusable
  engine::AsyncResult<HttpResponse> result_;
};

class Http {
 public:
  // application/x-www-form-urlencoded: UTF-8 bytes, unreserved characters kept, space as
  // '+', everything else %XX; fields joined with '&' in the given order.
  static std::string EncodeForm(const std::vector<HttpField>& fields);

  // Starts a POST of the fields as a form; any thread. Emits an "http" trace event with
  // any field named "api_key" shown as "***". Only http and https addresses are sent.
  static engine::AsyncResult<HttpResponse> PostForm(HttpRequest request);
  // The same when nobody waits for the outcome.
  static void PostFormAndForget(HttpRequest request);
  // PostForm in two steps: PrepareForm checks the address and encodes the form (an unusable
  // address gives a post whose result has already failed); Start emits the trace event and
  // hands the post to the worker. Nothing is traced or sent for a post never started.
  static PreparedPost PrepareForm(HttpRequest request);
  static engine::AsyncResult<HttpResponse> Start(PreparedPost post);

  // Requests started and not yet finished.
  static int InFlight();
  // Waits until nothing is in flight (nor an error report still waiting for its stack's
  // frames to be looked up before it starts) or the time is up; true when idle.
  static bool WaitIdle(std::chrono::milliseconds limit);
  // Aborts what is in flight (each completes with an error) and stops the worker; the
  // host calls it at quit. A later request starts the worker again.
  static void Shutdown();
};

// An absolute http or https address, split and normalised: scheme and host in lower case,
// the default port dropped, an empty path made "/", "." and ".." segments resolved, and
// characters that may not stand in an address (spaces, controls, non-ASCII) percent-encoded.
struct Url {
  std::string scheme;  // "http" or "https"
  std::string userInfo;
  std::string host;    // IPv6 literals keep their brackets
  int port = 0;        // the effective port (80 or 443 when not given)
  std::string path;    // begins with '/'
  std::string query;   // after '?', without it; empty when absent
  bool hasQuery = false;
  std::string fragment;
  bool hasFragment = false;

  bool IsDefaultPort() const { return (scheme == "http" && port == 80) || (scheme == "https" && port == 443); }
  // The normalised text form.
  std::string ToString() const;

  // nullopt for relative addresses, other schemes, a missing or malformed host, or a bad
  // port. A '%' that starts no valid escape is encoded as "%25".
  static std::optional<Url> TryParseAbsolute(std::string_view text);
  // ToString() of TryParseAbsolute(text). Posts go to one address over and over, so each
  // thread keeps the answer for the last text it asked about.
  static std::optional<std::string> NormalisedAbsolute(const std::string& text);
};

}  // namespace platform
