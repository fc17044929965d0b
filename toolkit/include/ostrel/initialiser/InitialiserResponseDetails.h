/// \file
/// InitialiserResponseDetails: the toolkit's start-up configuration record as the
/// configuration server sends it and the preference store keeps it.
#pragma once
#include <optional>
#include <string>
#include <tuple>
#include "ostrel/json/ToolkitJson.h"

namespace Ostrel::ToolkitLibrary {

/// The toolkit's configuration record, as the server sends it and the preference store keeps it.
struct InitialiserResponseDetails {
  std::optional<std::string> version;       ///< newest application version the server knows
  std::optional<std::string> download_url;  ///< kept with the record, not used
  int config_version = 0;                   ///< version number of this configuration
  int ad_time = 0;                          ///< least seconds between two interstitials

  static constexpr auto Fields() {
    using D = InitialiserResponseDetails;
    return std::tuple{Field("version", &D::version), Field("download_url", &D::download_url),
                      Field("config_version", &D::config_version), Field("ad_time", &D::ad_time)};
  }
};

}  // namespace Ostrel::ToolkitLibrary
