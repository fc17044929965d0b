// RoutineRunner: a hidden, persistent component on which toolkit code that is not itself
// a scene component runs its routines; they survive scene changes.
#pragma once
#include "engine/Routine.h"
#include "platform/NativeBridge.h"

namespace Ostrel::ToolkitLibrary {

class RoutineRunner : public platform::SingletonBehaviour<RoutineRunner> {
 public:
  // Starts the routine on the runner (created first if needed); its first step runs at
  // once. An empty handle when the runner is gone (the application is ending).
  static engine::RoutineHandle StartRoutine(engine::Routine routine);
  // Stops that routine if it runs on the runner; anything else is ignored.
  static void StopRoutine(engine::RoutineHandle routine);

 protected:
  // Hidden and never saved.
  void OnSingletonAwake() override;
};

}  // namespace Ostrel::ToolkitLibrary
