// Compares a run's trace with the lines a scenario expects: in order, not necessarily
// adjacent, each on its own keys only, with times allowed one frame of slack. A line marked
// absent ("!" before it) must match nothing between its neighbours' matches.
#pragma once
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

namespace apptest {

struct ExpectedLine {
  int lineNo = 0;            // in the .expected file
  nlohmann::json fields;
  bool absent = false;       // "!{...}": no such line between the lines around it
};

// The trace's JSON lines; other output (autoplay summaries, stray prints) is skipped.
std::vector<nlohmann::json> ReadTrace(const std::string& output);
// One object a line, or "!" and an object for a line that must not occur there; blank
// lines and '#' comments skipped. Throws on a malformed line.
std::vector<ExpectedLine> ReadExpected(const std::string& text);

// Whether `actual` has every key of `expected` with the same value: "t" and "gt" within
// one 1/60 s frame, other numbers within a millionth, objects key by key.
bool FieldsMatch(const nlohmann::json& expected, const nlohmann::json& actual);

// Empty when every expected line is found in order and no absent line occurs between the
// earliest matches of the lines around it (or after the last one, when it comes last);
// otherwise what is missing or what occurred, and where the search stood.
std::string MatchInOrder(const std::vector<ExpectedLine>& expected, const std::vector<nlohmann::json>& trace);

}  // namespace apptest
