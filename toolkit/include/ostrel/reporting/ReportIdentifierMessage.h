/// \file
/// ReportIdentifierMessage: who was using the application, for reports whose sender knows.
/// The reporting service never sets one; applications building their own reports may.
#pragma once
#include <optional>
#include <string>
#include "ostrel/json/ToolkitJson.h"

namespace Ostrel::ToolkitLibrary {

/// The person using the application, for a report's User; the service never sets it.
struct ReportIdentifierMessage {
  ///@{
  /// Who the user is, as far as the application knows.
  std::optional<std::string> Identifier;
  bool IsAnonymous = false;
  std::optional<std::string> Email;
  std::optional<std::string> FullName;
  std::optional<std::string> FirstName;
  std::optional<std::string> Uuid;
  ///@}

  ///@{
  /// Empty, or with the identifier only.
  ReportIdentifierMessage() = default;
  explicit ReportIdentifierMessage(std::optional<std::string> user) : Identifier(std::move(user)) {}
  ///@}

  static constexpr auto Fields() {
    using M = ReportIdentifierMessage;
    return std::tuple{Field("Identifier", &M::Identifier), Field("IsAnonymous", &M::IsAnonymous),
                      Field("Email", &M::Email), Field("FullName", &M::FullName),
                      Field("FirstName", &M::FirstName), Field("Uuid", &M::Uuid)};
  }
};

}  // namespace Ostrel::ToolkitLibrary
