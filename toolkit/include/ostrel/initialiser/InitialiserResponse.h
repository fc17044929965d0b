/// \file
/// InitialiserResponse<T>: the configuration server's reply envelope. The record arrives
/// under "response" or "configurations"; a reply with both or neither carries no details.
#pragma once
#include <memory>
#include <tuple>
#include "ostrel/json/ToolkitJson.h"

namespace Ostrel::ToolkitLibrary {

/// The configuration server's reply: the record T under "response" or "configurations".
template <class T>
struct InitialiserResponse {
  /// The record under "response", when the reply has one.
  std::shared_ptr<T> response;
  /// The record under "configurations", when the reply has one.
  std::shared_ptr<T> configurations;

  /// The one record present, or null when neither or both are.
  std::shared_ptr<T> Details() const {
    if (response && !configurations) return response;
    if (configurations && !response) return configurations;
    return nullptr;
  }

  static constexpr auto Fields() {
    return std::tuple{Field("response", &InitialiserResponse::response),
                      Field("configurations", &InitialiserResponse::configurations)};
  }
};

}  // namespace Ostrel::ToolkitLibrary
