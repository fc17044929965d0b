// UI drawing: every rectangle becomes one quad whose fragment shader draws its shape
// (plain, rounded, disc, ring, coin, text coverage, highlight) and applies the image fill,
// so a whole screen of windows costs one draw call.
#include "render/UIRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <set>

#include "engine/GameObject.h"

namespace frontend {

namespace {

// Collects UI quads on the CPU and sends them to the GPU in batches. DrawOverlay and
// AddWorldCanvas pass each item to AddItem, which sorts it into text, glyph or shape and appends
// six vertices through AddRect or AddTextQuad. Flush uploads the shared vertex list, draws it and
// empties it. Vertices paint in the order they were added, so halos, faces, outlines and labels
// must be appended back to front. In-world use runs BeginWorld, then any adds, then FlushWorld,
// with no DrawOverlay in between because it clears the same list.
constexpr const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aShape;
layout(location = 5) in vec4 aFill;
layout(location = 6) in vec2 aSize;
uniform mat4 uTransform;
out vec2 vUV; out vec2 vLocal; out vec4 vColor; flat out vec4 vShape; flat out vec4 vFill; flat out vec2 vSize;
void main() {
  vUV = aUV; vLocal = aLocal; vColor = aColor; vShape = aShape; vFill = aFill; vSize = aSize;
  gl_Position = uTransform * vec4(aPos, 1.0);
}
)";

// Shapes are measured as signed distances: negative inside, zero on the edge. Coverage is
// clamp(0.5 - d), so a pixel centred on the edge gets 0.5 and the border softens over one unit of
// vSize. The fill mask multiplies that coverage: for a radial fill it compares the angle swept
// from the start direction with the amount, so a full circle at 0.25 shows the first quarter turn.
// Nearly transparent pixels are discarded and so write neither colour nor depth. The mode numbers
// must match those given by ShapeFor, AddItem, AddTextQuad and DrawOverlay.
constexpr const char* kFragment = R"(#version 330 core
in vec2 vUV; in vec2 vLocal; in vec4 vColor; flat in vec4 vShape; flat in vec4 vFill; flat in vec2 vSize;
uniform sampler2D uAtlas;
uniform float uGlow;
uniform vec3 uArena;
layout(location = 0) out vec4 oColor;
layout(location = 1) out vec4 oGlow;
const float TAU = 6.28318531;

float box(vec2 p, vec2 h, float r) {
  vec2 q = abs(p) - h + r;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

vec2 dirOf(int i) { return i == 0 ? vec2(0, -1) : i == 1 ? vec2(1, 0) : i == 2 ? vec2(0, 1) : vec2(-1, 0); }

float fillMask() {
  int method = int(vFill.x + 0.5);
  if (method == 0) return 1.0;
  float amount = vFill.w;
  if (amount <= 0.0) return 0.0;
  int origin = int(vFill.y + 0.5);
  bool cw = vFill.z > 0.5;
  vec2 p = vLocal;
  if (method == 1) return step(origin == 0 ? p.x : 1.0 - p.x, amount);
  if (method == 2) return step(origin == 0 ? p.y : 1.0 - p.y, amount);
  vec2 c; vec2 start; float span;
  if (method == 5) {
    c = vec2(0.5); start = dirOf(origin); span = 1.0;
  } else if (method == 4) {
    // Half circle about the middle of the origin edge: bottom, left, top, right.
    vec2 edge = origin == 0 ? vec2(0.5, 0) : origin == 1 ? vec2(0, 0.5) : origin == 2 ? vec2(0.5, 1) : vec2(1, 0.5);
    vec2 inward = normalize(vec2(0.5) - edge);
    c = edge; start = cw ? vec2(-inward.y, inward.x) : vec2(inward.y, -inward.x); span = 0.5;
  } else {
    // Quarter circle about the origin corner: bottom left, top left, top right, bottom right.
    vec2 corner = origin == 0 ? vec2(0, 0) : origin == 1 ? vec2(0, 1) : origin == 2 ? vec2(1, 1) : vec2(1, 0);
    vec2 a = vec2(corner.x < 0.5 ? 1.0 : -1.0, 0.0), b = vec2(0.0, corner.y < 0.5 ? 1.0 : -1.0);
    // Clockwise starts on the edge whose turn toward the other edge is clockwise.
    bool aFirst = (a.x * b.y - a.y * b.x) < 0.0;
    c = corner; start = (aFirst == cw) ? a : b; span = 0.25;
  }
  vec2 d = (p - c) * vSize;
  float ang = atan(d.y, d.x) - atan(start.y, start.x);
  if (cw) ang = -ang;
  ang = mod(ang + TAU, TAU);
  if (length(d) < 0.5) ang = 0.0;
  return step(ang / (TAU * span), amount);
}

void main() {
  int mode = int(vShape.x + 0.5);
  vec2 p = (vLocal - 0.5) * vSize;
  vec2 halfSize = vSize * 0.5;
  float rad = min(halfSize.x, halfSize.y);
  vec4 col = vColor;
  float cover = 1.0;
  if (mode == 1) {
    float r = min(vShape.y, rad);
    float d = box(p, halfSize, r);
    cover = clamp(0.5 - d, 0.0, 1.0);
    if (vShape.z > 0.0) {
      // A lit rim: the neon edge of panels and buttons. Grey and dark faces take the
      // arena's colour, coloured ones a brighter shade of their own.
      float rim = clamp(0.5 - abs(d + vShape.z * 0.5) + vShape.z * 0.5, 0.0, 1.0);
      float sat = max(col.r, max(col.g, col.b)) - min(col.r, min(col.g, col.b));
      vec3 edge = sat < 0.15 ? mix(uArena, vec3(1.0), 0.25) : min(col.rgb * 1.6 + 0.2, vec3(1.0));
      col.rgb = mix(col.rgb, edge, rim);
      col.a = mix(col.a, max(col.a, 0.9), rim);
    }
  } else if (mode == 2) {
    cover = clamp(0.5 - (length(p) - rad), 0.0, 1.0);
  } else if (mode == 3) {
    float t = rad * vShape.y;
    float d = abs(length(p) - (rad - t * 0.5)) - t * 0.5;
    cover = clamp(0.5 - d, 0.0, 1.0);
  } else if (mode == 4) {
    cover = texture(uAtlas, vUV).r;
  } else if (mode == 5) {
    // A coin: gold face, darker inner ring, a light catch at the top left.
    float l = length(p);
    cover = clamp(0.5 - (l - rad), 0.0, 1.0);
    float ring = 1.0 - clamp(abs(l - rad * 0.72) - rad * 0.06, 0.0, 1.0);
    vec3 face = col.rgb * vec3(1.0, 0.82, 0.25);
    face = mix(face, face * 0.6, ring);
    face += 0.35 * smoothstep(rad * 0.9, 0.0, length(p - vec2(-0.35, 0.35) * rad));
    col.rgb = min(face, vec3(1.0));
  } else if (mode == 6) {
    // Selection highlight: a rounded stroke (width y, radius z) inset by the glow's reach
    // (w), with a soft glow outside it.
    float reach = vShape.w;
    float d = box(p, halfSize - reach, min(vShape.z, rad));
    float stroke = clamp(vShape.y * 0.5 + 0.5 - abs(d), 0.0, 1.0);
    float glow = d > 0.0 ? exp(-d / max(reach * 0.35, 1.0)) * 0.5 : 0.0;
    cover = max(stroke, glow);
  } else if (mode == 7) {
    // Soft glow behind a shape (toasts, lit buttons).
    float d = box(p, halfSize * 0.8, rad * 0.5);
    cover = exp(-max(d, 0.0) / max(rad * 0.25, 1.0)) * (d < 0.0 ? 1.0 : 0.8);
  } else if (mode == 8) {
    // A speaker: body and cone, with sound waves when on (y = 1) or a cross when off.
    vec2 q = p / rad;
    float body = box(q - vec2(-0.5, 0.0), vec2(0.14, 0.2), 0.03);
    float t = clamp((q.x + 0.36) / 0.4, 0.0, 1.0);
    float cone = max(max(-0.36 - q.x, q.x - 0.04), abs(q.y) - mix(0.2, 0.52, t));
    float d = min(body, cone);
    if (vShape.y > 0.5) {
      vec2 w = q - vec2(0.02, 0.0);
      float r = length(w);
      float arcs = min(abs(r - 0.32), abs(r - 0.58)) - 0.06;
      arcs = max(arcs, abs(w.y) - w.x * 1.1);
      d = min(d, arcs);
    } else {
      vec2 w = abs(q - vec2(0.5, 0.0));
      float cross = abs(w.x - w.y) * 0.7071 - 0.06;
      cross = max(cross, max(w.x, w.y) - 0.24);
      d = min(d, cross);
    }
    cover = clamp(0.5 - d * rad, 0.0, 1.0);
  }
  float a = col.a * cover * fillMask();
  if (a <= 0.002) discard;
  oColor = vec4(col.rgb, a);
  oGlow = vec4(col.rgb * uGlow, a * uGlow);
}
)";

// What a named sprite looks like. Unknown names draw as rounded rectangles.
struct SpriteShape {
  // Branch number in the fragment shader; 0 matches no branch there and leaves the full rectangle
  // covered.
  float mode;
  float p0;  // radius (px, at scale 1) or ring thickness (fraction of the radius)
  float p1;  // rim width (px, at scale 1)
  // When this is set AddItem returns before it reads the mode and both parameters.
  const char* glyph = nullptr;  // drawn as text instead of a shape
};

// Matching is exact and case-sensitive. An empty name gives mode 0, which AddItem may still turn
// into a rounded panel.
SpriteShape ShapeFor(const std::string& sprite) {
  if (sprite.empty()) return {0, 0, 0};
  if (sprite == "ring") return {3, 0.14f, 0};
  if (sprite == "circle" || sprite == "disc" || sprite == "dot" || sprite == "round") return {2, 0, 0};
  if (sprite == "credit" || sprite == "coin") return {5, 0, 0};
  if (sprite == "credit_plus") return {0, 0, 0, "+1"};
  if (sprite == "hand" || sprite == "pointer") return {0, 0, 0, "\xE2\x98\x9D"};  // U+261D
  if (sprite == "panel" || sprite == "window") return {1, 36, 4};
  if (sprite == "button") return {1, 28, 3};
  // The shader limits the radius to half the shorter side, so 1000 means fully round ends at
  // ordinary sizes.
  if (sprite == "pill") return {1, 1000, 3};
  if (sprite == "glow") return {7, 0, 0};
  // Here p0 is a switch, not a length: 1 draws sound waves and 0 draws the cross.
  if (sprite == "audio_on" || sprite == "sound_on") return {8, 1, 0};
  if (sprite == "audio_off" || sprite == "sound_off") return {8, 0, 0};
  return {1, 22, 0};
}

// Normal and Selected keep their colour, since selection is shown by the outline in DrawOverlay. A
// channel of 0.5 becomes 0.63 when highlighted and 0.36 when pressed.
engine::Color Tint(engine::Color c, engine::SelectionState s) {
  float k = 1, ka = 1;
  switch (s) {
    case engine::SelectionState::Highlighted: k = 1.18f; break;
    case engine::SelectionState::Pressed: k = 0.72f; break;
    case engine::SelectionState::Disabled: k = 0.7f; ka = 0.5f; break;
    default: break;
  }
  // The added 0.04 lets a black face brighten too, which multiplying alone could not do. The
  // result is capped at 1.
  auto lift = [k](float v) { return std::min(1.f, v * k + (k > 1 ? 0.04f : 0.f)); };
  return {lift(c.r), lift(c.g), lift(c.b), c.a * ka};
}

// A rectangle shrunk about its centre (pressed controls sink a little).
engine::Rect Shrink(const engine::Rect& r, float k) {
  // At k = 0.96 a 200 by 50 rectangle becomes 192 by 48 and moves in by 4 and 1, so its centre
  // stays put.
  const float w = r.width * k, h = r.height * k;
  return {r.x + (r.width - w) * 0.5f, r.y + (r.height - h) * 0.5f, w, h};
}

FontFace FaceOf(engine::FontStyle s) {
  switch (s) {
    case engine::FontStyle::Bold: return FontFace::Bold;
    case engine::FontStyle::Italic: return FontFace::Italic;
    case engine::FontStyle::BoldAndItalic: return FontFace::BoldItalic;
    default: return FontFace::Regular;
  }
}

}  // namespace

using engine::TextAnchor;

// The GL context must still be current here. Handles left at zero are skipped, so an object that
// was never initialised makes no GL calls.
UIRenderer::~UIRenderer() {
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (program_) glDeleteProgram(program_);
}

// Needs a current GL context. If the program cannot be built it returns false before creating any
// buffer, and Flush then drops its vertices instead of drawing.
bool UIRenderer::Init() {
  program_ = gl::BuildProgram("ui", kVertex, kFragment);
  if (!program_) return false;
  uTransform_ = gl::Uniform(program_, "uTransform");
  uAtlas_ = gl::Uniform(program_, "uAtlas");
  uGlow_ = gl::Uniform(program_, "uGlow");
  uArena_ = gl::Uniform(program_, "uArena");
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const GLsizei stride = sizeof(Vertex);
  // The offset is a byte position in the buffer bound to GL_ARRAY_BUFFER at the time of the call,
  // so both the vertex array and the buffer have to be bound first.
  auto attr = [stride](GLuint index, int count, std::size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, count, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
  };
  // Each call names the first field of a group and reads its neighbours after it, so r also covers
  // g, b and a. Reordering Vertex or changing a location in kVertex means changing these calls as
  // well.
  attr(0, 3, offsetof(Vertex, x));
  attr(1, 2, offsetof(Vertex, u));
  attr(2, 2, offsetof(Vertex, lx));
  attr(3, 4, offsetof(Vertex, r));
  attr(4, 4, offsetof(Vertex, mode));
  attr(5, 4, offsetof(Vertex, fill));
  attr(6, 2, offsetof(Vertex, w));
  glBindVertexArray(0);
  return true;
}

void UIRenderer::AddRect(const engine::Rect& r, engine::Color c, float mode, float p0, float p1, float p2,
                         const float* fill) {
  // Empty or invisible rectangles add no vertices, so callers need not test for them.
  if (r.width <= 0 || r.height <= 0 || c.a <= 0.001f) return;
  // Without a fill the method is 0, for which the shader skips masking.
  const float f[4] = {fill ? fill[0] : 0, fill ? fill[1] : 0, fill ? fill[2] : 0, fill ? fill[3] : 1};
  // Shape, fill and size are repeated in every corner because the shader reads them as flat
  // values, taken from a single vertex of each triangle.
  auto v = [&](float lx, float ly) {
    return Vertex{r.x + r.width * lx, r.y + r.height * ly, 0, 0, 0, lx, ly, c.r, c.g, c.b, c.a, mode, p0, p1, p2,
                  f[0], f[1], f[2], f[3], r.width, r.height};
  };
  // Corners run bottom left, bottom right, top right, top left. Both triangles share the a to cc
  // diagonal and wind counter-clockwise with y up.
  const Vertex a = v(0, 0), b = v(1, 0), cc = v(1, 1), d = v(0, 1);
  vertices_.insert(vertices_.end(), {a, b, cc, a, cc, d});
}

void UIRenderer::AddTextQuad(const TextEntry& e, float x, float y, float w, float h, engine::Color c) {
  // The atlas holds rows top first: the quad's top edge takes v0.
  auto v = [&](float lx, float ly, float u, float vv) {
    return Vertex{x + w * lx, y + h * ly, 0, u, vv, lx, ly, c.r, c.g, c.b, c.a, 4, 0, 0, 0, 0, 0, 0, 1, w, h};
  };
  // The bottom corners take v1 and the top ones v0, since screen y grows upward while the atlas
  // rows run downward.
  const Vertex a = v(0, 0, e.u0, e.v1), b = v(1, 0, e.u1, e.v1), cc = v(1, 1, e.u1, e.v0), d = v(0, 1, e.u0, e.v0);
  vertices_.insert(vertices_.end(), {a, b, cc, a, cc, d});
}

// Works on its own copy of the key, so the caller's size is untouched. What is remembered is the
// chosen size, not the entry pointer, because the atlas may be emptied at the start of a later
// frame.
const TextEntry* UIRenderer::Fit(TextKey key, float maxWidth, float maxHeight, TextAtlas& atlas) {
  // Built before the loop changes pixelSize, so the same request finds its result next time.
  std::string id = key.text;
  // maxWidth is not listed because AddText derives wrapWidth from the same value. The separator
  // keeps neighbouring numbers apart: 1 and 12 cannot read as 11 and 2.
  for (int v : {static_cast<int>(key.face), key.pixelSize, key.wrapWidth, static_cast<int>(key.align),
                static_cast<int>(maxHeight)})
    id += '\x1f' + std::to_string(v);
  if (auto it = fitted_.find(id); it != fitted_.end()) {
    key.pixelSize = it->second;
    return atlas.Get(key);
  }
  // A text too big for its rectangle is drawn smaller, down to half its size, rather than
  // spilling over its neighbours.
  const int smallest = std::max(4, key.pixelSize / 2);
  const TextEntry* e = atlas.Get(key);
  for (int tries = 0; e && tries < 6 && key.pixelSize > smallest; ++tries) {
    const float h = static_cast<float>(e->height), w = static_cast<float>(e->width);
    // A small overflow is tolerated, so a text that nearly fits is not rendered again for a pixel
    // or two.
    const bool tall = h > maxHeight * 1.06f, wide = w > maxWidth * 1.04f;
    if (!tall && !wide) break;
    float k = 1;
    // Smaller wrapped text also needs fewer lines, so its height falls roughly with the square of
    // the size. With 100 available and 196 used the factor is about 0.71, taking size 40 to 28.
    if (tall) k = std::min(k, std::sqrt(maxHeight / h));
    if (wide) k = std::min(k, maxWidth / w);
    // The upper limit makes every try shrink by at least 6 percent, and the lower one stops a
    // single measurement from cutting the size by more than half.
    k = std::clamp(k, 0.5f, 0.94f);
    key.pixelSize = std::max(smallest, static_cast<int>(static_cast<float>(key.pixelSize) * k));
    e = atlas.Get(key);
  }
  // Bounds the memory used by changing texts such as counters. After a clear, each text is
  // measured again the next time it is drawn.
  if (fitted_.size() > 4096) fitted_.clear();
  // Stored even when the last try still overflowed or gave no entry, so the search is not repeated
  // for this request.
  fitted_.emplace(std::move(id), key.pixelSize);
  return e;
}

// The incoming rectangle is already on screen with every scale applied. The text is laid out at
// its unscaled size, then the finished quad is stretched and placed by its anchor.
void UIRenderer::AddText(const engine::Text& text, const engine::Rect& rect, engine::Color c, float unitScale,
                         TextAtlas& atlas) {
  if (text.text().empty() || c.a <= 0.001f) return;
  const engine::RectTransform* rt = text.rectTransform();
  // Raster at the layout size; a transform's scale (a pulse, a pop) only stretches the quad,
  // so tweening a label's scale renders nothing new.
  float scale = 1;
  if (rt) {
    const engine::Rect layout = rt->rect();
    // With a layout width of 200, a unitScale of 1.5 and a rectangle 330 wide, the transform's own
    // scale is 330 / 300 = 1.1.
    if (layout.width > 0.01f) scale = rect.width / (layout.width * unitScale);
  }
  // Written as a negation so that a NaN scale is rejected along with zero and negative ones,
  // before the divisions below.
  if (!(scale > 0.01f)) return;
  const int px = static_cast<int>(std::lround(static_cast<float>(text.fontSize) * unitScale));
  const TextAnchor a = text.alignment;
  // Anchors count row by row from the top left, three to a row: value 5 gives column 2 and row 1,
  // the middle of the right side.
  const int col = static_cast<int>(a) % 3, row = static_cast<int>(a) / 3;
  TextKey key;
  key.text = text.text();
  key.face = FaceOf(text.fontStyle);
  key.pixelSize = px;
  // Dividing the scale out keeps the wrap width, and with it the atlas key, steady during a tween:
  // 330 / 1.1 is 300 again.
  key.wrapWidth = static_cast<int>(rect.width / scale);
  key.align = col == 0 ? TextAlign::Left : col == 2 ? TextAlign::Right : TextAlign::Center;
  const TextEntry* e = Fit(key, rect.width / scale, rect.height / scale, atlas);
  if (!e) return;
  const float w = static_cast<float>(e->width) * scale, h = static_cast<float>(e->height) * scale;
  const float x = col == 0 ? rect.x : col == 2 ? rect.xMax() - w : rect.x + (rect.width - w) * 0.5f;
  // With y up, row 0 hangs the text from the top edge and row 2 rests it on the bottom.
  const float y = row == 0 ? rect.yMax() - h : row == 2 ? rect.y : rect.y + (rect.height - h) * 0.5f;
  AddTextQuad(*e, std::round(x), std::round(y), w, h, c);
}

// Rectangle, colour and unitScale must share one unit: screen pixels for the overlay, canvas units
// for world canvases. Later steps overwrite what earlier ones chose, so the order of the image
// steps matters.
void UIRenderer::AddItem(const engine::UIDrawItem& item, float unitScale, TextAtlas& atlas, double time) {
  if (!item.graphic) return;
  engine::Rect rect = item.screenRect;
  engine::Color c = item.graphic->color;
  engine::SelectionState state = engine::SelectionState::Normal;
  // True for the graphic on the control's own object, false for children such as its label. Both
  // are tinted and sink when pressed, but only the face gets the halo and the rounder corners.
  const bool controlFace = item.control && &item.graphic->gameObject() == &item.control->gameObject();
  if (item.control) {
    state = item.control->state();
    c = Tint(c, state);
    if (state == engine::SelectionState::Pressed) rect = Shrink(rect, 0.96f);
  }
  if (auto* text = dynamic_cast<const engine::Text*>(item.graphic)) {
    AddText(*text, rect, c, unitScale, atlas);
    return;
  }
  auto* image = dynamic_cast<const engine::Image*>(item.graphic);
  if (!image) {
    AddRect(rect, c, 0);
    return;
  }
  float fill[4] = {0, 0, 0, 1};
  if (image->type == engine::ImageType::Filled) {
    // Shifted by one because the shader keeps 0 for no fill, so an enum value of 0 arrives as
    // method 1.
    fill[0] = 1.f + static_cast<float>(image->fillMethod);
    fill[1] = static_cast<float>(image->fillOrigin);
    fill[2] = image->fillClockwise ? 1.f : 0.f;
    fill[3] = image->fillAmount();
  }
  SpriteShape shape = ShapeFor(image->sprite);
  if (shape.glyph) {
    // A symbol sprite: the glyph fills the rectangle.
    TextKey key;
    key.text = shape.glyph;
    key.face = FontFace::Bold;
    key.pixelSize = std::max(4, static_cast<int>(rect.height));
    if (const TextEntry* e = atlas.Get(key)) {
      float w = static_cast<float>(e->width), h = static_cast<float>(e->height);
      // The smaller ratio keeps the glyph's proportions inside the rectangle: a 40 by 75 glyph in
      // 60 by 60 uses 0.8 and becomes 32 by 60.
      const float k = std::min(rect.width / w, rect.height / h);
      w *= k;
      h *= k;
      AddTextQuad(*e, rect.x + (rect.width - w) * 0.5f, rect.y + (rect.height - h) * 0.5f, w, h, c);
    }
    return;
  }
  float p0 = shape.p0 * unitScale, p1 = shape.p1 * unitScale;
  if (image->sprite.empty()) {
    // Plain images are styled as the game's windows are: backdrops stay square, panels
    // and control faces get rounded corners and a lit rim.
    const bool backdrop = rect.width >= screenW_ * 0.95f && rect.height >= screenH_ * 0.95f;
    const float small = std::min(rect.width, rect.height);
    // World canvases and lines up to 2 pixels thin also stay plain rectangles.
    if (!backdrop && !worldPass_ && small > 2.f) {
      shape.mode = 1;
      // At unitScale 1 a control face 40 high gets a radius of 20, so its ends are fully round,
      // while a panel with the same short side gets 10.
      p0 = controlFace ? std::min(small * 0.5f, 30.f * unitScale) : std::min(small * 0.25f, 36.f * unitScale);
      // The rim is dropped on small pieces, where it would cover much of the face, and is never
      // thinner than 1.5 elsewhere.
      p1 = small > 24.f * unitScale ? std::max(1.5f, 3.f * unitScale) : 0.f;
    }
  } else if (shape.mode == 3 || shape.mode == 8) {
    // Undoes the unitScale multiplication above, which is meant only for lengths.
    p0 = shape.p0;  // a ring's thickness is a fraction of its radius; the speaker's state
  }
  // Added before the face so that the face paints over its middle.
  if (controlFace && shape.mode == 1 && c.a > 0.05f && state != engine::SelectionState::Disabled) {
    // A soft halo in the arena colour behind control faces, brighter under the pointer.
    const bool lit = state == engine::SelectionState::Highlighted || state == engine::SelectionState::Selected;
    const float reach = 26.f * unitScale;
    // A 200 by 60 face at unitScale 1 gets a 252 by 112 halo. Its strength stays constant down to
    // a face alpha of 0.5 and fades with the face below that.
    AddRect({rect.x - reach, rect.y - reach, rect.width + reach * 2, rect.height + reach * 2},
            {arena_.r, arena_.g, arena_.b, (lit ? 0.42f : 0.16f) * std::min(1.f, c.a * 2.f)}, 7);
  }
  // Shapes are centred in the largest square that fits, while mode 0 still stretches over the
  // whole rectangle. The halo above was sized before this step.
  if (image->preserveAspect && shape.mode != 0) {
    const float side = std::min(rect.width, rect.height);
    rect = {rect.x + (rect.width - side) * 0.5f, rect.y + (rect.height - side) * 0.5f, side, side};
  }
  (void)time;
  AddRect(rect, c, shape.mode, p0, p1, 0, fill);
}

// Blending, depth testing and the render target are left as the caller set them.
void UIRenderer::Flush(const Mat4& transform, GLuint atlasTexture, bool glowTarget) {
  // Clears here too, so vertices that cannot be drawn do not pile up from frame to frame.
  if (vertices_.empty() || !program_) {
    vertices_.clear();
    return;
  }
  glUseProgram(program_);
  glUniformMatrix4fv(uTransform_, 1, GL_FALSE, transform.data());
  // Sampler value 0 refers to texture unit 0, the unit made active before the atlas is bound.
  glUniform1i(uAtlas_, 0);
  // Zero makes the second output black and fully transparent, so the overlay contributes no glow
  // colour.
  glUniform1f(uGlow_, glowTarget ? 0.7f : 0.f);
  glUniform3f(uArena_, arena_.r, arena_.g, arena_.b);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlasTexture);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // Replaces the whole buffer store on each flush, so the vertex count may differ freely between
  // batches.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
  gl::CountDraw();
  glBindVertexArray(0);
  vertices_.clear();
}

// The items must already be ordered back to front, and consecutive items of one control are
// treated as a group. The toast is appended last and so covers everything else.
void UIRenderer::DrawOverlay(const std::vector<engine::UIDrawItem>& items, int width, int height, TextAtlas& atlas,
                             double wallTime, const Toast* toast) {
  vertices_.clear();
  // AddItem compares image sizes with these to recognise backdrops, so they are set before the
  // loop.
  screenW_ = static_cast<float>(width);
  screenH_ = static_cast<float>(height);
  worldPass_ = false;
  // Remembers which controls have their outline, so one with several items gets a single outline.
  std::set<const engine::Selectable*> highlighted;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const engine::UIDrawItem& item = items[i];
    if (!item.canvas) continue;
    engine::Canvas* root = item.canvas->rootCanvas();
    if (!root || root->renderMode == engine::RenderMode::WorldSpace) continue;
    const float unitScale = root->scaleFactor();
    AddItem(item, unitScale, atlas, wallTime);
    // The selected control (keyboard and gamepad focus) gets a pulsing outline, drawn over
    // its own background and under its label.
    const engine::Selectable* control = item.control;
    if (control && !highlighted.count(control) && control->state() == engine::SelectionState::Selected) {
      // A control with a graphic on its own object gets the outline right after that graphic.
      // Otherwise the last item in its run triggers it, so a control without a background is still
      // marked.
      const bool ownGraphic = !item.graphic || &item.graphic->gameObject() == &control->gameObject();
      const bool lastOfControl = i + 1 == items.size() || items[i + 1].control != control;
      if (ownGraphic || lastOfControl) {
        highlighted.insert(control);
        if (const engine::RectTransform* rt = control->rectTransform()) {
          // A 200 by 60 control at unitScale 1 gets a 256 by 116 quad. The shader insets the
          // stroke by reach, which leaves it 10 outside the control with 18 of room for the glow.
          const float pad = 10.f * unitScale, reach = 18.f * unitScale;
          const engine::Rect r = rt->ScreenRect();
          // Swings between 0.45 and 0.95, repeating about every 1.26 seconds.
          const float pulse = 0.7f + 0.25f * static_cast<float>(std::sin(wallTime * 5.0));
          // Halfway between the arena colour and white, so the outline stays bright even for a
          // dark arena colour.
          const engine::Color edge{0.5f + arena_.r * 0.5f, 0.5f + arena_.g * 0.5f, 0.5f + arena_.b * 0.5f, pulse};
          // For mode 6 the parameters are stroke width, corner radius and glow reach, in that
          // order.
          AddRect({r.x - pad - reach, r.y - pad - reach, r.width + 2 * (pad + reach), r.height + 2 * (pad + reach)}, edge,
                  6, std::max(2.f, 4.f * unitScale), std::min(r.height * 0.5f + pad, 34.f * unitScale), reach);
        }
      }
    }
  }
  if (toast && !toast->text.empty()) {
    // A shorter side of 1080 gives 1.5 and a 33 pixel font. The floor of 0.6 applies below 432
    // pixels.
    const float k = std::max(0.6f, std::min(width, height) / 720.f);
    TextKey key;
    key.text = toast->text;
    key.face = FontFace::Bold;
    key.pixelSize = static_cast<int>(22 * k);
    key.wrapWidth = static_cast<int>(static_cast<float>(width) * 0.8f);
    if (const TextEntry* e = atlas.Get(key)) {
      const float w = static_cast<float>(e->width), h = static_cast<float>(e->height);
      const float x = (static_cast<float>(width) - w) * 0.5f, y = 48.f * k;
      // Full strength until the last half second, then a linear fade: 0.25 seconds left gives 0.5,
      // and a time past the end gives 0.
      const float fade = static_cast<float>(std::clamp(toast->until - wallTime, 0.0, 0.5) / 0.5);
      AddRect({x - 22 * k, y - 14 * k, w + 44 * k, h + 28 * k}, {0.02f, 0.02f, 0.06f, 0.85f * fade}, 1, 1000, 2 * k);
      AddTextQuad(*e, std::round(x), std::round(y), w, h, {1, 1, 1, fade});
    }
  }
  Flush(Mat4::Ortho(static_cast<float>(width), static_cast<float>(height)), atlas.texture(), false);
}

// Only vertices from `first` on are moved, because earlier ones may already be in world space and
// would be transformed twice. The w and h fields keep their untransformed size, which the shader
// uses for radii and edges.
void UIRenderer::TransformSince(std::size_t first, const Mat4& m) {
  for (std::size_t i = first; i < vertices_.size(); ++i) {
    Vertex& v = vertices_[i];
    const engine::Vector3 p = m.TransformPoint({v.x, v.y, v.z});
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
  }
}

void UIRenderer::AddWorldCanvas(const std::vector<engine::UIDrawItem>& items, const engine::Canvas& canvas,
                                const Mat4& canvasToWorld, TextAtlas& atlas) {
  const std::size_t first = vertices_.size();
  // Makes AddItem leave plain images square. It stays set until DrawOverlay resets it.
  worldPass_ = true;
  const float unitScale = canvas.scaleFactor();
  // Falls back to 1 so that a zero scale factor cannot cause a division by zero.
  const float inv = unitScale > 0 ? 1.f / unitScale : 1.f;
  for (const engine::UIDrawItem& item : items) {
    if (!item.canvas || item.canvas->rootCanvas() != &canvas) continue;
    // Items come in pixels of an imagined screen; in the world a canvas unit is the unit.
    engine::UIDrawItem local = item;
    // At a scale factor of 2, an item 300 pixels wide becomes 150 canvas units.
    local.screenRect = {item.screenRect.x * inv, item.screenRect.y * inv, item.screenRect.width * inv,
                        item.screenRect.height * inv};
    // Without a control AddItem applies no tint, press shrink or halo, so world canvases show no
    // control feedback.
    local.control = nullptr;
    AddItem(local, 1.f, atlas, 0);
  }
  TransformSince(first, canvasToWorld);
}

// Unlike AddText it neither wraps nor shrinks: wrapWidth stays 0 and the size comes from the mesh
// alone.
void UIRenderer::AddWorldText(const engine::TextMesh& text, const Mat4& world, TextAtlas& atlas) {
  if (text.text().empty() || text.color.a <= 0.001f) return;
  // Rastered at twice the font size: in-world texts are seen large and close.
  constexpr int kOversample = 2;
  const int col = static_cast<int>(text.anchor) % 3, row = static_cast<int>(text.anchor) / 3;
  TextKey key;
  key.text = text.text();
  key.face = text.bold ? FontFace::Bold : FontFace::Regular;
  key.pixelSize = std::max(4, text.fontSize * kOversample);
  key.align = col == 0 ? TextAlign::Left : col == 2 ? TextAlign::Right : TextAlign::Center;
  const TextEntry* e = atlas.Get(key);
  if (!e) return;
  const float w = static_cast<float>(e->width), h = static_cast<float>(e->height);
  // The anchor point sits at the object's origin, so a left-anchored text extends to the right of
  // it and a top-anchored one hangs below.
  const float x = col == 0 ? 0 : col == 2 ? -w : -w * 0.5f;
  const float y = row == 0 ? -h : row == 2 ? 0 : -h * 0.5f;
  const std::size_t first = vertices_.size();
  AddTextQuad(*e, x, y, w, h, text.color);
  // Divides the oversampling back out: with a characterSize of 0.1 each raster pixel is 0.05
  // units, so a text 200 pixels wide spans 10 units before the world matrix.
  const float k = text.characterSize / static_cast<float>(kOversample);
  // The scale applies first, in the text's own space, and the world matrix then places the result.
  TransformSince(first, world * Mat4::Scale({k, k, k}));
}

// Call it in the same frame as the adds, before the next TextAtlas::BeginFrame, which may empty
// the atlas and invalidate the stored texture coordinates.
void UIRenderer::FlushWorld(const Mat4& viewProj, TextAtlas& atlas) { Flush(viewProj, atlas.texture(), true); }

}  // namespace frontend
