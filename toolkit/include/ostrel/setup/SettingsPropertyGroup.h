// SettingsPropertyGroup: base of the toolkit's settings groups. A group is named after the
// feature it configures and can be switched off as a whole in the stored settings.
#pragma once
#include <string>
#include <tuple>
#include <utility>
#include "ostrel/json/ToolkitJson.h"

namespace Ostrel::ToolkitLibrary {

class SettingsPropertyGroup {
 public:
  virtual ~SettingsPropertyGroup() = default;
  const std::string& GroupName() const { return _groupName; }
  bool IsEnabled() const { return _isEnabled; }

 protected:
  SettingsPropertyGroup(std::string groupName, bool isEnabled)
      : _groupName(std::move(groupName)), _isEnabled(isEnabled) {}
  SettingsPropertyGroup(const SettingsPropertyGroup&) = default;
  SettingsPropertyGroup& operator=(const SettingsPropertyGroup&) = default;

  // The stored part every group shares; derived groups put it first in their Fields().
  static constexpr auto GroupFields() { return std::tuple{Field("_isEnabled", &SettingsPropertyGroup::_isEnabled)}; }

 private:
  std::string _groupName;  // fixed by the class, not stored
  bool _isEnabled;
};

}  // namespace Ostrel::ToolkitLibrary
