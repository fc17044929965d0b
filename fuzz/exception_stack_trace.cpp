// Fuzz target: the exception-shaped stack-trace parser, and the error record of an
// exception whose trace (and message) is the input, down a chain of inner exceptions.
#include <algorithm>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "engine/Exception.h"
#include "ostrel/json/ToolkitJson.h"
#include "ostrel/reporting/ReportErrorMessage.h"

using namespace Ostrel::ToolkitLibrary;

namespace {
bool g_parseFailed = false;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lunder_fuzz::QuietLog();
  // The parser's guard reports an odd line through the log; note it instead of printing.
  engine::Debug::logMessageReceived().Add([](const std::string& m, const std::string&, engine::LogType) {
    if (m.rfind("[Reporter] Error parsing", 0) == 0) g_parseFailed = true;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(lunder_fuzz::AsText(data, size));
  g_parseFailed = false;
  const auto lines = ReportErrorMessage::ParseExceptionStackTrace(text);

  // Every piece between line feeds is a record, empty ones too; a guarded failure keeps
  // the records read before it.
  const std::size_t pieces = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  if (g_parseFailed) FUZZ_CHECK(lines.size() < pieces, "a failed parse keeps only the lines before it");
  else FUZZ_CHECK(lines.size() == pieces, "one record per line");

  auto inner = std::make_shared<engine::Exception>("inner " + text);
  inner->SetStackTrace(text);
  engine::Exception outer("Outer", "Game.Outer", text, inner);
  outer.SetStackTrace(text);
  ReportErrorMessage error(outer);
  FUZZ_CHECK(error.InnerError != nullptr, "the inner exception has its record");
  const std::string json = ToolkitJson::ToJson(error);
  FUZZ_CHECK(!ToolkitJson::FromJson(json).is_discarded(), "report text is JSON");
  return 0;
}
