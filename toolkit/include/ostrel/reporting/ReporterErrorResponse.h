/// \file
/// ReporterErrorResponse: the shape of an error reply from the toolkit's servers
/// ({"code":…, "message":…}). Nothing in the toolkit reads replies yet; tools and tests do.
#pragma once
#include <optional>
#include <string>
#include <tuple>
#include "ostrel/json/ToolkitJson.h"

namespace Ostrel::ToolkitLibrary::Runtime::Core::InitialiserServices {

/// An error reply of the reporting server; the service never reads replies, so nothing fills it.
struct ReporterErrorResponse {
  /// The HTTP status.
  int code = 0;
  /// What the server said.
  std::optional<std::string> message;

  static constexpr auto Fields() {
    return std::tuple{Ostrel::ToolkitLibrary::Field("code", &ReporterErrorResponse::code),
                      Ostrel::ToolkitLibrary::Field("message", &ReporterErrorResponse::message)};
  }
};

}  // namespace Ostrel::ToolkitLibrary::Runtime::Core::InitialiserServices
