/// \file
/// InitialiserSettings: where the start-up configuration service posts, and whether it
/// announces a newer application version.
#pragma once
#include <string>
#include <tuple>
#include "ostrel/internal/FeatureType.h"
#include "ostrel/setup/SettingsPropertyGroup.h"

namespace Ostrel::ToolkitLibrary {

/// The "Initialiser" group: where the start-up configuration comes from.
class InitialiserSettings : public SettingsPropertyGroup {
 public:
  /// The local development server (lunder-devserver); real deployments set their own.
  static constexpr const char* kDefaultServerURL = "http://127.0.0.1:8000/initialiser/initGame";

  /// A group with these values.
  explicit InitialiserSettings(bool isEnabled = true, std::string serverURL = kDefaultServerURL,
                               bool gameUpdatePrompt = false)
      : SettingsPropertyGroup(FeatureType::kInitialiser, isEnabled),
        _serverURL(std::move(serverURL)), _gameUpdatePrompt(gameUpdatePrompt) {}

  ///@{
  /// The configuration server's address.
  const std::string& ServerURL() const { return _serverURL; }
  void SetServerURL(std::string v) { _serverURL = std::move(v); }
  ///@}
  ///@{
  /// Whether the start-up call announces a newer version of the application.
  bool GameUpdatePromptPrompt() const { return _gameUpdatePrompt; }
  void SetGameUpdatePromptPrompt(bool v) { _gameUpdatePrompt = v; }
  ///@}

  static constexpr auto Fields() {
    return std::tuple_cat(GroupFields(), std::tuple{Field("_serverURL", &InitialiserSettings::_serverURL),
                                                    Field("_gameUpdatePrompt", &InitialiserSettings::_gameUpdatePrompt)});
  }

 private:
  std::string _serverURL;
  bool _gameUpdatePrompt;
};

}  // namespace Ostrel::ToolkitLibrary
