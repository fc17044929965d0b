// RoutineRunner: routines of toolkit code that has no scene component of its own.
#include "ostrel/routines/RoutineRunner.h"

namespace Ostrel::ToolkitLibrary {

engine::RoutineHandle RoutineRunner::StartRoutine(engine::Routine routine) {
  RoutineRunner* runner = Instance();
  if (!runner || !routine) return {};
  auto started = std::make_shared<Started>();
  engine::RoutineHandle handle = runner->StartCoroutine(runner->Track(std::move(routine), started));
  // A routine that ended within its first step is not running any more.
  if (handle && !started->ended) {
    started->id = handle.id;
    runner->_running.insert(handle.id);
  }
  return handle;
}

void RoutineRunner::StopRoutine(engine::RoutineHandle routine) {
  if (!routine) return;
  RoutineRunner* runner = Instance();
  if (runner && runner->_running.erase(routine.id) != 0) runner->StopCoroutine(routine);
}

engine::Routine RoutineRunner::Track(engine::Routine routine, std::shared_ptr<Started> started) {
  co_await std::move(routine);
  started->ended = true;
  if (started->id != 0) _running.erase(started->id);
}

void RoutineRunner::OnSingletonAwake() {
  platform::ObjectFlags::SetHideFlags(gameObject(), platform::HideFlags::HideAndDontSave);
}

}  // namespace Ostrel::ToolkitLibrary
