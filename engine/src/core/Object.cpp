// Identity and liveness of engine objects.
// Ids come from one process-wide counter so a handle can never alias a newer object.
#include "engine/Object.h"
#include <atomic>

namespace engine {

namespace {
std::atomic<std::uint64_t> g_nextId{0};
}

Object::Object() : id_(++g_nextId), life_(std::make_shared<int>(0)) {}
Object::~Object() = default;

}  // namespace engine
