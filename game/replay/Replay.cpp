// The replay file: an 8-byte mark, a format number, the payload's size, then the payload
// compressed with zlib. Frames are written as changes from the frame before (a flags byte,
// then only what changed; float bits as varints of their XOR with the last value), so the
// fixed frames of a headless hour shrink to a few kilobytes and a windowed hour stays far
// below a megabyte.
#include "game/replay/Replay.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "game/general/CreditWallet.h"

#ifndef LUNDER_VERSION
#define LUNDER_VERSION "1.0.0"
#endif
#ifndef LUNDER_BUILD_ID
#define LUNDER_BUILD_ID "unknown"
#endif

namespace VantorGames::replay {

namespace {

// Eight characters with no terminating zero, so sizeof kMark is also the offset of the format
// number in Encode and Decode.
constexpr char kMark[8] = {'L', 'U', 'N', 'D', 'R', 'P', 'L', 'Y'};
// The payload carries no field names or tags, so any change to the order or type of what is
// written needs a new number here.
constexpr std::uint32_t kFormat = 1;
// Far beyond an hour of play; a larger claim is a damaged file.
constexpr std::uint64_t kMaxPayload = 256ull << 20;
// Bounds every element count before a loop or a reserve relies on it; for frame times it caps the
// reservation at 200 MB.
constexpr std::uint64_t kMaxCount = 50'000'000;

// --- Writing ----------------------------------------------------------------------------
class Writer {
 public:
  std::vector<std::uint8_t> out;
  void U8(std::uint8_t v) { out.push_back(v); }
  // Seven bits go in each byte, lowest first, and a set top bit means another byte follows. 300
  // becomes AC 02: its low seven bits are 44, with 80 added, then 300 >> 7 is 2. Zero still takes
  // one byte.
  void Var(std::uint64_t v) {
    while (v >= 0x80) {
      out.push_back(static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(v));
  }
  // Folds the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1, -2
  // become 0, 1, 2, 3. A plain cast would turn -1 into ten bytes.
  void SVar(std::int64_t v) { Var((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63)); }
  // Writes the bit pattern, not a rounded value, so zero takes one byte and 1.0 takes five.
  void F32(float v) { Var(std::bit_cast<std::uint32_t>(v)); }
  // Eight fixed bytes, lowest first. The shifts make the order independent of the machine's own
  // byte order.
  void F64(double v) {
    const auto b = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) U8(static_cast<std::uint8_t>(b >> (8 * i)));
  }
  void Bool(bool b) { U8(b ? 1 : 0); }
  void Str(const std::string& s) {
    Var(s.size());
    out.insert(out.end(), s.begin(), s.end());
  }
  void V3(engine::Vector3 v) { F32(v.x), F32(v.y), F32(v.z); }
};

// --- Reading ----------------------------------------------------------------------------
struct Damaged {};

// Walks over bytes it does not own, so the buffer must outlive it. A read past the end throws
// Damaged, which Decode turns into an error message; the parsing code therefore needs no checks
// for running out.
class Reader {
 public:
  Reader(const std::uint8_t* p, std::size_t n) : p_(p), end_(p + n) {}
  std::uint8_t U8() {
    if (p_ == end_) throw Damaged{};
    return *p_++;
  }
  std::uint64_t Var() {
    std::uint64_t v = 0;
    // Ten bytes, at shifts 0 to 63, are enough for 64 bits. If the tenth still announces another,
    // the number cannot have come from Writer::Var.
    for (int shift = 0; shift < 64; shift += 7) {
      const std::uint8_t b = U8();
      v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) return v;
    }
    throw Damaged{};
  }
  std::int64_t SVar() {
    const std::uint64_t v = Var();
    // Undoes the sign folding: 3 gives 1 ^ -1, which is -2, and 2 gives 1 ^ 0, which is 1.
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
  }
  std::uint64_t Count() {
    const std::uint64_t n = Var();
    if (n > kMaxCount) throw Damaged{};
    return n;
  }
  float F32() {
    const std::uint64_t v = Var();
    // Checked before the cast, which would silently drop the upper bits and yield some other
    // float.
    if (v > 0xFFFFFFFFull) throw Damaged{};
    return std::bit_cast<float>(static_cast<std::uint32_t>(v));
  }
  double F64() {
    std::uint64_t b = 0;
    for (int i = 0; i < 8; ++i) b |= static_cast<std::uint64_t>(U8()) << (8 * i);
    return std::bit_cast<double>(b);
  }
  bool Bool() { return U8() != 0; }
  std::int32_t I32() { return static_cast<std::int32_t>(SVar()); }
  std::string Str() {
    const std::uint64_t n = Var();
    // Compares against the bytes left instead of forming p_ + n, which could overflow for a huge
    // length. It also comes before the string is built, so a false length allocates nothing.
    if (n > static_cast<std::uint64_t>(end_ - p_)) throw Damaged{};
    std::string s(reinterpret_cast<const char*>(p_), static_cast<std::size_t>(n));
    p_ += n;
    return s;
  }
  engine::Vector3 V3() {
    engine::Vector3 v;
    // Separate assignments fix the order as x, y, z. Three reads passed as function arguments
    // could run in any order.
    v.x = F32(), v.y = F32(), v.z = F32();
    return v;
  }
  bool AtEnd() const { return p_ == end_; }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

// --- The start state --------------------------------------------------------------------
void WritePose(Writer& w, const engine::AnimatorPose& p) {
  w.Str(p.state), w.F32(p.time), w.F32(p.normalizedTime), w.Str(p.previousState), w.F32(p.previousTime),
      w.F32(p.blend);
}
// Mirrors WritePose field by field; the two must change together.
engine::AnimatorPose ReadPose(Reader& r) {
  engine::AnimatorPose p;
  p.state = r.Str(), p.time = r.F32(), p.normalizedTime = r.F32(), p.previousState = r.Str(),
  p.previousTime = r.F32(), p.blend = r.F32();
  return p;
}

// ReadStart takes these fields back by position alone, so each one must be read there with the
// matching call and in the same order.
void WriteStart(Writer& w, const StartState& s) {
  w.Str(s.random);
  w.F32(s.timeScale), w.F64(s.fixedRemainder), w.Bool(s.startedInFrame), w.F32(s.startFrameTime);
  w.SVar(s.screenWidth), w.SVar(s.screenHeight);
  w.V3(s.position);
  w.F32(s.rotation.x), w.F32(s.rotation.y), w.F32(s.rotation.z), w.F32(s.rotation.w);
  w.V3(s.velocity), w.V3(s.angularVelocity);
  w.Bool(s.kinematic), w.Bool(s.grounded), w.Bool(s.intro), w.F32(s.hold), w.V3(s.lastPosition);
  w.Bool(s.hasAnimator);
  // The flag just written tells the reader whether this block follows. Without an animator nothing
  // is stored and the reader keeps the defaults.
  if (s.hasAnimator) {
    const auto& a = s.animator;
    w.Str(a.state), w.F32(a.stateTime), w.F32(a.blendDuration), w.F32(a.blendElapsed), w.Bool(a.fresh);
    WritePose(w, a.pose);
    w.Var(a.values.size());
    for (const auto& [id, value] : a.values) w.SVar(id), w.F32(value);
  }
  w.Str(s.arms), w.Str(s.hands);
  w.Bool(s.armsOn), w.SVar(s.bestLoops), w.SVar(s.hintDrops), w.SVar(s.bestCleanScore), w.SVar(s.gameMode);
  w.SVar(s.tutorialProgress), w.SVar(s.tutorialLoops), w.F32(s.tutorialTempTime), w.Bool(s.particles50);
  w.Var(s.prefs.size());
  for (const auto& [key, value] : s.prefs) {
    w.Str(key);
    // get_if returns null when the preference holds a string, so a tag byte goes first: 0 for a
    // number, 1 for text.
    if (const int* i = std::get_if<int>(&value)) {
      w.U8(0);
      w.SVar(*i);
    } else {
      w.U8(1);
      w.Str(std::get<std::string>(value));
    }
  }
  w.SVar(s.credits);
}

StartState ReadStart(Reader& r) {
  StartState s;
  s.random = r.Str();
  s.timeScale = r.F32(), s.fixedRemainder = r.F64(), s.startedInFrame = r.Bool(), s.startFrameTime = r.F32();
  s.screenWidth = r.I32(), s.screenHeight = r.I32();
  s.position = r.V3();
  s.rotation.x = r.F32(), s.rotation.y = r.F32(), s.rotation.z = r.F32(), s.rotation.w = r.F32();
  s.velocity = r.V3(), s.angularVelocity = r.V3();
  s.kinematic = r.Bool(), s.grounded = r.Bool(), s.intro = r.Bool(), s.hold = r.F32(), s.lastPosition = r.V3();
  s.hasAnimator = r.Bool();
  if (s.hasAnimator) {
    auto& a = s.animator;
    a.state = r.Str(), a.stateTime = r.F32(), a.blendDuration = r.F32(), a.blendElapsed = r.F32(),
    a.fresh = r.Bool();
    a.pose = ReadPose(r);
    for (std::uint64_t n = r.Count(); n > 0; --n) {
      // The id is read into a local first, because the order in which the arguments of
      // emplace_back are evaluated is not fixed.
      const auto id = r.I32();
      a.values.emplace_back(id, r.F32());
    }
  }
  s.arms = r.Str(), s.hands = r.Str();
  s.armsOn = r.Bool(), s.bestLoops = r.I32(), s.hintDrops = r.I32(), s.bestCleanScore = r.I32(),
  s.gameMode = r.I32();
  s.tutorialProgress = r.I32(), s.tutorialLoops = r.I32(), s.tutorialTempTime = r.F32(), s.particles50 = r.Bool();
  for (std::uint64_t n = r.Count(); n > 0; --n) {
    std::string key = r.Str();
    // The key has to be taken before the tag, as it was written; any tag other than 0 is read as
    // text.
    if (r.U8() == 0) s.prefs.emplace_back(std::move(key), PrefValue(r.I32()));
    else s.prefs.emplace_back(std::move(key), PrefValue(r.Str()));
  }
  s.credits = r.I32();
  return s;
}

// --- Frames -----------------------------------------------------------------------------
enum : std::uint8_t {
  // One bit per part of a frame that changed. kTime and kTicks are two ways to write the same
  // time, so a frame carries at most one of them.
  kTime = 1, kKeys = 2, kMouse = 4, kPointer = 8, kTouches = 16, kButtons = 32, kTicks = 64,
};

// A frame time that is a whole number of 0.1 ms steps (what the window hands the game) is
// written as the change in steps from the last such time: a byte or two.
constexpr double kTicksPerSecond = 10000.0;
bool AsTicks(float t, std::int64_t& ticks) {
  // Written as a negated range so that NaN fails too. The upper bound keeps the steps within the
  // 10,000,000 that ReadFrames accepts.
  if (!(t >= 0.f && t < 1000.f)) return false;
  ticks = std::llround(static_cast<double>(t) * kTicksPerSecond);
  // The steps are used only if they lead back to the same time. 0.0167 gives 167 and returns as
  // 0.0167, but 1/60 also rounds to 167, returns as 0.0167 and is refused, so it is written by its
  // bits.
  return static_cast<float>(static_cast<double>(ticks) / kTicksPerSecond) == t;
}
// Must stay the same arithmetic as the check in AsTicks, or a time accepted there would play back
// slightly different.
float FromTicks(std::int64_t ticks) { return static_cast<float>(static_cast<double>(ticks) / kTicksPerSecond); }

// Key i becomes bit i, so the order of the keys is part of the file format.
std::uint64_t KeyMask(const engine::InputFrame& f) {
  std::uint64_t m = 0;
  for (std::size_t i = 0; i < f.keys.size(); ++i)
    if (f.keys[i]) m |= 1ull << i;
  return m;
}
std::uint8_t MouseMask(const engine::InputFrame& f) {
  return static_cast<std::uint8_t>((f.mouse[0] ? 1 : 0) | (f.mouse[1] ? 2 : 0) | (f.mouse[2] ? 4 : 0));
}
// Comparing bits keeps -0 apart from 0 and lets a NaN equal itself, which float comparison would
// not.
std::uint32_t Bits(float v) { return std::bit_cast<std::uint32_t>(v); }

void WriteFrames(Writer& w, const Replay& r) {
  w.Var(r.frameTimes.size());
  float lastTime = 0;
  std::int64_t lastTicks = 0;
  engine::InputFrame last;
  for (std::size_t i = 0; i < r.frameTimes.size(); ++i) {
    const float t = r.frameTimes[i];
    // If there are fewer inputs than frame times, the remaining frames repeat the last input.
    const engine::InputFrame& in = i < r.inputs.size() ? r.inputs[i] : last;
    std::uint8_t flags = 0;
    std::int64_t ticks = 0;
    // An unchanged time sets neither flag. A frame in which nothing changed is thus a single zero
    // byte, which zlib then packs in long runs.
    if (Bits(t) != Bits(lastTime)) flags |= AsTicks(t, ticks) ? kTicks : kTime;
    if (in.keys != last.keys) flags |= kKeys;
    if (in.mouse != last.mouse) flags |= kMouse;
    if (Bits(in.mousePosition.x) != Bits(last.mousePosition.x) || Bits(in.mousePosition.y) != Bits(last.mousePosition.y))
      flags |= kPointer;
    if (in.touches != last.touches) flags |= kTouches;
    if (in.buttons != last.buttons) flags |= kButtons;
    w.U8(flags);
    // Neighbouring times tend to share sign, exponent and leading digits, so the XOR clears the
    // high bits and the varint gets shorter.
    if (flags & kTime) w.Var(Bits(t) ^ Bits(lastTime));
    if (flags & kTicks) {
      // The base is the last time written in steps, even if frames written by bits came between.
      // Going from 167 to 166 is -1, one byte.
      w.SVar(ticks - lastTicks);
      lastTicks = ticks;
    }
    if (flags & kKeys) w.Var(KeyMask(in));
    if (flags & kMouse) w.U8(MouseMask(in));
    if (flags & kPointer) {
      w.Var(Bits(in.mousePosition.x) ^ Bits(last.mousePosition.x));
      w.Var(Bits(in.mousePosition.y) ^ Bits(last.mousePosition.y));
    }
    if (flags & kTouches) w.SVar(in.touches);
    if (flags & kButtons) {
      // The whole button map is written when anything in it differs, not just the entries that
      // changed.
      w.Var(in.buttons.size());
      for (const auto& [name, down] : in.buttons) w.Str(name), w.Bool(down);
    }
    lastTime = t;
    last = in;
  }
}

// Replays the writer's changes onto a running state. lastTime, lastTicks and last must move
// exactly as in WriteFrames, since one missed update would shift every later frame.
void ReadFrames(Reader& rd, Replay& r) {
  const std::uint64_t n = rd.Count();
  r.frameTimes.reserve(n);
  std::uint32_t lastTime = 0;
  std::int64_t lastTicks = 0;
  engine::InputFrame last;
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint8_t flags = rd.U8();
    // All seven defined flags add up to 127, so this refuses the one bit left over. An unknown
    // flag would mean data this loop cannot skip.
    if (flags & ~(kTime | kKeys | kMouse | kPointer | kTouches | kButtons | kTicks)) throw Damaged{};
    if ((flags & kTime) && (flags & kTicks)) throw Damaged{};
    // Starts from the previous input, so whatever has no flag keeps its value.
    engine::InputFrame in = last;
    if (flags & kTime) {
      const std::uint64_t x = rd.Var();
      if (x > 0xFFFFFFFFull) throw Damaged{};
      lastTime ^= static_cast<std::uint32_t>(x);
    }
    if (flags & kTicks) {
      lastTicks += rd.SVar();
      if (lastTicks < 0 || lastTicks > 10'000'000) throw Damaged{};
      // A time read in steps also becomes the base for the next XOR, just as the writer sets
      // lastTime after every frame.
      lastTime = Bits(FromTicks(lastTicks));
    }
    if (flags & kKeys) {
      const std::uint64_t m = rd.Var();
      // Refuses bits beyond the last key. The shift is defined only while there are fewer than 64
      // keys.
      if (m >> in.keys.size()) throw Damaged{};
      for (std::size_t k = 0; k < in.keys.size(); ++k) in.keys[k] = (m >> k) & 1;
    }
    if (flags & kMouse) {
      const std::uint8_t m = rd.U8();
      for (std::size_t b = 0; b < 3; ++b) in.mouse[b] = (m >> b) & 1;
    }
    if (flags & kPointer) {
      const std::uint64_t x = rd.Var(), y = rd.Var();
      if (x > 0xFFFFFFFFull || y > 0xFFFFFFFFull) throw Damaged{};
      in.mousePosition.x = std::bit_cast<float>(Bits(in.mousePosition.x) ^ static_cast<std::uint32_t>(x));
      in.mousePosition.y = std::bit_cast<float>(Bits(in.mousePosition.y) ^ static_cast<std::uint32_t>(y));
    }
    if (flags & kTouches) in.touches = rd.I32();
    if (flags & kButtons) {
      // The stored map replaces the old one, so a name that disappeared must not survive from the
      // previous frame.
      in.buttons.clear();
      for (std::uint64_t b = rd.Count(); b > 0; --b) {
        // The name needs its own statement: in an assignment the right side is evaluated first, so
        // reading both in one line would take the Bool before the name.
        std::string name = rd.Str();
        in.buttons[std::move(name)] = rd.Bool();
      }
    }
    // Runs for unchanged frames too, so times and inputs end up equally long.
    r.frameTimes.push_back(std::bit_cast<float>(lastTime));
    r.inputs.push_back(in);
    last = std::move(in);
  }
}

// Lays out build, catalogue, start state, frames, events and summary in the order ReadPayload
// expects.
std::vector<std::uint8_t> Payload(const Replay& r) {
  Writer w;
  w.Str(r.build);
  w.Var(r.catalogue);
  WriteStart(w, r.start);
  WriteFrames(w, r);
  w.Var(r.events.size());
  for (const Event& e : r.events) {
    w.Var(e.frame), w.U8(static_cast<std::uint8_t>(e.kind)), w.Str(e.name), w.Bool(e.on), w.Bool(e.duringFrame);
  }
  const Summary& s = r.summary;
  w.Bool(s.finished), w.SVar(s.loops), w.SVar(s.continues), w.SVar(s.jumps), w.SVar(s.loopStreak);
  w.F32(s.topSpeed), w.SVar(s.finishedAtMs), w.Var(s.seed);
  // out is a member, so a plain return would copy the whole buffer.
  return std::move(w.out);
}

Replay ReadPayload(Reader& rd) {
  Replay r;
  r.build = rd.Str();
  r.catalogue = rd.Var();
  r.start = ReadStart(rd);
  ReadFrames(rd, r);
  for (std::uint64_t n = rd.Count(); n > 0; --n) {
    Event e;
    e.frame = static_cast<std::uint32_t>(rd.Var());
    const std::uint8_t kind = rd.U8();
    // Checked before the cast, so no value above Pause becomes a Kind. A kind added after Pause
    // must raise this bound.
    if (kind > static_cast<std::uint8_t>(engine::OutsideEvent::Kind::Pause)) throw Damaged{};
    e.kind = static_cast<engine::OutsideEvent::Kind>(kind);
    e.name = rd.Str(), e.on = rd.Bool(), e.duringFrame = rd.Bool();
    r.events.push_back(std::move(e));
  }
  Summary& s = r.summary;
  s.finished = rd.Bool(), s.loops = rd.I32(), s.continues = rd.I32(), s.jumps = rd.I32(), s.loopStreak = rd.I32();
  s.topSpeed = rd.F32(), s.finishedAtMs = rd.SVar(), s.seed = rd.Var();
  // Leftover bytes mean the reader and the data disagree about the layout, even if every single
  // read succeeded.
  if (!rd.AtEnd()) throw Damaged{};
  return r;
}

void Fnv(std::uint64_t& h, std::string_view s) {
  // FNV-1a: mix in a byte, then multiply. The unsigned type matters, as a negative char would be
  // sign-extended and flip the upper bits of the hash.
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  h ^= 0xFF;  // field separator, so "ab"+"c" differs from "a"+"bc"
  h *= 1099511628211ull;
}

}  // namespace

// A new input is kept only when the file would tell it from the one before: the pointer is
// compared bit for bit, as it is written, so -0 and 0 stay apart.
void InputTrack::push_back(const engine::InputFrame& input) {
  const auto same = [&](const engine::InputFrame& last) {
    return input.keys == last.keys && input.mouse == last.mouse && input.touches == last.touches &&
           Bits(input.mousePosition.x) == Bits(last.mousePosition.x) &&
           Bits(input.mousePosition.y) == Bits(last.mousePosition.y) && input.buttons == last.buttons;
  };
  // Inputs A, A, B are kept as A from 0 and B from 2, while frames_ counts 3. The first push
  // always stores a change, so a non-empty track begins with one at frame 0.
  if (changes_.empty() || !same(changes_.back().input)) changes_.push_back({frames_, input});
  ++frames_;
}

const engine::InputFrame& InputTrack::operator[](std::size_t frame) const {
  // The last change at or before the frame.
  const auto after = std::upper_bound(changes_.begin(), changes_.end(), frame,
                                      [](std::size_t f, const Change& c) { return f < c.from; });
  // upper_bound finds the first change that starts after the frame, and the one before it applies.
  // With changes at 0 and 2, frame 1 finds the second and steps back to the first. On an empty
  // track there is nothing to step back to.
  return std::prev(after)->input;
}

std::string BuildStamp() { return std::string("lunder " LUNDER_VERSION " ") + LUNDER_BUILD_ID; }

// Depends on the order of products and of their requirement pairs as well as on their contents, so
// reordering the catalogue also makes older replays refused.
std::uint64_t CatalogueStamp() {
  std::uint64_t h = 14695981039346656037ull;
  for (const ProductRecord& p : CreditWallet::Products()) {
    Fnv(h, p.ID), Fnv(h, p.description), Fnv(h, p.folder), Fnv(h, std::to_string(p.price));
    Fnv(h, p.ownedFromStart ? "1" : "0");
    for (const RequirementPair& pair : p.requirement.pairs) Fnv(h, pair.Key), Fnv(h, std::to_string(pair.Value));
    std::ostringstream tint;
    // The tint is hashed as text at the stream's default of six significant digits.
    tint << p.tint.r << ' ' << p.tint.g << ' ' << p.tint.b << ' ' << p.tint.a;
    Fnv(h, tint.str());
  }
  return h;
}

std::vector<std::uint8_t> Encode(const Replay& replay) {
  const std::vector<std::uint8_t> payload = Payload(replay);
  // compressBound gives the worst case, so the packed data fits even when it does not shrink.
  uLongf packedSize = compressBound(static_cast<uLong>(payload.size()));
  std::vector<std::uint8_t> out(sizeof kMark + 4 + 8 + packedSize);
  std::memcpy(out.data(), kMark, sizeof kMark);
  for (int i = 0; i < 4; ++i) out[sizeof kMark + i] = static_cast<std::uint8_t>(kFormat >> (8 * i));
  const std::uint64_t size = payload.size();
  for (int i = 0; i < 8; ++i) out[sizeof kMark + 4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  // packedSize goes in as the room available and comes back as the bytes used; the resize below
  // cuts off the rest.
  compress2(out.data() + sizeof kMark + 12, &packedSize, payload.data(), static_cast<uLong>(payload.size()),
            Z_BEST_COMPRESSION);
  out.resize(sizeof kMark + 12 + packedSize);
  return out;
}

Decoded Decode(const std::vector<std::uint8_t>& bytes) {
  Decoded d;
  constexpr std::size_t kHead = sizeof kMark + 12;
  // The length test comes first because memcmp and the header reads below need all 20 bytes.
  if (bytes.size() < kHead || std::memcmp(bytes.data(), kMark, sizeof kMark) != 0) {
    d.error = "not a Lunder replay";
    return d;
  }
  std::uint32_t format = 0;
  for (int i = 0; i < 4; ++i) format |= static_cast<std::uint32_t>(bytes[sizeof kMark + i]) << (8 * i);
  if (format != kFormat) {
    d.error = "a replay of format " + std::to_string(format) + "; this build plays format " + std::to_string(kFormat);
    return d;
  }
  std::uint64_t size = 0;
  for (int i = 0; i < 8; ++i) size |= static_cast<std::uint64_t>(bytes[sizeof kMark + 4 + i]) << (8 * i);
  // Tested before the buffer is allocated, since the size is merely a claim by the file.
  if (size > kMaxPayload) {
    d.error = "the replay is damaged";
    return d;
  }
  std::vector<std::uint8_t> payload(static_cast<std::size_t>(size));
  uLongf got = static_cast<uLongf>(size);
  // got goes in as the room and comes back as the bytes produced. A stream that unpacks to less
  // than the header promised is refused as well.
  if (uncompress(payload.data(), &got, bytes.data() + kHead, static_cast<uLong>(bytes.size() - kHead)) != Z_OK ||
      got != size) {
    d.error = "the replay is damaged";
    return d;
  }
  try {
    Reader rd(payload.data(), payload.size());
    Replay r = ReadPayload(rd);
    // The stamp lies inside the compressed payload, so it can be compared only after unpacking and
    // parsing.
    if (r.build != BuildStamp()) {
      d.error = "the replay was made by another build (" + r.build + "; this is " + BuildStamp() + ")";
      return d;
    }
    if (r.catalogue != CatalogueStamp()) {
      d.error = "the replay was made with another product catalogue";
      return d;
    }
    // Set only after every check has passed, so a refused file leaves replay empty and error
    // filled.
    d.replay = std::move(r);
  } catch (const Damaged&) {
    d.error = "the replay is damaged";
  }
  return d;
}

bool WriteFile(const std::string& path, const Replay& replay, std::string* error) {
  const std::vector<std::uint8_t> bytes = Encode(replay);
  const std::string aside = path + ".part";
  {
    std::ofstream out(aside, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Pushes buffered bytes out now, so that a full disk shows in the stream's state before the
    // test below. The block then closes the file ahead of the rename.
    out.flush();
    if (!out) {
      if (error) *error = "cannot write " + aside;
      return false;
    }
  }
  std::error_code ec;
  // The error_code form reports failure without throwing. Until this succeeds, an earlier file at
  // path is untouched.
  std::filesystem::rename(aside, path, ec);
  if (ec) {
    if (error) *error = "cannot write " + path + ": " + ec.message();
    return false;
  }
  return true;
}

Decoded ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Decoded d;
    d.error = "cannot read " + path;
    return d;
  }
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return Decode(bytes);
}

}  // namespace VantorGames::replay
