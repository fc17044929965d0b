// OTDebug: forwards the toolkit's log texts to the platform log at their level.
// The threshold test lives in the header; here only the hand-over to engine::Debug.
#include "ostrel/debugger/OTDebug.h"
#include "engine/Debug.h"

namespace Ostrel::ToolkitLibrary {

void OTDebug::WriteInfo(const std::string& text) { engine::Debug::Log(text); }
void OTDebug::WriteWarning(const std::string& text) { engine::Debug::LogWarning(text); }
void OTDebug::WriteError(const std::string& text) { engine::Debug::LogError(text); }

void OTDebug::LogException(const engine::Exception& log) {
  if (Allows(LogLevel::Error)) engine::Debug::LogException(log);
}

void OTDebug::LogException(const std::exception& log) {
  if (auto* own = dynamic_cast<const engine::Exception*>(&log)) {
    LogException(*own);
    return;
  }
  if (Allows(LogLevel::Error)) engine::Debug::LogException(engine::Exception(log.what()));
}

}  // namespace Ostrel::ToolkitLibrary
