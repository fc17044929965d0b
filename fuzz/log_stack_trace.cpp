// Fuzz target: the log-shaped stack-trace parser, on the text that comes with every
// error log entry, and the report's JSON built from it (which is what leaves the device).
#include <algorithm>
#include <string>

#include "FuzzSupport.h"
#include "ostrel/json/ToolkitJson.h"
#include "ostrel/reporting/ReportErrorMessage.h"

using namespace Ostrel::ToolkitLibrary;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lunder_fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(lunder_fuzz::AsText(data, size));
  const auto lines = ReportErrorMessage::ParseLogStackTrace(text);

  // One record for every piece between line breaks that is not empty.
  std::size_t pieces = 0;
  bool inPiece = false;
  for (char c : text) {
    const bool brk = c == '\r' || c == '\n';
    if (!brk && !inPiece) ++pieces;
    inPiece = !brk;
  }
  FUZZ_CHECK(lines.size() == pieces, "one record per non-empty line");

  // The report carries the message and the trace; whatever they hold, the text sent must
  // be JSON the server can read.
  ReportErrorMessage error(text, text);
  const std::string json = ToolkitJson::ToJson(error);
  FUZZ_CHECK(!ToolkitJson::FromJson(json).is_discarded(), "report text is JSON");
  return 0;
}
