// The game's sounds, synthesised: each cue is a few oscillators, noise and envelopes shaped
// to be recognisable for what it marks; the two tracks are short step-sequenced loops.
// Everything is deterministic (fixed noise seeds), so every run renders the same samples.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "game/general/SoundBank.h"

namespace VantorGames {

using platform::SoundInfo;

namespace {

// =======================================================================================
// Building blocks
// =======================================================================================

constexpr double kTau = 6.283185307179586;

// Note 69 is 440 Hz and 12 steps double the frequency, so 81 gives 880 Hz and 57 gives 220 Hz.
// Fractional notes work too.
double Midi(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// A 32-bit xorshift generator: the same seed yields the same sequence, which is what makes a cue
// repeatable.
struct Noise {
  std::uint32_t state;
  // Zero is replaced by 1 because shifting and xoring zero gives zero again, and the noise would
  // then stick at a constant -1.
  explicit Noise(std::uint32_t seed) : state(seed ? seed : 1) {}
  float Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Dividing by 2^31 maps the unsigned state to 0..2, and subtracting 1 centres it on -1..1.
    return static_cast<float>(state) / 2147483648.f - 1.f;
  }
};

// One-pole low-pass; cutoff in Hz.
struct LowPass {
  // The last output is the filter's whole memory, so one LowPass must serve a single signal, fed
  // in sample order.
  float y = 0;
  float Step(float x, double cutoff, int rate) {
    // The coefficient is recomputed per call, so callers may sweep the cutoff while the filter
    // runs. At 1200 Hz and a rate of 48000 it is about 0.145, the share of the gap to x closed in
    // one step. The 10 Hz floor keeps it above zero, so the output still moves.
    const double a = 1.0 - std::exp(-kTau * std::max(10.0, cutoff) / rate);
    y += static_cast<float>(a * (x - y));
    return y;
  }
};

enum class Wave { Sine, Square, Saw, Triangle, Pulse25 };

float Osc(Wave w, double phase) {  // phase in cycles
  // Drops the whole cycles, so a phase may grow without limit: 3.25 reads the wave at 0.25.
  const double p = phase - std::floor(phase);
  switch (w) {
    case Wave::Sine: return static_cast<float>(std::sin(kTau * p));
    case Wave::Square: return p < 0.5 ? 0.8f : -0.8f;
    case Wave::Pulse25: return p < 0.25 ? 0.8f : -0.8f;
    case Wave::Saw: return static_cast<float>(2.0 * p - 1.0) * 0.8f;
    // Starts at -1, crosses 0 at a quarter cycle, peaks at 1 half way and falls back to -1.
    case Wave::Triangle: return static_cast<float>(p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p);
  }
  // Reached just for a value outside the enum, since each enumerator returns above.
  return 0;
}

// Exponential glide from f0 to f1 over the sound.
double Glide(double f0, double f1, double t01) { return f0 * std::pow(f1 / f0, std::clamp(t01, 0.0, 1.0)); }

// A buffer that notes are added into. With wrap on, whatever runs past the end continues
// from the start, which makes loops seamless by construction.
struct Buffer {
  std::vector<float> s;
  int rate;
  // Decides what happens to samples past the end: cues drop them, loops fold them back to the
  // start.
  bool wrap;
  Buffer(std::size_t n, int r, bool w) : s(n, 0.f), rate(r), wrap(w) {}
  void Add(std::size_t i, float v) {
    // Adds rather than assigns, so overlapping notes mix. Past the end with wrap on, index 12 in a
    // buffer of 10 lands on 2; the check for an empty buffer avoids a modulo by zero.
    if (i < s.size()) s[i] += v;
    else if (wrap && !s.empty()) s[i % s.size()] += v;
  }
  double Seconds() const { return static_cast<double>(s.size()) / rate; }
};

// A note with attack and release; freq(t) may glide. amp is its peak.
void Note(Buffer& b, double start, double length, const std::function<double(double)>& freq, Wave wave,
          float amp, double attack = 0.005, double release = 0.03, double cutoff = 0) {
  // Start and length are in seconds and must not be negative, because they are converted to
  // unsigned sample counts.
  const auto first = static_cast<std::size_t>(start * b.rate);
  const auto count = static_cast<std::size_t>(length * b.rate);
  double phase = 0;
  LowPass lp;
  for (std::size_t k = 0; k < count; ++k) {
    const double t = static_cast<double>(k) / b.rate;
    double env = 1;
    if (t < attack) env = t / attack;
    // Multiplies instead of replacing, so a note too short to hold both ramps is still shaped by
    // attack and release together and reaches zero at its end.
    if (t > length - release) env *= std::max(0.0, (length - t) / release);
    float v = Osc(wave, phase);
    // A cutoff of 0, the default, leaves the wave unfiltered.
    if (cutoff > 0) v = lp.Step(v, cutoff, b.rate);
    b.Add(first + k, v * amp * static_cast<float>(env));
    // The phase is summed step by step instead of computed as freq(t) * t, which would make the
    // wave jump whenever the pitch moves. It advances after use, so a note begins at phase 0.
    phase += freq(t) / b.rate;
  }
}

void Kick(Buffer& b, double start, float amp) {
  // The pitch drops from 150 to 42 Hz in the first 0.12 s, and Glide's clamp then holds 42 Hz for
  // the rest. The release covers the last 0.15 s, so the level starts falling at 0.07 s.
  Note(b, start, 0.22, [](double t) { return Glide(150, 42, t / 0.12); }, Wave::Sine, amp, 0.001, 0.15);
}

void Hat(Buffer& b, double start, float amp, std::uint32_t seed) {
  // The filter and generator are local, so hats do not affect one another; the seed alone decides
  // a hat's grain.
  Noise n(seed);
  LowPass lp;
  const auto first = static_cast<std::size_t>(start * b.rate);
  const auto count = static_cast<std::size_t>(0.05 * b.rate);
  for (std::size_t k = 0; k < count; ++k) {
    const float x = n.Next();
    const float high = x - lp.Step(x, 6000, b.rate);  // high-pass: noise minus its low part
    // The level falls by a factor of e every 12 ms and is under 2% when the 50 ms run out, so the
    // cut-off is hardly heard.
    const double env = std::exp(-static_cast<double>(k) / b.rate / 0.012);
    b.Add(first + k, high * amp * static_cast<float>(env));
  }
}

// Scales to the peak and fades the ends (cues) so no sound starts or stops with a click.
void Finish(std::vector<float>& s, int rate, float peak, bool fadeEnds) {
  float max = 0;
  for (float v : s) max = std::max(max, std::fabs(v));
  // A silent buffer has no peak to scale from; skipping it avoids dividing by zero.
  if (max > 0) {
    const float g = peak / max;
    for (float& v : s) v *= g;
  }
  // Loops leave here: fading their ends would put a dip in the sound at every repeat.
  if (!fadeEnds) return;
  // About 3 ms, or 144 samples at 48000 Hz. The limit of a quarter of the buffer keeps the two
  // fades from meeting in a very short sound.
  const std::size_t fade = std::min<std::size_t>(s.size() / 4, static_cast<std::size_t>(0.003 * rate));
  for (std::size_t i = 0; i < fade; ++i) {
    // Starts at 0, so the first and last samples become exactly zero.
    const float g = static_cast<float>(i) / static_cast<float>(fade);
    s[i] *= g;
    s[s.size() - 1 - i] *= g;
  }
}

// Fills a cue sample by sample: f(t, t01, noise) gives the value at t seconds.
std::vector<float> Shape(double seconds, int rate, std::uint32_t seed,
                         const std::function<float(double, double, Noise&)>& f) {
  // Uses the same rounding as Render, so a cue already has its final length.
  const auto n = static_cast<std::size_t>(std::llround(seconds * rate));
  std::vector<float> s(n);
  Noise noise(seed);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / rate;
    // Called once per sample in rising order; the cues rely on this because their lambdas keep
    // phases and filters between calls. t01 stays below 1, so expressions such as pow(1 - u, 1.5)
    // do not get a negative base.
    s[i] = f(t, t / seconds, noise);
  }
  return s;
}

// =======================================================================================
// Cues
// =======================================================================================

// A phase accumulator for glides rendered sample by sample.
struct Phase {
  double p = 0;
  double Step(double freq, int rate) {
    // Returns the phase from before the advance, so the first sample of a sound is at phase 0.
    const double now = p;
    p += freq / rate;
    return now;
  }
};

std::vector<float> Jump(double d, int rate) {  // a springy upward chirp
  Phase ph;
  return Shape(d, rate, 1, [&](double, double u, Noise&) {
    const double f = Glide(280, 820, u);
    // Both waves read one phase and stay locked together through the glide.
    const double p = ph.Step(f, rate);
    return (0.6f * Osc(Wave::Square, p) + 0.4f * Osc(Wave::Sine, p)) * static_cast<float>(std::pow(1 - u, 1.5));
  });
}

std::vector<float> Land(double d, int rate) {  // a soft thud with a scuff
  Phase ph;
  LowPass lp;
  return Shape(d, rate, 2, [&](double t, double u, Noise& n) {
    const float thump = Osc(Wave::Sine, ph.Step(Glide(140, 45, u), rate)) * static_cast<float>(std::exp(-t / 0.05));
    const float scuff = lp.Step(n.Next(), 1200, rate) * static_cast<float>(std::exp(-t / 0.02));
    return thump + 1.5f * scuff;
  });
}

std::vector<float> Foot(double d, int rate) {  // a short dull tap
  Phase ph;
  LowPass lp;
  return Shape(d, rate, 3, [&](double t, double, Noise& n) {
    return (lp.Step(n.Next(), 1500, rate) * 2.f + 0.4f * Osc(Wave::Sine, ph.Step(90, rate))) *
           static_cast<float>(std::exp(-t / 0.015));
  });
}

std::vector<float> Crash(double d, int rate) {  // a smash: noise burst, rumble, debris crackle
  Phase ph;
  LowPass lp;
  return Shape(d, rate, 4, [&](double t, double u, Noise& n) {
    // The noise draws sit in separate statements to fix their order. Swapping them or adding one
    // shifts the rest of the sequence and changes the rendered sound.
    const float burst = lp.Step(n.Next(), Glide(8000, 400, u), rate) * static_cast<float>(std::exp(-t / 0.25));
    const float rumble = Osc(Wave::Sine, ph.Step(Glide(60, 30, u), rate)) * static_cast<float>(std::exp(-t / 0.4));
    // Noise exceeds 0.995 about once in 400 samples, and a second draw then sets that click's size
    // and sign.
    const float debris = (n.Next() > 0.995f ? n.Next() : 0.f) * static_cast<float>(1 - u);
    return burst + 0.7f * rumble + debris;
  });
}

std::vector<float> Impact(double d, int rate) {  // a heavy block hitting the floor
  Phase ph;
  LowPass lp;
  return Shape(d, rate, 5, [&](double t, double u, Noise& n) {
    const float boom = Osc(Wave::Sine, ph.Step(Glide(90, 28, u), rate)) * static_cast<float>(std::exp(-t / 0.18));
    const float hit = lp.Step(n.Next(), 2500, rate) * static_cast<float>(std::exp(-t / 0.04));
    return boom + 2.f * hit;
  });
}

std::vector<float> Lightning(double d, int rate) {  // a zap falling into crackle
  Phase ph;
  float gate = 0;
  return Shape(d, rate, 6, [&](double t, double u, Noise& n) {
    const float zap = t < 0.15 ? Osc(Wave::Saw, ph.Step(Glide(1800, 120, t / 0.15), rate)) : 0.f;
    // Crackle: noise let through in random short bursts.
    if (n.Next() > 0.97f) gate = 1.f;
    // This decay is per sample, not per second: the gate halves in about 138 samples, so a burst's
    // duration depends on the rate.
    gate *= 0.995f;
    const float crackle = n.Next() * gate * static_cast<float>(1 - u);
    // The zap's factor falls from 1 to 0.5 at 0.15 s. Later it goes negative, which has no effect
    // because zap is 0 by then.
    return zap * static_cast<float>(1 - t / 0.15 * 0.5) + crackle;
  });
}

std::vector<float> Buzz(double d, int rate) {  // a fluorescent light flickering on
  Phase ph;
  Phase ph2;
  return Shape(d, rate, 7, [&](double t, double u, Noise&) {
    const float hum = 0.6f * Osc(Wave::Saw, ph.Step(100, rate)) + 0.3f * Osc(Wave::Square, ph2.Step(200, rate));
    // Flicker on and off before it settles.
    const bool on = t > 0.6 || std::sin(kTau * 13 * t) + std::sin(kTau * 7.3 * t) > 0.3;
    // The off state keeps 8% of the hum instead of silence. The last fifth fades linearly: at u =
    // 0.9 the gain is 0.5.
    return hum * (on ? 1.f : 0.08f) * static_cast<float>(u > 0.8 ? (1 - u) / 0.2 : 1);
  });
}

std::vector<float> Colour(double d, int rate) {  // a bright rising shimmer
  Buffer b(static_cast<std::size_t>(std::llround(d * rate)), rate, false);
  const double notes[] = {76, 80, 83, 88};  // E5 G#5 B5 E6
  for (int i = 0; i < 4; ++i) {
    const double f = Midi(notes[i]);
    // Notes enter 0.09 s apart and all run to the end of the cue, building a chord; the last
    // starts at 0.27 s. The sine term bends the pitch by 0.4% six times a second.
    Note(b, i * 0.09, d - i * 0.09, [f](double t) { return f * (1 + 0.004 * std::sin(kTau * 6 * t)); },
         Wave::Triangle, 0.5f, 0.005, 0.2);
    Note(b, i * 0.09, d - i * 0.09, [f](double) { return f * 2; }, Wave::Sine, 0.15f, 0.005, 0.2);
  }
  return b.s;
}

std::vector<float> OneUp(double d, int rate) {  // the coin: a short high note, then a higher one
  Buffer b(static_cast<std::size_t>(std::llround(d * rate)), rate, false);
  Note(b, 0, 0.07, [](double) { return Midi(83); }, Wave::Square, 0.5f, 0.002, 0.005);          // B5
  // With d = 0.42 the note lasts 0.35 s and its release 0.32 s, so it fades from 0.03 s after its
  // start.
  Note(b, 0.07, d - 0.07, [](double) { return Midi(88); }, Wave::Square, 0.5f, 0.002, d - 0.1);  // E6, fading
  return b.s;
}

std::vector<float> Clock(double d, int rate) {  // a clock tick: click and wood-block ring
  Phase ph;
  Phase ph2;
  return Shape(d, rate, 8, [&](double t, double, Noise& n) {
    const float click = t < 0.003 ? n.Next() : 0.f;
    const float tick = Osc(Wave::Sine, ph.Step(2200, rate)) * static_cast<float>(std::exp(-t / 0.008));
    const float wood = Osc(Wave::Sine, ph2.Step(900, rate)) * static_cast<float>(std::exp(-t / 0.02));
    return click + tick + 0.6f * wood;
  });
}

std::vector<float> Highscore(double d, int rate) {  // a little fanfare
  Buffer b(static_cast<std::size_t>(std::llround(d * rate)), rate, false);
  const double run[] = {72, 76, 79};  // C5 E5 G5
  for (int i = 0; i < 3; ++i) {
    const double f = Midi(run[i]);
    // The three notes follow without gaps and end at 0.36 s, exactly where the closing pair below
    // begins.
    Note(b, i * 0.12, 0.12, [f](double) { return f; }, Wave::Pulse25, 0.4f, 0.003, 0.02);
  }
  Note(b, 0.36, d - 0.36, [](double t) { return Midi(84) * (1 + 0.01 * std::sin(kTau * 6 * t)); }, Wave::Square,
       0.45f, 0.005, 0.3);
  Note(b, 0.36, d - 0.36, [](double) { return Midi(76); }, Wave::Triangle, 0.3f, 0.005, 0.3);
  return b.s;
}

std::vector<float> Lazer(double d, int rate) {  // a falling laser sweep
  Phase ph;
  return Shape(d, rate, 9, [&](double t, double u, Noise&) {
    const double f = Glide(2400, 180, u) * (1 + 0.03 * std::sin(kTau * 30 * t));
    // The level ends near 0.2, not at zero; the fade in Finish closes the remainder.
    return Osc(Wave::Square, ph.Step(f, rate)) * static_cast<float>(1 - u * 0.8);
  });
}

std::vector<float> Beep(double d, int rate) {  // a plain countdown beep
  Buffer b(static_cast<std::size_t>(std::llround(d * rate)), rate, false);
  Note(b, 0, d, [](double) { return 880.0; }, Wave::Sine, 0.7f, 0.004, 0.04);
  Note(b, 0, d, [](double) { return 880.0; }, Wave::Square, 0.12f, 0.004, 0.04);
  return b.s;
}

std::vector<float> Continue(double d, int rate) {  // two rising tones: "go on"
  Buffer b(static_cast<std::size_t>(std::llround(d * rate)), rate, false);
  Note(b, 0, 0.15, [](double) { return 660.0; }, Wave::Triangle, 0.6f, 0.004, 0.03);
  Note(b, 0.15, d - 0.15, [](double) { return 990.0; }, Wave::Triangle, 0.6f, 0.004, 0.15);
  return b.s;
}

std::vector<float> Affirm(double d, int rate) {  // a quick friendly confirmation
  Buffer b(static_cast<std::size_t>(std::llround(d * rate)), rate, false);
  Note(b, 0, 0.08, [](double) { return Midi(79); }, Wave::Sine, 0.6f, 0.003, 0.02);        // G5
  // Begins 10 ms before the first note ends, so the two overlap during its release.
  Note(b, 0.07, d - 0.07, [](double) { return Midi(86); }, Wave::Sine, 0.6f, 0.003, 0.1);  // D6
  return b.s;
}

std::vector<float> Load(double d, int rate) {  // a rising whoosh
  Phase ph;
  LowPass lp;
  return Shape(d, rate, 10, [&](double, double u, Noise& n) {
    const float air = lp.Step(n.Next(), Glide(300, 5000, u), rate);
    const float tone = Osc(Wave::Sine, ph.Step(Glide(200, 800, u), rate));
    // Half a sine cycle over the cue: silent at both ends, loudest in the middle.
    return (1.5f * air + 0.4f * tone) * static_cast<float>(std::sin(kTau * 0.5 * u));
  });
}

std::vector<float> Wobble(double d, int rate) {  // a wobbling alert
  Phase ph;
  return Shape(d, rate, 11, [&](double t, double u, Noise&) {
    // Swings between 440 and 600 Hz seven times a second, while the tremolo moves the level
    // between 0.5 and 1 twice as fast.
    const double f = 520 + 80 * std::sin(kTau * 7 * t);
    const float trem = 0.75f + 0.25f * static_cast<float>(std::sin(kTau * 14 * t));
    return Osc(Wave::Sine, ph.Step(f, rate)) * trem * static_cast<float>(u > 0.7 ? (1 - u) / 0.3 : 1);
  });
}

std::vector<float> Vwoom(double d, int rate) {  // a swelling filtered sweep
  Phase ph;
  LowPass lp;
  return Shape(d, rate, 12, [&](double, double u, Noise&) {
    const float saw = Osc(Wave::Saw, ph.Step(Glide(60, 480, u), rate));
    return lp.Step(saw, Glide(200, 6000, u), rate) * static_cast<float>(std::sin(kTau * 0.5 * u));
  });
}

// =======================================================================================
// Music
// =======================================================================================

// Slow and airy: pads over an arpeggio, a soft kick on beats one and three.
std::vector<float> LoadingLoop(double d, int rate) {
  Buffer b(static_cast<std::size_t>(std::llround(d * rate)), rate, true);
  // 96 beats a minute makes a beat 0.625 s, and four bars of four beats 10 s. The length in
  // kRecipes repeats this sum, so tempo or bar count must change in both places or the loop no
  // longer joins on the beat.
  const double beat = 60.0 / 96.0;
  const double chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};  // Am F C G
  for (int bar = 0; bar < 4; ++bar) {
    const double t0 = bar * 4 * beat;
    for (double n : chords[bar]) {
      const double f = Midi(n);
      Note(b, t0, 4 * beat, [f](double t) { return f * (1 + 0.003 * std::sin(kTau * 0.5 * t)); }, Wave::Saw, 0.12f,
           0.4, 0.6, 900);
    }
    const int arp[8] = {0, 1, 2, 1, 0, 2, 1, 2};
    for (int i = 0; i < 8; ++i) {
      // Picks a chord note and lifts it an octave: the first is 57 + 12 = 69, or 440 Hz.
      const double f = Midi(chords[bar][arp[i]] + 12);
      Note(b, t0 + i * beat / 2, beat / 2, [f](double) { return f; }, Wave::Triangle, 0.18f, 0.005, 0.15);
    }
    Kick(b, t0, 0.35f);
    Kick(b, t0 + 2 * beat, 0.25f);
  }
  return b.s;
}

// Driving: four-on-the-floor kick, off-beat hats, a pulsing bass and a lead riff.
std::vector<float> PressOnLoop(double d, int rate) {
  Buffer b(static_cast<std::size_t>(std::llround(d * rate)), rate, true);
  // A beat is 0.46875 s, so the 16 beats take 7.5 s, which the length in kRecipes must match.
  const double beat = 60.0 / 128.0;
  const double roots[4] = {33, 29, 36, 31};  // A1 F1 C2 G1
  const int riff[8] = {12, 15, 19, 15, 22, 19, 15, 17};
  // Raised before each hat, giving the 16 hats seeds 101 to 116 and so a different grain each.
  std::uint32_t seed = 100;
  for (int bar = 0; bar < 4; ++bar) {
    const double t0 = bar * 4 * beat;
    for (int q = 0; q < 4; ++q) {
      Kick(b, t0 + q * beat, 0.55f);
      Hat(b, t0 + q * beat + beat / 2, 0.18f, ++seed);
    }
    for (int s = 0; s < 16; ++s) {
      // The third of every four sixteenths jumps up an octave, which makes the bass pulse.
      const double f = Midi(roots[bar] + (s % 4 == 2 ? 12 : 0));
      Note(b, t0 + s * beat / 4, beat / 4 * 0.9, [f](double) { return f; }, Wave::Saw, 0.22f, 0.003, 0.03, 700);
    }
    for (int e = 0; e < 8; ++e) {
      // Adding the bar number starts the riff one step later in each bar: bar 1 opens with
      // riff[1], giving note 29 + 24 + 15 = 68.
      const double f = Midi(roots[bar] + 24 + riff[(e + bar) % 8]);
      Note(b, t0 + e * beat / 2, beat / 2 * 0.8, [f](double) { return f; }, Wave::Pulse25, 0.1f, 0.004, 0.05, 3000);
    }
  }
  return b.s;
}

// =======================================================================================
// The table
// =======================================================================================

struct Recipe {
  const char* name;
  // Both published through sounds_ and passed to render, so the announced and rendered lengths
  // come from one number.
  double seconds;
  bool music;
  std::vector<float> (*render)(double, int);
};

// Names are matched exactly, including case, and the first match wins, so they should stay unique.
// The order here is also the order of sounds().
const Recipe kRecipes[] = {
    {"Jump", 0.22, false, &Jump},
    {"land", 0.18, false, &Land},
    {"foot", 0.07, false, &Foot},
    {"crash", 1.1, false, &Crash},
    {"impact", 0.6, false, &Impact},
    {"lightning", 0.9, false, &Lightning},
    {"buzz", 1.4, false, &Buzz},
    {"colour", 0.55, false, &Colour},
    {"1up", 0.42, false, &OneUp},
    {"clock", 0.09, false, &Clock},
    {"highscore", 1.0, false, &Highscore},
    {"lazer", 0.45, false, &Lazer},
    {"beep_1", 0.16, false, &Beep},
    {"continue", 0.4, false, &Continue},
    {"affirm1", 0.22, false, &Affirm},
    {"load", 0.7, false, &Load},
    {"wobble_alert", 0.55, false, &Wobble},
    {"Vwoom", 0.8, false, &Vwoom},
    {"FutureWorld_Loading_Loop", 16 * 60.0 / 96.0, true, &LoadingLoop},
    {"FutureWorld_PressOn_Loop", 16 * 60.0 / 128.0, true, &PressOnLoop},
};

}  // namespace

SoundBank::SoundBank() {
  for (const Recipe& r : kRecipes) sounds_.push_back({r.name, r.seconds, r.music});
}

const SoundBank& SoundBank::Standard() {
  // Built on the first call and shared afterwards; the language runs this initialisation once even
  // when threads arrive together.
  static const SoundBank bank;
  return bank;
}

const SoundInfo* SoundBank::Find(std::string_view name) const {
  // The returned pointer refers into sounds_, which is filled in the constructor and not changed
  // afterwards, so it stays valid as long as the bank does.
  for (const SoundInfo& s : sounds_)
    if (s.name == name) return &s;
  return nullptr;
}

std::vector<float> SoundBank::Render(std::string_view name, int rate) const {
  for (const Recipe& r : kRecipes) {
    if (r.name != name) continue;
    // Synthesised afresh on every call; nothing is cached here.
    std::vector<float> s = r.render(r.seconds, rate);
    // Fixes the length before Finish runs, so the closing fade falls on the true last samples.
    // Jump at 48000 Hz gives 10560.
    s.resize(static_cast<std::size_t>(std::llround(r.seconds * rate)), 0.f);
    // Music peaks at 0.6, below the cues' 0.8, and skips the end fades.
    Finish(s, rate, r.music ? 0.6f : 0.8f, !r.music);
    return s;
  }
  // An unknown name yields an empty buffer rather than an error.
  return {};
}

}  // namespace VantorGames
