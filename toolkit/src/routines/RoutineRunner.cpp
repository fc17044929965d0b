// RoutineRunner: routines of toolkit code that has no scene component of its own.
#include "ostrel/routines/RoutineRunner.h"

namespace Ostrel::ToolkitLibrary {

engine::RoutineHandle RoutineRunner::StartRoutine(engine::Routine routine) {
  RoutineRunner* runner = Instance();
  if (!runner) return {};
  return runner->StartCoroutine(std::move(routine));
}

void RoutineRunner::StopRoutine(engine::RoutineHandle routine) {
  if (!routine) return;
  if (RoutineRunner* runner = Instance()) runner->StopCoroutine(routine);
}

void RoutineRunner::OnSingletonAwake() {
  platform::ObjectFlags::SetHideFlags(gameObject(), platform::HideFlags::HideAndDontSave);
}

}  // namespace Ostrel::ToolkitLibrary
