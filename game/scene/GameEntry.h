// What the lunder executable needs from the game: register its resources, build a scene,
// and drive the built-in bot. The app calls only these, so headless and windowed runs
// start the game the same way.
#pragma once
#include <functional>
#include <string>

namespace engine { class World; }

namespace VantorGames {

// Templates ("Arms/...", "Hands/...", windows) and assets the game loads by path, and its
// sounds for the sound device. Idempotent; call before building a scene and before the
// window opens the sound device.
void RegisterGameResources();

// Builds the arena and every scene object of the game into the world (scene "game").
void BuildGameScene(engine::World& world);
// The older physics runner on its endless track (scene "prototype").
void BuildPrototypeScene(engine::World& world);

// The bot's jumping: it taps when a deadly volume is ahead within its jump window.
void SetBotJumping(engine::World& world, bool on);

// Lets the bot play `runs` runs from the menu: start, jump, continue when affordable,
// rerun from game over. `print` gets one summary line a run and a total at the end;
// `finished` is called once all runs are played.
void StartAutoplay(engine::World& world, int runs, std::function<void(const std::string&)> print,
                   std::function<void()> finished);

}  // namespace VantorGames
