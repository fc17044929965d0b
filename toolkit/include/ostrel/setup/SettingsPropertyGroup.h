/// \file
/// SettingsPropertyGroup: base of the toolkit's settings groups. A group is named after the
/// feature it configures and can be switched off as a whole in the stored settings.
#pragma once
#include <string>
#include <tuple>
#include <utility>
#include "ostrel/json/ToolkitJson.h"

namespace Ostrel::ToolkitLibrary {

/// A settings group: a fixed name (one of FeatureType's) and an enabled flag.
class SettingsPropertyGroup {
 public:
  /// Groups are kept by their own types.
  virtual ~SettingsPropertyGroup() = default;
  /// The group's name, fixed by its class.
  const std::string& GroupName() const { return _groupName; }
  /// The stored "_isEnabled".
  bool IsEnabled() const { return _isEnabled; }

 protected:
  /// For the derived groups.
  SettingsPropertyGroup(std::string groupName, bool isEnabled)
      : _groupName(std::move(groupName)), _isEnabled(isEnabled) {}
  ///@{
  /// Copied as part of a whole group only.
  SettingsPropertyGroup(const SettingsPropertyGroup&) = default;
  SettingsPropertyGroup& operator=(const SettingsPropertyGroup&) = default;
  ///@}

  /// The stored part every group shares; derived groups put it first in their Fields().
  static constexpr auto GroupFields() { return std::tuple{Field("_isEnabled", &SettingsPropertyGroup::_isEnabled)}; }

 private:
  std::string _groupName;  ///< fixed by the class, not stored
  bool _isEnabled;
};

}  // namespace Ostrel::ToolkitLibrary
