// SceneBuilders: the few builders the scene assembly repeats — boxes, lights, in-world texts
// and UI elements — so the arena code reads as a description of the arena.
#pragma once
#include <memory>
#include <string>
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Physics.h"
#include "engine/Rendering.h"
#include "engine/UI.h"
#include "engine/World.h"

namespace VantorGames::scene {

using engine::Color;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

std::shared_ptr<engine::Material> MakeMaterial(std::string name, Color colour, std::string shader = "Standard");

// An object under `parent` (or at the root) at a local position.
GameObject* Node(engine::World& world, engine::Transform* parent, std::string name, Vector3 localPosition = {});

// A drawn primitive: the object carries the renderer and its scale is the primitive's size.
GameObject* Shape(engine::World& world, engine::Transform* parent, std::string name, engine::PrimitiveType type,
                  Vector3 localPosition, Vector3 scale, std::shared_ptr<engine::Material> material);

// A box collider on its own object; triggers go to the layer that ray casts skip.
engine::BoxCollider* Volume(engine::World& world, engine::Transform* parent, std::string name,
                            Vector3 localPosition, Vector3 size, bool trigger);

engine::TextMesh* WorldText(engine::World& world, engine::Transform* parent, std::string name, Vector3 localPosition,
                            int fontSize, Color colour, std::string text = "");

// --- UI --------------------------------------------------------------------------------
// A screen canvas scaled to a 1080 x 1920 design, matched between width and height.
engine::Canvas* ScreenCanvas(engine::World& world, engine::Transform* parent, std::string name, int sortingOrder,
                             bool traceAsWindow = false);

// A rect anchored at `anchor` (both corners), pivot centred, of the given size.
engine::RectTransform* Rect(engine::World& world, engine::Transform* parent, std::string name, Vector2 anchor,
                            Vector2 anchoredPosition, Vector2 size);
// A rect that fills its parent.
engine::RectTransform* FullRect(engine::World& world, engine::Transform* parent, std::string name);

engine::Image* AddImage(GameObject& obj, Color colour, std::string sprite = "");
engine::Text* AddText(GameObject& obj, std::string text, int fontSize, Color colour,
                      engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter);

}  // namespace VantorGames::scene
