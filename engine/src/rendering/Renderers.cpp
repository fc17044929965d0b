// Renderers, cameras, lights and in-world texts, and the per-world registry the front end
// reads them from. Components register while enabled, in the order they were enabled.
#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Trace.h"
#include "engine/Transform.h"
#include "engine/Rendering.h"

namespace engine {

namespace {
// Keeps the per-world lists of enabled renderers, cameras, lights, particle systems and texts, and
// gives renderers private copies of their materials on demand. A component enters its list in
// OnEnable and leaves it in OnDisable, OnDestroy or its destructor, whichever comes first. Its
// system_ pointer is set while it is listed and null otherwise, which makes repeated removal
// harmless. The registry clears those pointers when it dies, so component and registry may be
// destroyed in either order. Each frame LateFrame advances the listed particle systems.
template <class T>
void AddOnce(std::vector<T*>& v, T* p) {
  if (std::find(v.begin(), v.end(), p) == v.end()) v.push_back(p);
}
// Keeps the order of the rest and does nothing if p is not in the list.
template <class T>
void Erase(std::vector<T*>& v, T* p) {
  v.erase(std::remove(v.begin(), v.end(), p), v.end());
}
RenderingSystem& SystemOf(Component& c) { return c.gameObject().world().System<RenderingSystem>(); }
}  // namespace

// --- Renderer ------------------------------------------------------------------------------

Renderer::~Renderer() {
  // Does nothing after a normal disable, which has already cleared system_. It matters for a
  // renderer destroyed while still listed, whose address would otherwise stay in the registry.
  if (system_) system_->Remove(*this);
}
void Renderer::OnEnable() { SystemOf(*this).Add(*this); }
void Renderer::OnDisable() {
  if (system_) system_->Remove(*this);
}
void Renderer::OnDestroy() { OnDisable(); }

// Gives the material in slot 0 without copying it, so a change made through it shows on every
// renderer that shares it. Null if there is no slot or the slot is empty.
std::shared_ptr<Material> Renderer::sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }

// Replaces slot 0 only. Clearing its flag makes the next material() call copy the new material
// instead of writing to the shared one.
void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
  if (materials_.empty()) {
    materials_.push_back(std::move(m));
    instanced_.push_back(false);
  } else {
    materials_[0] = std::move(m);
    instanced_[0] = false;
  }
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> ms) {
  materials_ = std::move(ms);
  // The flags must stay as long as the material list, since both are indexed together.
  instanced_.assign(materials_.size(), false);
}

// The first call swaps slot 0 for a private copy, "Steel" becoming "Steel (Instance)", and later
// calls return that copy. Even a caller that only reads splits the renderer from the shared
// material; sharedMaterial() does not.
std::shared_ptr<Material> Renderer::material() {
  if (materials_.empty()) SetSharedMaterial(std::make_shared<Material>("Default-Material"));
  if (!instanced_[0]) {
    auto own = materials_[0] ? std::make_shared<Material>(*materials_[0]) : std::make_shared<Material>("Default-Material");
    own->name += " (Instance)";
    materials_[0] = std::move(own);
    instanced_[0] = true;
  }
  return materials_[0];
}

// Makes private copies for all slots, leaving those already copied as they are, so earlier changes
// to them survive.
const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
  if (materials_.empty()) material();
  for (std::size_t i = 0; i < materials_.size(); ++i) {
    if (instanced_[i]) continue;
    auto own = materials_[i] ? std::make_shared<Material>(*materials_[i]) : std::make_shared<Material>("Default-Material");
    own->name += " (Instance)";
    materials_[i] = std::move(own);
    instanced_[i] = true;
  }
  return materials_;
}

// Reads the shared material directly, so asking for the colour makes no copy. Without a material
// it is white.
Color Renderer::GetTweenColor() const {
  return !materials_.empty() && materials_[0] ? materials_[0]->color() : Color::white();
}
// Goes through material(), so a tween colours this renderer alone and copies the material once,
// not at each step.
void Renderer::SetTweenColor(Color c) { material()->SetColor(c); }

// With a null material no slot is made, and material() supplies the default on first use.
MeshRenderer::MeshRenderer(PrimitiveType type, std::shared_ptr<Material> m) : mesh_(Mesh::Primitive(type)) {
  if (m) SetSharedMaterial(std::move(m));
}

// --- Camera ----------------------------------------------------------------------------------

Camera::~Camera() {
  if (system_) system_->Remove(*this);
}
void Camera::OnEnable() { SystemOf(*this).Add(*this); }
void Camera::OnDisable() {
  if (system_) system_->Remove(*this);
}
void Camera::OnDestroy() { OnDisable(); }

// The first match in the order of enabling wins; depth plays no part. Null without a current
// world, a registry or a tagged camera.
Camera* Camera::main() {
  World* w = World::Current();
  RenderingSystem* s = w ? w->FindSystem<RenderingSystem>() : nullptr;
  if (!s) return nullptr;
  for (Camera* c : s->cameras())
    if (c->gameObject().CompareTag("MainCamera")) return c;
  return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
  World* w = World::Current();
  RenderingSystem* s = w ? w->FindSystem<RenderingSystem>() : nullptr;
  if (!s) return {};
  // Sorts a copy, as the registry's own order decides which camera main() finds. Cameras of equal
  // depth keep the order of enabling: A, B, C with depths 1, 0, 1 come out as B, A, C.
  std::vector<Camera*> out = s->cameras();
  std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  return out;
}

// --- Light -----------------------------------------------------------------------------------

Light::~Light() {
  if (system_) system_->Remove(*this);
}
void Light::OnEnable() { SystemOf(*this).Add(*this); }
void Light::OnDisable() {
  if (system_) system_->Remove(*this);
}
void Light::OnDestroy() { OnDisable(); }

// --- TextMesh --------------------------------------------------------------------------------

TextMesh::~TextMesh() {
  if (system_) system_->Remove(*this);
}
void TextMesh::OnEnable() { SystemOf(*this).Add(*this); }
void TextMesh::OnDisable() {
  if (system_) system_->Remove(*this);
}
void TextMesh::OnDestroy() { OnDisable(); }

// Setting the same text again leaves no trace entry, so a caller may set it every frame.
void TextMesh::SetText(std::string t) {
  if (t == text_) return;
  text_ = std::move(t);
  nlohmann::ordered_json fields;
  fields["object"] = gameObject().name;
  fields["value"] = text_;
  Trace::Emit("text", fields);
}

// --- RenderingSystem -------------------------------------------------------------------------

RenderingSystem::RenderingSystem(World& world) : world_(world) {}

// Components that outlive the registry find a null pointer in their destructors and do not call
// into freed memory.
RenderingSystem::~RenderingSystem() {
  for (Renderer* r : renderers_) r->system_ = nullptr;
  for (Camera* c : cameras_) c->system_ = nullptr;
  for (Light* l : lights_) l->system_ = nullptr;
  for (ParticleSystem* p : particles_) p->system_ = nullptr;
  for (TextMesh* t : texts_) t->system_ = nullptr;
}

void RenderingSystem::LateFrame(float dt) {
  // Walks a snapshot, so particle systems added or removed during the loop do not upset the
  // iteration. One added meanwhile waits for the next frame, and a Ref that no longer resolves is
  // skipped.
  std::vector<Ref<ParticleSystem>> list(particles_.begin(), particles_.end());
  for (auto& r : list)
    if (ParticleSystem* p = r.get()) p->Simulate(dt);
}

// List entry and back pointer change together here and in Remove; the destructors rely on the two
// agreeing.
void RenderingSystem::Add(Renderer& r) { AddOnce(renderers_, &r), r.system_ = this; }
void RenderingSystem::Remove(Renderer& r) { Erase(renderers_, &r), r.system_ = nullptr; }
void RenderingSystem::Add(Camera& c) { AddOnce(cameras_, &c), c.system_ = this; }
void RenderingSystem::Remove(Camera& c) { Erase(cameras_, &c), c.system_ = nullptr; }
void RenderingSystem::Add(Light& l) { AddOnce(lights_, &l), l.system_ = this; }
void RenderingSystem::Remove(Light& l) { Erase(lights_, &l), l.system_ = nullptr; }
void RenderingSystem::Add(ParticleSystem& p) { AddOnce(particles_, &p), p.system_ = this; }
void RenderingSystem::Remove(ParticleSystem& p) { Erase(particles_, &p), p.system_ = nullptr; }
void RenderingSystem::Add(TextMesh& t) { AddOnce(texts_, &t), t.system_ = this; }
void RenderingSystem::Remove(TextMesh& t) { Erase(texts_, &t), t.system_ = nullptr; }

}  // namespace engine
