// MinMax: the random draw, from the process's one random source so seeded runs repeat.
#include "ostrel/custom_properties/MinMax.h"
#include "platform/Random.h"

namespace Ostrel::ToolkitLibrary {

float MinMax::RandomValue() const { return platform::Random::Range(min, max); }

}  // namespace Ostrel::ToolkitLibrary
