/// \file
/// The toolkit's feature names. Each settings group carries one as its group name, and
/// applications ask by these names which features they use.
#pragma once

namespace Ostrel::ToolkitLibrary {

/// The names of the toolkit's features, which are also its settings groups' names.
struct FeatureType {
  ///@{
  /// A feature name.
  static constexpr const char* kAdvertising = "Advertising";
  static constexpr const char* kInitialiser = "Initialiser";
  static constexpr const char* kReporting = "Reporting";
  static constexpr const char* kUtilities = "Utilities";
  ///@}
};

}  // namespace Ostrel::ToolkitLibrary
