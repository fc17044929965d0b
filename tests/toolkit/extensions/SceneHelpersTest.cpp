// Scene-component helpers: the pause pair, fetching-or-adding a component, and the
// layout-rectangle edge setters.
#include <gtest/gtest.h>
#include "support/LogCapture.h"
#include "engine/Time.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "ostrel/extensions/ComponentExtensions.h"
#include "ostrel/extensions/PauseExtensions.h"
#include "ostrel/extensions/RectTransformExtensions.h"

using namespace Ostrel::ToolkitLibrary;

namespace {

// Each test builds its own engine::World and calls the static helpers on objects placed in it;
// this empty component gives them something to act on and to look for. The pause test runs pause,
// pause, resume, resume, because the remembered time scale is shared state that a repeated call
// must leave alone. The time scale does not belong to the world, so that test sets it back itself.
struct Marker : engine::Component {};

TEST(PauseExtensions, PauseRemembersTheTimeScaleAndResumeRestoresItOnce) {
  engine::World world;
  auto* owner = world.CreateGameObject("pauser")->AddComponent<Marker>();
  // A value other than 1 shows that the earlier scale is restored, not a fixed default.
  engine::Time::SetTimeScale(1.5f);
  lunder_test::LogCapture logs;

  PauseExtensions::PauseGame(*owner);
  EXPECT_TRUE(PauseExtensions::IsPaused());
  EXPECT_EQ(engine::Time::timeScale(), 0.f);
  // Storing the current scale again would remember 0, and resuming would then leave the game
  // standing still.
  PauseExtensions::PauseGame(*owner);  // already paused: nothing, and the 1.5 is kept
  EXPECT_FLOAT_EQ(PauseExtensions::RememberedTimeScale(), 1.5f);

  PauseExtensions::ResumeGame(*owner);
  EXPECT_FALSE(PauseExtensions::IsPaused());
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.5f);
  // Differs from the remembered 1.5, so a second restore would be noticed.
  engine::Time::SetTimeScale(0.5f);
  PauseExtensions::ResumeGame(*owner);  // not paused: nothing
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.5f);
  // Two warnings in all, matching the two ignored calls.
  EXPECT_EQ(logs.Messages(engine::LogType::Warning).size(), 2u);
  engine::Time::SetTimeScale(1.f);
}

TEST(ComponentExtensions, AddComponentIfNotFoundAddsOnlyOnce) {
  engine::World world;
  auto* obj = world.CreateGameObject("holder");
  Marker* first = ComponentExtensions::AddComponentIfNotFound<Marker>(*obj);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ComponentExtensions::AddComponentIfNotFound<Marker>(*obj), first);
  EXPECT_EQ(obj->GetComponents<Marker>().size(), 1u);
}

}  // namespace

namespace {

TEST(RectTransformExtensions, EachSetterMovesOneEdgeAndKeepsTheOtherCoordinate) {
  engine::World world;
  auto* rt = world.CreateGameObject("panel")->AddComponent<engine::RectTransform>();
  rt->Stretch();
  // Four different start values, so that a setter which touches the wrong coordinate is caught.
  rt->SetOffsetMin({1, 2});
  rt->SetOffsetMax({-3, -4});
  RectTransformExtensions::SetLeft(*rt, 10);
  EXPECT_EQ(rt->offsetMin(), (engine::Vector2{10, 2}));
  RectTransformExtensions::SetBottom(*rt, 20);
  EXPECT_EQ(rt->offsetMin(), (engine::Vector2{10, 20}));
  // Right and top are given as distances inwards and stored negated: 30 becomes -30. Left and
  // bottom are stored as given.
  RectTransformExtensions::SetRight(*rt, 30);
  EXPECT_EQ(rt->offsetMax(), (engine::Vector2{-30, -4}));
  RectTransformExtensions::SetTop(*rt, 40);
  EXPECT_EQ(rt->offsetMax(), (engine::Vector2{-30, -40}));
}

}  // namespace
