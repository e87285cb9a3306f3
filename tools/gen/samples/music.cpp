// A four-channel M.K. module: drums, a plucked bass, a lead melody and an arpeggio over
// A minor, F, C and G, at speed 6 and 125 beats per minute (one row 0.12 s).
#include "tools/gen/samples/music.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace samples {
namespace {

constexpr float kPi = 3.14159265f;
constexpr int kRows = 64;
constexpr int kChannels = 4;
// The Amiga's sample rate at period 428 (C-2) and at 214 (C-3).
constexpr float kRateC2 = 8287.0f;
constexpr float kRateC3 = 16574.0f;

// ProTracker periods of C-1 to B-3, finetune 0.
constexpr int kPeriods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                              428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                              214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

// Note names "C-2", "A#1": the index into kPeriods, or -1 for "---".
int NoteIndex(const char* name) {
  static const char* kNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
  for (int i = 0; i < 12; ++i)
    if (std::strncmp(name, kNames[i], 2) == 0) return (name[2] - '1') * 12 + i;
  return -1;
}

struct Sample {
  std::string name;
  std::vector<std::int8_t> data;  // even length
  int volume = 64;
  int loop_start = 0;   // bytes
  int loop_length = 0;  // bytes; 0 no loop
};

std::int8_t ToSample(float v) {
  v = std::fmax(-1.0f, std::fmin(1.0f, v));
  return static_cast<std::int8_t>(std::lround(v * 127.0f));
}

std::uint32_t g_noise = 0x2545F491u;
float Noise() {
  g_noise ^= g_noise << 13;
  g_noise ^= g_noise >> 17;
  g_noise ^= g_noise << 5;
  return static_cast<float>(g_noise & 0xFFFF) / 32768.0f - 1.0f;
}

// A plucked bass: a 64-sample cycle (C-1 sounds as C2) with a falling brightness and level.
Sample MakeBass() {
  Sample s{"bass", {}, 56, 0, 0};
  const int cycle = 64, n = 6400;
  for (int i = 0; i < n; ++i) {
    float phase = static_cast<float>(i % cycle) / cycle;
    float t = static_cast<float>(i) / kRateC2;
    float saw = 2 * phase - 1;
    float sine = std::sin(2 * kPi * phase);
    float bright = std::exp(-t * 6);
    float level = std::exp(-t * 2.2f);
    s.data.push_back(ToSample((sine * (1 - bright) + saw * bright) * 0.9f * level));
  }
  return s;
}

// A lead: a soft pulse, 64-sample cycle (C-3 sounds as C4), an attack and a looped sustain.
Sample MakeLead() {
  Sample s{"lead", {}, 44, 0, 0};
  const int cycle = 64, attack = 1024, sustain = 512;
  for (int i = 0; i < attack + sustain; ++i) {
    float phase = static_cast<float>(i % cycle) / cycle;
    float pulse = phase < 0.35f ? 0.8f : -0.8f;
    float v = 0.55f * pulse + 0.45f * std::sin(2 * kPi * phase) + 0.15f * std::sin(4 * kPi * phase);
    float level = i < attack ? 1.0f - 0.35f * static_cast<float>(i) / attack : 0.65f;
    s.data.push_back(ToSample(v * level * 0.85f));
  }
  s.loop_start = attack;
  s.loop_length = sustain;
  return s;
}

// Drums, rendered for playing at C-3.
Sample MakeKick() {
  Sample s{"kick", {}, 64, 0, 0};
  float phase = 0;
  for (int i = 0; i < 3000; ++i) {
    float t = static_cast<float>(i) / kRateC3;
    float freq = 45 + 110 * std::exp(-t * 30);
    phase += freq / kRateC3;
    s.data.push_back(ToSample(std::sin(2 * kPi * phase) * std::exp(-t * 7) * 1.1f));
  }
  return s;
}

Sample MakeSnare() {
  Sample s{"snare", {}, 52, 0, 0};
  float low = 0;
  for (int i = 0; i < 3200; ++i) {
    float t = static_cast<float>(i) / kRateC3;
    float n = Noise();
    low += (n - low) * 0.5f;
    float tone = std::sin(2 * kPi * 185 * t) * std::exp(-t * 25);
    s.data.push_back(ToSample((low * 0.8f * std::exp(-t * 12) + tone * 0.6f)));
  }
  return s;
}

Sample MakeHat() {
  Sample s{"hihat", {}, 30, 0, 0};
  float prev = 0;
  for (int i = 0; i < 900; ++i) {
    float t = static_cast<float>(i) / kRateC3;
    float n = Noise();
    float high = n - prev;
    prev = n;
    s.data.push_back(ToSample(high * 0.6f * std::exp(-t * 45)));
  }
  return s;
}

struct Cell {
  int sample = 0;  // 1-based, 0 none
  int note = -1;   // index into kPeriods
  int effect = 0;
  int param = 0;
};
using Pattern = std::array<std::array<Cell, kChannels>, kRows>;

enum : int { kBass = 1, kLead = 2, kKick = 3, kSnare = 4, kHat = 5 };
enum : int { kDrums = 0, kBassChannel = 1, kMelody = 2, kArp = 3 };

// The chords, one per 16-row bar: root of the bass and the three tones of the arpeggio.
struct Chord {
  const char* bass;
  const char* bass_octave;
  const char* tones[3];
};
constexpr Chord kChords[4] = {
    {"A-1", "A-2", {"A-2", "C-3", "E-3"}},
    {"F-1", "F-2", {"F-2", "A-2", "C-3"}},
    {"C-2", "C-3", {"G-2", "C-3", "E-3"}},
    {"G-1", "G-2", {"G-2", "B-2", "D-3"}},
};

void Put(Pattern& p, int row, int channel, int sample, const char* note, int effect = 0, int param = 0) {
  p[static_cast<std::size_t>(row)][static_cast<std::size_t>(channel)] = {sample, NoteIndex(note), effect, param};
}

void AddDrums(Pattern& p, bool fill) {
  for (int bar = 0; bar < 4; ++bar) {
    int r = bar * 16;
    Put(p, r + 0, kDrums, kKick, "C-3");
    Put(p, r + 2, kDrums, kHat, "C-3");
    Put(p, r + 4, kDrums, kSnare, "C-3");
    Put(p, r + 6, kDrums, kHat, "C-3");
    Put(p, r + 8, kDrums, kKick, "C-3");
    Put(p, r + 10, kDrums, kKick, "C-3");
    Put(p, r + 12, kDrums, kSnare, "C-3");
    Put(p, r + 14, kDrums, kHat, "C-3");
  }
  if (fill) {
    Put(p, 60, kDrums, kSnare, "C-3");
    Put(p, 61, kDrums, kSnare, "C-3", 0xC, 40);
    Put(p, 62, kDrums, kSnare, "C-3", 0xC, 52);
    Put(p, 63, kDrums, kSnare, "C-3");
  }
}

void AddBass(Pattern& p) {
  for (int bar = 0; bar < 4; ++bar) {
    int r = bar * 16;
    const Chord& c = kChords[bar];
    Put(p, r + 0, kBassChannel, kBass, c.bass);
    Put(p, r + 3, kBassChannel, kBass, c.bass);
    Put(p, r + 6, kBassChannel, kBass, c.bass_octave);
    Put(p, r + 8, kBassChannel, kBass, c.bass);
    Put(p, r + 11, kBassChannel, kBass, c.bass);
    Put(p, r + 14, kBassChannel, kBass, c.bass_octave);
  }
}

void AddArpeggio(Pattern& p) {
  for (int bar = 0; bar < 4; ++bar)
    for (int step = 0; step < 8; ++step) {
      static const int order[4] = {0, 1, 2, 1};
      Put(p, bar * 16 + step * 2, kArp, kLead, kChords[bar].tones[order[step % 4]], 0xC, 14);
    }
}

// A melody: (row, note) pairs; a note sounds until the next one.
void AddMelody(Pattern& p, const std::vector<std::pair<int, const char*>>& notes) {
  for (auto& [row, note] : notes) Put(p, row, kMelody, kLead, note, 0x4, 0x34);
}

bool PlaysOn(const Pattern& p, int channel) {
  for (const auto& row : p)
    if (row[static_cast<std::size_t>(channel)].note >= 0) return true;
  return false;
}

// Ends every phrase with its last note: where a pattern of the order (the song loops to
// its start) is followed by one that plays nothing on a channel, the looped lead would
// otherwise sound on through the whole of that pattern. Its first row silences the
// channel (volume 0).
void EndPhrases(std::vector<Pattern>& patterns, const std::vector<int>& order) {
  for (std::size_t i = 0; i < order.size(); ++i) {
    const Pattern& from = patterns[static_cast<std::size_t>(order[i])];
    Pattern& to = patterns[static_cast<std::size_t>(order[(i + 1) % order.size()])];
    for (int c = 0; c < kChannels; ++c) {
      if (!PlaysOn(from, c) || PlaysOn(to, c)) continue;
      Cell& first = to[0][static_cast<std::size_t>(c)];
      if (first.effect == 0) first = {0, -1, 0xC, 0};
    }
  }
}

void WriteWord(std::vector<std::uint8_t>& out, int value) {  // big-endian, as the Amiga
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

void WriteText(std::vector<std::uint8_t>& out, const std::string& text, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}

}  // namespace

std::vector<std::uint8_t> ComposeIntroModule() {
  g_noise = 0x2545F491u;
  std::vector<Sample> samples = {MakeBass(), MakeLead(), MakeKick(), MakeSnare(), MakeHat()};

  std::vector<Pattern> patterns(4);
  // 0: drums and bass alone; 1: the arpeggio joins; 2 and 3: the two halves of the tune.
  AddDrums(patterns[0], false);
  AddBass(patterns[0]);
  patterns[0][0][kBassChannel].effect = 0xF;  // speed 6, with the first bass note
  patterns[0][0][kBassChannel].param = 6;
  AddDrums(patterns[1], true);
  AddBass(patterns[1]);
  AddArpeggio(patterns[1]);
  for (int i = 2; i < 4; ++i) {
    AddDrums(patterns[static_cast<std::size_t>(i)], i == 3);
    AddBass(patterns[static_cast<std::size_t>(i)]);
    AddArpeggio(patterns[static_cast<std::size_t>(i)]);
  }
  AddMelody(patterns[2], {{0, "E-3"}, {4, "C-3"}, {6, "D-3"}, {8, "E-3"}, {12, "A-2"},
                          {16, "F-3"}, {20, "E-3"}, {22, "D-3"}, {24, "C-3"}, {28, "A-2"},
                          {32, "G-3"}, {36, "E-3"}, {40, "C-3"}, {42, "D-3"}, {44, "E-3"},
                          {48, "D-3"}, {52, "B-2"}, {56, "G-2"}, {60, "A-2"}, {62, "B-2"}});
  AddMelody(patterns[3], {{0, "A-3"}, {4, "G-3"}, {6, "E-3"}, {8, "C-3"}, {10, "E-3"}, {12, "A-3"},
                          {16, "F-3"}, {20, "A-3"}, {22, "G-3"}, {24, "F-3"}, {28, "E-3"},
                          {32, "E-3"}, {34, "G-3"}, {36, "E-3"}, {40, "C-3"}, {44, "G-2"},
                          {48, "D-3"}, {52, "B-2"}, {56, "D-3"}, {60, "G-3"}});
  const std::vector<int> order = {0, 1, 2, 3, 2, 3, 1};  // 7 x 7.68 s
  EndPhrases(patterns, order);

  std::vector<std::uint8_t> out;
  WriteText(out, "kelvarondis intro", 20);
  for (int i = 0; i < 31; ++i) {
    if (i < static_cast<int>(samples.size())) {
      const Sample& s = samples[static_cast<std::size_t>(i)];
      WriteText(out, s.name, 22);
      WriteWord(out, static_cast<int>(s.data.size() / 2));
      out.push_back(0);  // finetune
      out.push_back(static_cast<std::uint8_t>(s.volume));
      WriteWord(out, s.loop_start / 2);
      WriteWord(out, s.loop_length > 0 ? s.loop_length / 2 : 1);
    } else {
      WriteText(out, "", 22);
      WriteWord(out, 0);
      out.push_back(0);
      out.push_back(0);
      WriteWord(out, 0);
      WriteWord(out, 1);
    }
  }
  out.push_back(static_cast<std::uint8_t>(order.size()));
  out.push_back(127);
  for (int i = 0; i < 128; ++i) out.push_back(i < static_cast<int>(order.size()) ? static_cast<std::uint8_t>(order[static_cast<std::size_t>(i)]) : 0);
  WriteText(out, "M.K.", 4);
  for (const Pattern& p : patterns)
    for (const auto& row : p)
      for (const Cell& c : row) {
        int period = c.note >= 0 ? kPeriods[c.note] : 0;
        out.push_back(static_cast<std::uint8_t>((c.sample & 0xF0) | ((period >> 8) & 0x0F)));
        out.push_back(static_cast<std::uint8_t>(period & 0xFF));
        out.push_back(static_cast<std::uint8_t>(((c.sample & 0x0F) << 4) | (c.effect & 0x0F)));
        out.push_back(static_cast<std::uint8_t>(c.param));
      }
  for (const Sample& s : samples)
    for (std::int8_t v : s.data) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

}  // namespace samples
