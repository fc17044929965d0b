/*
 * Installs itself as the engine trace's sink and keeps each line twice, raw and parsed, under one
 * mutex. Readers get copies.
 */
#include "TraceCapture.h"

#include "engine/Trace.h"

namespace lunder_test {

TraceCapture::TraceCapture() {
  engine::Trace::SetSink([this](const std::string& line) {
    // Parsed before either push: a malformed line throws here and leaves both lists the same
    // length.
    auto event = nlohmann::ordered_json::parse(line);
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
    events_.push_back(std::move(event));
  });
}

TraceCapture::~TraceCapture() { Stop(); }

void TraceCapture::Stop() {
  if (!running_) return;
  engine::Trace::SetSink(nullptr);
  running_ = false;
}

std::vector<std::string> TraceCapture::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<nlohmann::ordered_json> TraceCapture::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<nlohmann::ordered_json> TraceCapture::Events(std::string_view ev) const {
  std::lock_guard lock(mutex_);
  std::vector<nlohmann::ordered_json> out;
  // An event without "ev" reads as "", so it matches just an empty filter.
  for (const auto& e : events_)
    if (e.value("ev", "") == ev) out.push_back(e);
  return out;
}

void TraceCapture::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
  events_.clear();
}

}  // namespace lunder_test
