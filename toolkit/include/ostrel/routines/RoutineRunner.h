/// \file
/// RoutineRunner: a hidden, persistent component on which toolkit code that is not itself
/// a scene component runs its routines; they survive scene changes.
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_set>
#include "engine/Routine.h"
#include "platform/NativeBridge.h"

namespace Ostrel::ToolkitLibrary {

/// A hidden, persistent component that runs the routines of toolkit code that is not a
/// component itself; they survive scene changes.
class RoutineRunner : public platform::SingletonBehaviour<RoutineRunner> {
 public:
  /// Starts the routine on the runner (created first if needed); its first step runs at
  /// once. An empty handle when the runner is gone (the application is ending).
  static engine::RoutineHandle StartRoutine(engine::Routine routine);
  /// Stops that routine if it runs on the runner; a handle of a routine running anywhere
  /// else, or of one already ended, is ignored.
  static void StopRoutine(engine::RoutineHandle routine);

 protected:
  /// Hidden and never saved.
  void OnSingletonAwake() override;

 private:
  struct Started {
    std::uint64_t id = 0;
    bool ended = false;
  };
  /// Runs the routine and forgets its handle once it ends, so the set below holds only
  /// routines still running here.
  engine::Routine Track(engine::Routine routine, std::shared_ptr<Started> started);

  /// The engine stops any routine by handle; this is what tells ours from the others.
  std::unordered_set<std::uint64_t> _running;
};

}  // namespace Ostrel::ToolkitLibrary
