// The scenario matcher: a greedy subsequence search, which is exact for "in order" since
// taking the earliest match never rules out a later one. Absent lines are checked over the
// stretch between those earliest matches.
#include "TraceMatch.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace apptest {

using nlohmann::json;

// Turns a run's output and a scenario's text into JSON objects and looks for the expected ones in
// the trace. ReadTrace drops what it cannot parse, while ReadExpected throws, because a mistake in
// a scenario must not pass unnoticed. MatchInOrder walks both lists with FieldsMatch as its test
// and returns an empty string on success or an explanation on failure.
std::vector<json> ReadTrace(const std::string& output) {
  std::vector<json> lines;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != '{') continue;
    json j = json::parse(line, nullptr, false);
    if (j.is_object()) lines.push_back(std::move(j));
  }
  return lines;
}

std::vector<ExpectedLine> ReadExpected(const std::string& text) {
  std::vector<ExpectedLine> out;
  std::istringstream in(text);
  std::string line;
  int no = 0;
  while (std::getline(in, line)) {
    // Counted before anything is skipped, so that messages give the line's real place in the file.
    ++no;
    auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    const bool absent = line[first] == '!';
    json j = json::parse(absent ? line.substr(first + 1) : line, nullptr, false);
    // With exceptions turned off, a parse failure yields a discarded value, which is not an object
    // and so ends up here too.
    if (!j.is_object()) throw std::runtime_error("expected-file line " + std::to_string(no) + " is not a JSON object");
    out.push_back({no, std::move(j), absent});
  }
  return out;
}

namespace {

bool ValuesMatch(const std::string& key, const json& e, const json& a) {
  if (e.is_number() && a.is_number()) {
    const double x = e.get<double>(), y = a.get<double>();
    // The tiny addition keeps a difference of exactly one frame from failing through rounding.
    if (key == "t" || key == "gt") return std::fabs(x - y) <= 1.0 / 60.0 + 1e-9;
    // Relative above 1 and absolute below it: an expected 1000 allows 0.001, an expected 0.5
    // allows 0.000001.
    return std::fabs(x - y) <= 1e-6 * std::max(1.0, std::fabs(x));
  }
  if (e.is_object() && a.is_object()) return FieldsMatch(e, a);
  return e == a;
}

}  // namespace

bool FieldsMatch(const json& expected, const json& actual) {
  if (!expected.is_object() || !actual.is_object()) return false;
  // Only expected keys are visited, so extra keys in the trace line are ignored and an empty
  // object matches any object.
  for (auto it = expected.begin(); it != expected.end(); ++it) {
    auto found = actual.find(it.key());
    if (found == actual.end() || !ValuesMatch(it.key(), it.value(), *found)) return false;
  }
  return true;
}

std::string MatchInOrder(const std::vector<ExpectedLine>& expected, const std::vector<json>& trace) {
  std::size_t at = 0;
  std::vector<const ExpectedLine*> absent;  // since the last line found
  // An absent line that occurs in [at, end) is the failure.
  auto occurred = [&](std::size_t end) -> std::string {
    for (const ExpectedLine* a : absent)
      for (std::size_t k = at; k < end; ++k)
        if (FieldsMatch(a->fields, trace[k])) {
          std::ostringstream why;
          why << "expected line " << a->lineNo << " must not occur there, but trace line " << k + 1
              << " matches it: " << trace[k].dump() << "\n";
          return why.str();
        }
    return {};
  };
  for (const ExpectedLine& e : expected) {
    if (e.absent) {
      // Held back until the next required match shows where its stretch ends.
      absent.push_back(&e);
      continue;
    }
    std::size_t i = at;
    while (i < trace.size() && !FieldsMatch(e.fields, trace[i])) ++i;
    if (i < trace.size()) {
      if (std::string why = occurred(i); !why.empty()) return why;
      absent.clear();
      at = i + 1;
      continue;
    }
    std::ostringstream why;
    why << "expected line " << e.lineNo << " not found: " << e.fields.dump() << "\n";
    why << "searched the trace from line " << at + 1 << " of " << trace.size() << "; it continues:\n";
    for (std::size_t k = at; k < trace.size() && k < at + 40; ++k) why << "  " << trace[k].dump() << "\n";
    return why.str();
  }
  // Absent lines left at the end are checked against the rest of the trace.
  return occurred(trace.size());
}

}  // namespace apptest
