// Scene-component helpers: the pause pair and fetching-or-adding a component.
#include <gtest/gtest.h>
#include "../support/LogCapture.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "ostrel/extensions/ComponentExtensions.h"
#include "ostrel/extensions/PauseExtensions.h"

using namespace Ostrel::ToolkitLibrary;

namespace {

// Checks that pausing keeps the old time scale for one later resume, and that fetching-or-adding a
// component never doubles it. Marker is an empty component that serves as the pause owner and as
// the type to add.
struct Marker : engine::Component {};

TEST(PauseExtensions, PauseRemembersTheTimeScaleAndResumeRestoresItOnce) {
  engine::World world;
  auto* owner = world.CreateGameObject("pauser")->AddComponent<Marker>();
  engine::Time::SetTimeScale(1.5f);
  lunder_test::LogCapture logs;

  PauseExtensions::PauseGame(*owner);
  EXPECT_TRUE(PauseExtensions::IsPaused());
  EXPECT_EQ(engine::Time::timeScale(), 0.f);
  PauseExtensions::PauseGame(*owner);  // already paused: nothing, and the 1.5 is kept
  EXPECT_FLOAT_EQ(PauseExtensions::RememberedTimeScale(), 1.5f);

  PauseExtensions::ResumeGame(*owner);
  EXPECT_FALSE(PauseExtensions::IsPaused());
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.5f);
  // A scale other than 1.5 shows whether the second resume wrongly restores the remembered value
  // again.
  engine::Time::SetTimeScale(0.5f);
  PauseExtensions::ResumeGame(*owner);  // not paused: nothing
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.5f);
  // One warning comes from the repeated pause and one from the repeated resume.
  EXPECT_EQ(logs.Messages(engine::LogType::Warning).size(), 2u);
  // The time scale is static, so it would carry over into later tests.
  engine::Time::SetTimeScale(1.f);
}

TEST(ComponentExtensions, AddComponentIfNotFoundAddsOnlyOnce) {
  engine::World world;
  auto* obj = world.CreateGameObject("holder");
  Marker* first = ComponentExtensions::AddComponentIfNotFound<Marker>(*obj);
  ASSERT_NE(first, nullptr);
  // The second call must return the same pointer, not just an equal component.
  EXPECT_EQ(ComponentExtensions::AddComponentIfNotFound<Marker>(*obj), first);
  EXPECT_EQ(obj->GetComponents<Marker>().size(), 1u);
}

}  // namespace
