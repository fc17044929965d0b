// Runs the lunder program with a trace file and reads it back; the trace goes to a file so
// that standard output (the autoplay lines, stray prints) never mixes into it.
#include "GameRun.h"

#include <chrono>
#include <fstream>
#include <sstream>

#include "TraceMatch.h"

namespace apptest {

using nlohmann::json;

std::string WriteSettingsForPort(const std::string& dir, int port, const std::string& apiKey) {
  // Starting from the settings asset keeps its other values as they are; parse throws when the
  // file is missing or malformed.
  std::ifstream in(std::string(LUNDER_ASSET_DIR) + "/ToolkitLibrarySettings.json");
  json s = json::parse(in);
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  s["_initialiserSettings"]["_serverURL"] = base + "/initialiser/initGame";
  s["_reportingSettings"]["_serverURL"] = base + "/reporter/reportError";
  s["_applicationSettings"]["_apiKey"] = apiKey;
  const std::string path = dir + "/ToolkitLibrarySettings.json";
  // The temporary stream closes at the end of this statement, so the file is complete before a
  // game is started on it.
  std::ofstream(path) << s.dump(2);
  return path;
}

std::vector<json> GameRun::All(const json& fields) const {
  std::vector<json> out;
  for (const json& line : trace)
    if (FieldsMatch(fields, line)) out.push_back(line);
  return out;
}

json GameRun::First(const json& fields) const {
  for (const json& line : trace)
    if (FieldsMatch(fields, line)) return line;
  // Becomes a JSON null, so a caller that is not sure of a match tests is_null() or is_object()
  // before reading a field.
  return nullptr;
}

long GameRun::IndexOf(const json& fields, long from) const {
  // To walk through successive matches, pass the last result plus one; a start past the end gives
  // -1, and a negative one counts as 0.
  for (long i = from < 0 ? 0 : from; i < static_cast<long>(trace.size()); ++i)
    if (FieldsMatch(fields, trace[static_cast<std::size_t>(i)])) return i;
  return -1;
}

double GameRun::MenuAt() const {
  json menu = First({{"ev", "window"}, {"op", "open"}, {"name", "MainMenu"}});
  return menu.is_null() ? -1 : menu["t"].get<double>();
}

std::vector<json> GameRun::Errors() const {
  std::vector<json> out;
  // The empty defaults make a line without these keys a plain mismatch instead of an exception.
  for (const json& line : trace)
    if (line.value("ev", "") == "log" && (line.value("type", "") == "Error" || line.value("type", "") == "Exception"))
      out.push_back(line);
  return out;
}

std::string GameRun::Describe() const {
  std::ostringstream s;
  s << "exit " << process.exitCode << (process.timedOut ? " (timed out)" : "") << ", " << trace.size()
    << " trace lines\nstderr:\n"
    << process.err << "\nlast trace lines:\n";
  // The sizes are compared first because the subtraction is unsigned: 40 lines start at 25, while
  // 10 lines start at 0 rather than wrapping round to a huge index.
  const std::size_t from = trace.size() > 15 ? trace.size() - 15 : 0;
  for (std::size_t i = from; i < trace.size(); ++i) s << trace[i].dump() << "\n";
  return s.str();
}

GameRun RunGame(const std::string& dir, const std::string& dataDir, const std::string& script,
                const std::vector<std::string>& flags, double timeoutSeconds) {
  const std::string scriptFile = dir + "/run.script";
  const std::string traceFile = dir + "/trace.jsonl";
  // Closed at once like the settings file, so the child process finds the whole script.
  std::ofstream(scriptFile) << script;
  std::ofstream(traceFile).close();  // a run that fails early leaves an empty trace, not the last one

  std::vector<std::string> argv{LunderExe(), "--headless", "--script", scriptFile, "--trace", traceFile,
                                "--data-dir", dataDir, "--seed", "1"};
  argv.insert(argv.end(), flags.begin(), flags.end());
  GameRun run;
  // The clock brackets only the child process, not the reading of its trace afterwards.
  const auto started = std::chrono::steady_clock::now();
  run.process = RunProcess(argv, timeoutSeconds);
  run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  run.trace = ReadTrace(ReadText(traceFile));
  return run;
}

}  // namespace apptest
