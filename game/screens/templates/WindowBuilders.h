// WindowBuilders: the builders every window template repeats — the window canvas, the page kept
// inside the safe area, anchored boxes, labelled buttons — so each template reads as a layout.
#pragma once
#include <functional>
#include <string>
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/UI.h"

namespace VantorGames::screens {

using engine::Color;
using engine::GameObject;
using engine::Vector2;

// Colours shared by the windows; the arena colour is applied by the screens at run time.
inline constexpr Color kInk{1, 1, 1, 1};
inline constexpr Color kDimInk{1, 1, 1, 0.7f};
inline constexpr Color kPanel{0.06f, 0.06f, 0.1f, 0.92f};
inline constexpr Color kButtonFace{1, 1, 1, 0.14f};
inline constexpr Color kPrimaryFace{1, 1, 1, 0.95f};
inline constexpr Color kPrimaryInk{0.05f, 0.05f, 0.09f, 1};
inline constexpr Color kShade{0, 0, 0, 0.6f};

// Sorting orders: over the arena's own overlay (10, 20), under the advertisement windows.
inline constexpr int kMenuOrder = 30;
inline constexpr int kContinueOrder = 40;
inline constexpr int kShopOrder = 60;
inline constexpr int kLoadingOrder = 90;

// Makes `root` a full-screen window traced under its own name. The root is tagged "Ignore"
// so a reveal cascade never hides the window itself.
engine::Canvas* MakeWindow(GameObject& root, int sortingOrder, bool traced = true);

// A rectangle spanning the given fractions of its parent.
engine::RectTransform* Area(GameObject& parent, std::string name, Vector2 anchorMin, Vector2 anchorMax);
// The page that holds a window's content, kept inside the safe area every frame.
engine::RectTransform* SafePage(GameObject& parent, std::string name = "Page");
// A rectangle of fixed size centred on a point given as a fraction of its parent.
engine::RectTransform* Box(GameObject& parent, std::string name, Vector2 anchor, Vector2 size,
                           Vector2 offset = {0, 0});

engine::Image* Fill(GameObject& obj, Color colour, std::string sprite = "");
engine::Text* Label(GameObject& obj, std::string text, int fontSize, Color colour = kInk,
                    engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter);
// A text on a box of its own.
engine::Text* TextBox(GameObject& parent, std::string name, Vector2 anchor, Vector2 size, int fontSize,
                      std::string text = "", Color colour = kInk);

// A button with a face and a label child ("Label"). An empty handler name leaves it
// bound to nothing.
engine::Button* MakeButton(GameObject& parent, std::string name, Vector2 anchor, Vector2 size, std::string label,
                           int fontSize, const std::string& handler, std::function<void()> action,
                           bool primary = false);

// Marks an object as structure only: reveal cascades leave it shown.
GameObject& ExemptFromReveal(GameObject& obj);

}  // namespace VantorGames::screens
