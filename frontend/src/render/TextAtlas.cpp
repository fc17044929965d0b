// SDL2_ttf text into the shared alpha atlas (DejaVu from fonts-dejavu-core).
// Only the coverage is stored; colour is applied when drawing, so recolouring costs nothing.
#include "render/TextAtlas.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

#include "engine/Debug.h"

namespace frontend {

namespace {

// Texels reserved to the right of and below each text, so linear filtering at one text's edge does
// not run straight into its neighbour.
constexpr int kPad = 2;

const char* FontFile(FontFace face) {
  switch (face) {
    case FontFace::Bold: return "DejaVuSans-Bold.ttf";
    case FontFace::Italic: return "DejaVuSans-Oblique.ttf";
    case FontFace::BoldItalic: return "DejaVuSans-BoldOblique.ttf";
    default: return "DejaVuSans.ttf";
  }
}

// The first directory holding the file wins. The error_code overload makes an unreadable path
// count as absent instead of throwing, and an empty result tells Font there is nothing to open.
std::string FontPath(FontFace face) {
  for (const char* dir : {"/usr/share/fonts/truetype/dejavu", "/usr/local/share/fonts/truetype/dejavu"}) {
    std::filesystem::path p = std::filesystem::path(dir) / FontFile(face);
    std::error_code ec;
    if (std::filesystem::exists(p, ec)) return p.string();
  }
  return {};
}

}  // namespace

std::size_t TextKeyHash::operator()(const TextKey& k) const {
  std::size_t h = std::hash<std::string>()(k.text);
  // Shifting the running hash makes the order of the fields matter, so the same two numbers
  // swapped between size and wrap width normally hash differently.
  auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  mix(static_cast<std::size_t>(k.face));
  mix(static_cast<std::size_t>(k.pixelSize));
  mix(static_cast<std::size_t>(k.wrapWidth));
  mix(static_cast<std::size_t>(k.align));
  return h;
}

// Fonts must be closed while SDL_ttf is still running, so TTF_Quit comes last. Deleting the
// texture needs the GL context to be current.
TextAtlas::~TextAtlas() {
  for (auto& [key, font] : fonts_) TTF_CloseFont(font);
  if (texture_) glDeleteTextures(1, &texture_);
  if (ttfReady_) TTF_Quit();
}

bool TextAtlas::Init() {
  if (!TTF_WasInit() && TTF_Init() != 0) {
    engine::Debug::LogError(std::string("Window: SDL_ttf cannot start: ") + TTF_GetError());
    return false;
  }
  ttfReady_ = true;
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  std::vector<unsigned char> zero(static_cast<std::size_t>(kSize) * kSize, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kSize, kSize, 0, GL_RED, GL_UNSIGNED_BYTE, zero.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return true;
}

// Only the bookkeeping is reset: open fonts and the texture stay, and later uploads overwrite the
// old pixels. Entry pointers obtained from Get are invalid afterwards.
void TextAtlas::Clear() {
  entries_.clear();
  shelfY_ = shelfHeight_ = cursorX_ = 0;
}

// Call before the frame's first Get. Get never evicts anything itself, so the coordinates it hands
// out stay good while the frame is being drawn.
void TextAtlas::BeginFrame(std::int64_t frame) {
  frame_ = frame;
  rendersThisFrame_ = 0;
  // Past three quarters of the rows, start afresh: what is still shown is rendered again
  // this frame, and texts no longer shown give their room back.
  if (shelfY_ + shelfHeight_ > kSize * 3 / 4) Clear();
}

// Opened fonts are cached per face and size. A failure is not cached, so the lookup runs again on
// the next call, but one flag covers all faces and the warning appears once.
TTF_Font* TextAtlas::Font(FontFace face, int size) {
  const auto key = std::make_pair(static_cast<int>(face), size);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  const std::string path = FontPath(face);
  TTF_Font* font = path.empty() ? nullptr : TTF_OpenFont(path.c_str(), size);
  if (!font) {
    if (!warnedFont_)
      engine::Debug::LogWarning(std::string("Window: no font ") + FontFile(face) +
                                " (install fonts-dejavu-core); texts are not drawn");
    warnedFont_ = true;
    return nullptr;
  }
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  fonts_.emplace(key, font);
  return font;
}

// Packs left to right in rows as tall as their tallest text. After a 100x20 text at (0,0), a 50x30
// one goes to (102,0) and raises the row to 32, so the next row starts at y = 32.
bool TextAtlas::Place(int w, int h, int* x, int* y) {
  // Refused before the row state changes, so an oversized text does not use up a row.
  if (w + kPad > kSize || h + kPad > kSize) return false;
  if (cursorX_ + w + kPad > kSize) {
    shelfY_ += shelfHeight_;
    shelfHeight_ = 0;
    cursorX_ = 0;
  }
  if (shelfY_ + h + kPad > kSize) return false;
  *x = cursorX_;
  *y = shelfY_;
  cursorX_ += w + kPad;
  shelfHeight_ = std::max(shelfHeight_, h + kPad);
  return true;
}

const TextEntry* TextAtlas::Get(const TextKey& key) {
  if (key.text.empty() || key.pixelSize <= 0 || !texture_) return nullptr;
  if (auto it = entries_.find(key); it != entries_.end()) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  // Only the font size is clamped, not the key: sizes 1 and 4 both render at 4 but keep separate
  // entries.
  TTF_Font* font = Font(key.face, std::clamp(key.pixelSize, 4, 1024));
  if (!font) return nullptr;
  // Alignment is state of the font, which keys with different alignments share, so it is set
  // before each render.
  TTF_SetFontWrappedAlign(font, key.align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                : key.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                : TTF_WRAPPED_ALIGN_CENTER);
  // A wrap width of 0 breaks at newlines only. Negative widths become 0 first, since the unsigned
  // cast would turn them into huge ones.
  SDL_Surface* rendered = TTF_RenderUTF8_Blended_Wrapped(font, key.text.c_str(), SDL_Color{255, 255, 255, 255},
                                                         static_cast<Uint32>(std::max(0, key.wrapWidth)));
  if (!rendered) return nullptr;
  // A fixed 32-bit format guarantees that alpha is the top byte of each pixel, which the copy
  // below relies on.
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(rendered);
  if (!argb) return nullptr;
  int x = 0, y = 0;
  if (!Place(argb->w, argb->h, &x, &y)) {
    if (!warnedFull_)
      engine::Debug::LogWarning("Window: a text of " + std::to_string(argb->w) + "x" + std::to_string(argb->h) +
                                " pixels does not fit the text atlas; it is not drawn");
    warnedFull_ = true;
    SDL_FreeSurface(argb);
    return nullptr;
  }
  std::vector<unsigned char> alpha(static_cast<std::size_t>(argb->w) * static_cast<std::size_t>(argb->h));
  SDL_LockSurface(argb);
  for (int row = 0; row < argb->h; ++row) {
    // Surface rows may be padded, so each row is found by its pitch in bytes, while the alpha
    // buffer is tightly packed.
    const auto* src = reinterpret_cast<const Uint32*>(static_cast<const unsigned char*>(argb->pixels) + row * argb->pitch);
    for (int col = 0; col < argb->w; ++col)
      alpha[static_cast<std::size_t>(row * argb->w + col)] = static_cast<unsigned char>(src[col] >> 24);
  }
  SDL_UnlockSurface(argb);
  glBindTexture(GL_TEXTURE_2D, texture_);
  // With the default alignment of 4, GL would step 8 bytes per row for a text 5 pixels wide and
  // skew it.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, argb->w, argb->h, GL_RED, GL_UNSIGNED_BYTE, alpha.data());
  TextEntry e;
  // Texel positions become 0..1 coordinates: in a 2048 atlas, x = 512 gives 0.25. The padding
  // stays outside the rectangle.
  const float inv = 1.f / static_cast<float>(kSize);
  e.u0 = static_cast<float>(x) * inv;
  e.v0 = static_cast<float>(y) * inv;
  e.u1 = static_cast<float>(x + argb->w) * inv;
  e.v1 = static_cast<float>(y + argb->h) * inv;
  e.width = argb->w;
  e.height = argb->h;
  e.lastUsed = frame_;
  SDL_FreeSurface(argb);
  // Cache hits return earlier, so both counters count only texts actually rasterised and uploaded.
  ++rendersThisFrame_;
  ++totalRenders_;
  return &entries_.emplace(key, e).first->second;
}

}  // namespace frontend
