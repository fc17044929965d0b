// ReporterSettings: the reporting fields as a plain record, for applications that keep
// them outside the toolkit's settings object.
#pragma once
#include <string>
#include <tuple>
#include "ostrel/json/ToolkitJson.h"
#include "ostrel/setup/ReportingSettings.h"

namespace Ostrel::ToolkitLibrary {

class ReporterSettings {
 public:
  bool EditorLogging() const { return _editorLogging; }
  const std::string& ServerURL() const { return _serverURL; }
  void SetServerURL(std::string v) { _serverURL = std::move(v); }

  static constexpr auto Fields() {
    return std::tuple{Field("_editorLogging", &ReporterSettings::_editorLogging),
                      Field("_serverURL", &ReporterSettings::_serverURL)};
  }

 private:
  bool _editorLogging = false;
  std::string _serverURL = ReportingSettings::kDefaultServerURL;
};

}  // namespace Ostrel::ToolkitLibrary
