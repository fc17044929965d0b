// TraceCapture: the event trace's lines, as written and parsed, from when it starts until
// Stop() or its end, from any thread. Only one sink is set at a time, so one capture runs
// at a time.
#pragma once
#include <mutex>
#include <string>
#include <string_view>
#include <vector>
#include <nlohmann/json.hpp>

namespace lunder_test {

class TraceCapture {
 public:
  TraceCapture();
  ~TraceCapture();
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  // Takes the sink away; what was captured stays readable.
  void Stop();

  std::vector<std::string> Lines() const;
  std::vector<nlohmann::ordered_json> Events() const;
  std::vector<nlohmann::ordered_json> Events(std::string_view ev) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::vector<nlohmann::ordered_json> events_;
  bool running_ = true;
};

}  // namespace lunder_test
