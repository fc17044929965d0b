/// \file
/// ReportingSettings: where error reports are posted.
#pragma once
#include <string>
#include <tuple>
#include "ostrel/internal/FeatureType.h"
#include "ostrel/setup/SettingsPropertyGroup.h"

namespace Ostrel::ToolkitLibrary {

/// The "Reporting" group: where error reports go.
class ReportingSettings : public SettingsPropertyGroup {
 public:
  /// The local development server (lunder-devserver); real deployments set their own.
  static constexpr const char* kDefaultServerURL = "http://127.0.0.1:8000/reporter/reportError";

  /// A group with these values.
  explicit ReportingSettings(bool isEnabled = true, std::string serverURL = kDefaultServerURL,
                             bool editorLogging = false)
      : SettingsPropertyGroup(FeatureType::kReporting, isEnabled),
        _editorLogging(editorLogging), _serverURL(std::move(serverURL)) {}

  /// Stored for the editor; not read at run time.
  bool EditorLogging() const { return _editorLogging; }
  ///@{
  /// The reporting server's address.
  const std::string& ServerURL() const { return _serverURL; }
  void SetServerURL(std::string v) { _serverURL = std::move(v); }
  ///@}

  static constexpr auto Fields() {
    return std::tuple_cat(GroupFields(), std::tuple{Field("_editorLogging", &ReportingSettings::_editorLogging),
                                                    Field("_serverURL", &ReportingSettings::_serverURL)});
  }

 private:
  bool _editorLogging;
  std::string _serverURL;
};

}  // namespace Ostrel::ToolkitLibrary
