// The event trace of a run: one JSON object a line, {"f":FRAME,"t":UNSCALED_S,"gt":GAME_S,"ev":KIND,...}.
// Any thread may emit; lines are written whole. Off (and nearly free) when no sink is set.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <nlohmann/json.hpp>

namespace engine {

struct Trace {
  static bool Enabled();
  // fields are appended after f, t, gt and ev, in their own order.
  static void Emit(std::string_view ev, const nlohmann::ordered_json& fields = nlohmann::ordered_json::object());
  static void SetSink(std::function<void(const std::string& line)> sink);  // empty = off
  // A float widened through its shortest text, so 1.018f is written as 1.018 and not as
  // 1.0180000066757202.
  static double Number(float v);
};

}  // namespace engine
