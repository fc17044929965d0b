// Texts rasterised once by SDL2_ttf into one shared alpha texture, so a frame's texts draw
// in the same batch as the shapes and an unchanged text is never rendered again.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

#include "gl/GL.h"

typedef struct _TTF_Font TTF_Font;

namespace frontend {

enum class FontFace { Regular, Bold, Italic, BoldItalic };
enum class TextAlign { Left, Center, Right };

struct TextKey {
  std::string text;
  FontFace face = FontFace::Regular;
  int pixelSize = 16;
  int wrapWidth = 0;  // pixels; 0 breaks only at newlines
  TextAlign align = TextAlign::Center;
  bool operator==(const TextKey&) const = default;
};

struct TextKeyHash {
  std::size_t operator()(const TextKey& k) const;
};

struct TextEntry {
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // texture coordinates of the top-left and bottom-right
  int width = 0, height = 0;             // pixels
  std::int64_t lastUsed = 0;
};

class TextAtlas {
 public:
  static constexpr int kSize = 2048;
  TextAtlas() = default;
  ~TextAtlas();
  TextAtlas(const TextAtlas&) = delete;
  TextAtlas& operator=(const TextAtlas&) = delete;

  bool Init();
  // Starts a frame; a nearly full atlas is emptied here (never mid-frame, so every
  // texture coordinate handed out in a frame stays valid until it is drawn).
  void BeginFrame(std::int64_t frame);
  // nullptr for an empty text, a missing font or a text that cannot fit.
  const TextEntry* Get(const TextKey& key);
  GLuint texture() const { return texture_; }

  int rendersThisFrame() const { return rendersThisFrame_; }
  std::int64_t totalRenders() const { return totalRenders_; }
  std::size_t entries() const { return entries_.size(); }

 private:
  TTF_Font* Font(FontFace face, int size);
  bool Place(int w, int h, int* x, int* y);
  void Clear();

  GLuint texture_ = 0;
  std::unordered_map<TextKey, TextEntry, TextKeyHash> entries_;
  std::map<std::pair<int, int>, TTF_Font*> fonts_;
  bool ttfReady_ = false;
  bool warnedFont_ = false, warnedFull_ = false;
  // Shelf packing: rows of glyph strips, filled left to right.
  int shelfY_ = 0, shelfHeight_ = 0, cursorX_ = 0;
  std::int64_t frame_ = 0;
  int rendersThisFrame_ = 0;
  std::int64_t totalRenders_ = 0;
};

}  // namespace frontend
