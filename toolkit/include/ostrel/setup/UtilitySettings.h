/// \file
/// UtilitySettings: the maker's social accounts that the utilities open, and the web hosts
/// of those sites (deployment values, kept in the stored settings with the account names).
#pragma once
#include <string>
#include <tuple>
#include "ostrel/internal/FeatureType.h"
#include "ostrel/setup/SettingsPropertyGroup.h"

namespace Ostrel::ToolkitLibrary {

/// The "Utilities" group: the maker's social pages that Utilities opens.
class UtilitySettings : public SettingsPropertyGroup {
 public:
  /// The Facebook page, by identifier and by name (the name is the one used).
  class FacebookSettings {
   public:
    ///@{
    /// Empty, or with these values.
    FacebookSettings() = default;
    FacebookSettings(std::string pageId, std::string pageName)
        : _pageId(std::move(pageId)), _pageName(std::move(pageName)) {}
        ///@}
    /// The page's identifier; not read at run time.
    const std::string& PageId() const { return _pageId; }
    /// The page's name, the last part of its address.
    const std::string& PageName() const { return _pageName; }
    static constexpr auto Fields() {
      return std::tuple{Field("_pageId", &FacebookSettings::_pageId), Field("_pageName", &FacebookSettings::_pageName)};
    }

   private:
    std::string _pageId;
    std::string _pageName;
  };

  /// A group with no pages.
  explicit UtilitySettings(bool isEnabled = true) : SettingsPropertyGroup(FeatureType::kUtilities, isEnabled) {}

  /// The Facebook page.
  const FacebookSettings& Facebook() const { return _facebook; }
  /// The Instagram account name.
  const std::string& Instagram() const { return _instagram; }
  /// The Twitter account name.
  const std::string& Twitter() const { return _twitter; }
  /// The last part of the channel's address.
  const std::string& Youtube() const { return _youtube; }

  ///@{
  /// Host names only ("www.example.com"); the address is https://HOST/PATH.
  const std::string& FacebookHost() const { return _facebookHost; }
  const std::string& TwitterHost() const { return _twitterHost; }
  const std::string& YoutubeHost() const { return _youtubeHost; }
  const std::string& InstagramHost() const { return _instagramHost; }
  ///@}

  static constexpr auto Fields() {
    return std::tuple_cat(GroupFields(), std::tuple{Field("_facebook", &UtilitySettings::_facebook),
                                                    Field("_instagram", &UtilitySettings::_instagram),
                                                    Field("_twitter", &UtilitySettings::_twitter),
                                                    Field("_youtube", &UtilitySettings::_youtube),
                                                    Field("_facebookHost", &UtilitySettings::_facebookHost),
                                                    Field("_twitterHost", &UtilitySettings::_twitterHost),
                                                    Field("_youtubeHost", &UtilitySettings::_youtubeHost),
                                                    Field("_instagramHost", &UtilitySettings::_instagramHost)});
  }

 private:
  FacebookSettings _facebook;
  std::string _instagram;
  std::string _twitter;
  std::string _youtube;
  std::string _facebookHost;
  std::string _twitterHost;
  std::string _youtubeHost;
  std::string _instagramHost;
};

}  // namespace Ostrel::ToolkitLibrary
