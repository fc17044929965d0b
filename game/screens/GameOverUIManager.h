// GameOverUIManager: the screen after a run — its loops, the best line, four statistics
// and the way on. It holds a portrait and a landscape layout and follows the device.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/UI.h"
#include "game/screens/BaseMenuManager.h"

namespace VantorGames {

class GameOverUIManager : public BaseMenuManager {
 public:
  // One element per layout: 0 portrait, 1 landscape.
  engine::Ref<engine::GameObject> Vertical, Horizontal;
  std::vector<engine::Ref<engine::Text>> Loops;
  std::vector<engine::Ref<engine::Text>> Best;
  std::vector<engine::Ref<engine::GameObject>> Bestobj;
  std::vector<engine::Ref<engine::Text>> RunRank;  // where the run ranks among the kept runs
  std::vector<engine::Ref<engine::Text>> ContinuesStat, LoopStreakStat, JumpsStat, VelocityStat;
  std::vector<engine::Ref<engine::GameObject>> stats;
  std::vector<engine::Ref<engine::Image>> background;
  std::vector<engine::Ref<engine::RectTransform>> ButtonHolder;
  std::vector<engine::Ref<engine::RectTransform>> RatePulse;
  engine::Ref<engine::GameObject> CongratsMessage, CongratsDarken;
  engine::Ref<engine::RectTransform> audioWindowObj;
  engine::Ref<engine::GameObject> darken;
  engine::Ref<engine::Text> musicText, fxText;
  std::vector<engine::Ref<engine::Image>> AudioOn, AudioOff;

  engine::Ref<engine::GameObject> ActiveUI;
  std::int32_t _bestLoops = 0;
  std::int32_t _currentLoops = 0;
  bool _portrait = false;
  bool _firstTime = true;
  bool _50Beat = false;

  // Fills the screen; `previousBest` is the best loop count before this run was recorded.
  void GameOver(bool withAnimation, std::int32_t previousBest);

  // Button handlers.
  void Rerun();
  void HomeGo();
  void Home();
  void ContinueNow();
  void Options_OnClick();
  void OpenShop_OnClick();
  void Leader_OnClick();
  void CloseCongrats();
  // Clip event of "congrats": flips the congratulation panel and its dimmer.
  void TottleCongrats();

  void audioButtonControl();

  // The audio window and sharing (GameOverUIManagerAudio.cpp).
  void AudioWindow();
  void CloseAudio();
  // Clip event of "audiocontrol": flips the audio window and its dimmer.
  void HideAudio();
  // 0 switches music, 1 sound effects; the setting is saved at once.
  void ToggleAudio(int source);
  void Share_OnClick();
  void Rate_OnClick();
  // The share text of a run: "ShareText", or "ShareText_Finished" once it beat 50 loops.
  std::string ShareText() const;

  // The speed line of a run: "{0} mph" with (loops × 0.14 + 1) × 10 in single precision.
  static std::string VelocityText(std::int32_t loops);

  void Awake() override;
  void Start() override;
  void Update() override;

  static constexpr float kRevealGapMin = 0.01f;
  static constexpr float kRevealGapMax = 0.03f;

 private:
  void ChooseLayout();
  void SwitchLayout(bool portrait);
  void IntroReveal();
  void Close();
};

}  // namespace VantorGames
