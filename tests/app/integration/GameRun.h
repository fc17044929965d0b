// One headless run of the real game for the end-to-end tests: a settings copy aimed at a
// given server, a script, the trace read back, and small queries over it.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Process.h"

namespace apptest {

// The settings asset with both server addresses on 127.0.0.1:port and its own API key.
std::string WriteSettingsForPort(const std::string& dir, int port, const std::string& apiKey);

struct GameRun {
  ProcessResult process;
  double wallSeconds = 0;
  std::vector<nlohmann::json> trace;

  // Lines whose every field in `fields` matches (as the scenario matcher compares).
  std::vector<nlohmann::json> All(const nlohmann::json& fields) const;
  std::size_t Count(const nlohmann::json& fields) const { return All(fields).size(); }
  // The first match, or null.
  nlohmann::json First(const nlohmann::json& fields) const;
  // Position of the first match at or after `from`; -1 when none.
  long IndexOf(const nlohmann::json& fields, long from = 0) const;
  // Unscaled time of the main menu's first opening; -1 when it never opened.
  double MenuAt() const;
  // Log entries of type Error or Exception.
  std::vector<nlohmann::json> Errors() const;
  // For failure messages: exit code, standard error and the trace's last lines.
  std::string Describe() const;
};

// lunder --headless --script <script text> --trace FILE --data-dir <dataDir> --seed 1 + flags.
GameRun RunGame(const std::string& dir, const std::string& dataDir, const std::string& script,
                const std::vector<std::string>& flags, double timeoutSeconds = 120);

}  // namespace apptest
