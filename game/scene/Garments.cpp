// Garments: procedural sleeves and gloves. Each garment gets a cut of its own (number of
// faces, taper, cuff) so the store's choices differ in shape as well as colour.
#include "game/scene/Garments.h"
#include <cmath>
#include <map>
#include <vector>
#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "game/general/CreditWallet.h"
#include "game/scene/SceneBuilders.h"

namespace VantorGames::scene {

using engine::Mesh;
using engine::Vector2;

std::shared_ptr<const Mesh> PrismMesh(std::string name, int sides, float bottomRadius, float topRadius, float height) {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = std::move(name);
  if (sides < 3) sides = 3;
  const float h = height * 0.5f;
  auto ring = [&](float radius, float y, int i) {
    const float a = 2 * engine::Mathf::PI * static_cast<float>(i) / static_cast<float>(sides);
    return Vector3{radius * std::cos(a), y, radius * std::sin(a)};
  };
  auto addTriangle = [&](Vector3 a, Vector3 b, Vector3 c) {
    const Vector3 n = Vector3::Cross(b - a, c - a).normalized();
    for (const Vector3& v : {a, b, c}) {
      mesh->indices.push_back(static_cast<std::uint32_t>(mesh->vertices.size()));
      mesh->vertices.push_back(v);
      mesh->normals.push_back(n);
      mesh->uv.push_back({v.x + 0.5f, v.y + 0.5f});
    }
  };
  const Vector3 top{0, h, 0}, bottom{0, -h, 0};
  for (int i = 0; i < sides; ++i) {
    const Vector3 b0 = ring(bottomRadius, -h, i), b1 = ring(bottomRadius, -h, i + 1);
    const Vector3 t0 = ring(topRadius, h, i), t1 = ring(topRadius, h, i + 1);
    // Side quad, wound so the normal points away from the axis.
    addTriangle(b0, t0, t1);
    addTriangle(b0, t1, b1);
    addTriangle(top, t1, t0);
    addTriangle(bottom, b0, b1);
  }
  return mesh;
}

namespace {

// The cut of a garment: faces and taper of its two pieces.
struct Cut {
  int sides;
  float bottom, top;         // piece 0 radii
  int trimSides;
  float trimBottom, trimTop; // piece 1 radii
  engine::Color trim;        // piece 1 colour
  std::string shader;
};

Cut CutFor(const ProductRecord& p, int index) {
  static const Cut kArms[] = {
      {10, 0.5f, 0.42f, 10, 0.52f, 0.52f, {0.2f, 0.12f, 0.07f, 1}, "Standard"},   // leather: round, stitched cuff
      {8, 0.5f, 0.46f, 8, 0.55f, 0.5f, {0.85f, 0.85f, 0.9f, 1}, "Standard"},      // denim: rolled white cuff
      {6, 0.52f, 0.48f, 6, 0.5f, 0.5f, {0.2f, 0.25f, 0.12f, 1}, "Standard"},      // camo: six-sided
      {16, 0.46f, 0.4f, 16, 0.5f, 0.44f, {0.95f, 0.95f, 1, 1}, "Standard"},       // chrome: smooth, tapered
      {4, 0.5f, 0.5f, 4, 0.56f, 0.56f, {1, 1, 1, 1}, "Emissive"},                 // neon: square, glowing
      {12, 0.5f, 0.45f, 12, 0.54f, 0.54f, {0.95f, 0.95f, 0.95f, 1}, "Standard"},  // tuxedo: shirt cuff
      {5, 0.54f, 0.44f, 5, 0.58f, 0.5f, {0.6f, 0.4f, 0.05f, 1}, "Emissive"},      // gold: five-sided, flared
  };
  static const Cut kHands[] = {
      {8, 0.42f, 0.3f, 8, 0.3f, 0.18f, {0.3f, 0.3f, 0.3f, 1}, "Standard"},    // fingerless glove: bare tips
      {10, 0.4f, 0.3f, 10, 0.3f, 0.22f, {0.8f, 0.6f, 0.5f, 1}, "Standard"},   // bare hands
      {12, 0.55f, 0.55f, 12, 0.5f, 0.4f, {0.95f, 0.95f, 0.95f, 1}, "Standard"}, // boxing: big and round
      {16, 0.42f, 0.34f, 16, 0.34f, 0.26f, {0.9f, 0.92f, 1, 1}, "Standard"},  // chrome
      {4, 0.44f, 0.36f, 4, 0.36f, 0.26f, {1, 1, 1, 1}, "Emissive"},           // neon: blocky, glowing
      {6, 0.46f, 0.36f, 6, 0.36f, 0.26f, {0.6f, 0.4f, 0.05f, 1}, "Emissive"}, // gold
  };
  Cut c = p.folder == "Hands" ? kHands[static_cast<std::size_t>(index) % std::size(kHands)]
                              : kArms[static_cast<std::size_t>(index) % std::size(kArms)];
  return c;
}

void BuildGarment(GameObject& root, const ProductRecord& p, int index) {
  const Cut cut = CutFor(p, index);
  engine::World& world = root.world();
  GameObject* rig = Node(world, &root.transform(), "Rig");
  const std::string base = p.folder + "/" + p.description;
  const auto main = MakeMaterial(p.description, p.tint, cut.shader);
  const auto trim = MakeMaterial(p.description + "Trim", cut.trim, cut.shader);
  const bool hands = p.folder == "Hands";
  const float length = hands ? 0.5f : 1.6f;
  GameObject* piece0 = Node(world, &rig->transform(), hands ? "Palm" : "Sleeve");
  auto* r0 = piece0->AddComponent<engine::SkinnedMeshRenderer>();
  r0->SetSharedMesh(PrismMesh(base + "/0", cut.sides, cut.bottom, cut.top, length));
  r0->SetSharedMaterials({main, trim});
  GameObject* piece1 = Node(world, &rig->transform(), hands ? "Fingers" : "Cuff");
  auto* r1 = piece1->AddComponent<engine::SkinnedMeshRenderer>();
  r1->SetSharedMesh(PrismMesh(base + "/1", cut.trimSides, cut.trimBottom, cut.trimTop, hands ? 0.35f : 0.25f));
  r1->SetSharedMaterials({hands ? main : trim, trim});
}

}  // namespace

void RegisterGarmentTemplates() {
  for (const char* folder : {"Arms", "Hands"}) {
    const std::vector<ProductRecord> garments = CreditWallet::ProductsIn(folder);
    for (std::size_t i = 0; i < garments.size(); ++i) {
      const ProductRecord record = garments[i];
      const int index = static_cast<int>(i);
      engine::Resources::RegisterTemplate(std::string(folder) + "/" + record.description,
                                          [record, index](GameObject& root) { BuildGarment(root, record, index); });
    }
  }
}

}  // namespace VantorGames::scene
