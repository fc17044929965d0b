/// \file
/// ReporterSettings: the reporting fields as a plain record, for applications that keep
/// them outside the toolkit's settings object.
#pragma once
#include <string>
#include <tuple>
#include "ostrel/json/ToolkitJson.h"
#include "ostrel/setup/ReportingSettings.h"

namespace Ostrel::ToolkitLibrary {

/// The reporting fields as a plain record, held by nothing; ReportingSettings is the one used.
class ReporterSettings {
 public:
  /// Stored for the editor; not read at run time.
  bool EditorLogging() const { return _editorLogging; }
  ///@{
  /// The reporting server's address.
  const std::string& ServerURL() const { return _serverURL; }
  void SetServerURL(std::string v) { _serverURL = std::move(v); }
  ///@}

  static constexpr auto Fields() {
    return std::tuple{Field("_editorLogging", &ReporterSettings::_editorLogging),
                      Field("_serverURL", &ReporterSettings::_serverURL)};
  }

 private:
  bool _editorLogging = false;
  std::string _serverURL = ReportingSettings::kDefaultServerURL;
};

}  // namespace Ostrel::ToolkitLibrary
