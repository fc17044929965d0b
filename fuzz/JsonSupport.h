// What the fuzz targets of the toolkit's JSON share.
#pragma once
#include <cmath>

#include "ostrel/json/ToolkitJson.h"

namespace lunder_fuzz {

// JSON has no form for infinity or NaN; the writer puts null there, which a number field
// then refuses. Such values cannot round-trip by design.
inline bool HasNonFinite(const Ostrel::ToolkitLibrary::Json& j) {
  if (j.is_number_float()) return !std::isfinite(j.get<double>());
  if (j.is_structured())
    for (const auto& e : j)
      if (HasNonFinite(e)) return true;
  return false;
}

}  // namespace lunder_fuzz
