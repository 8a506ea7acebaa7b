// The speech synthesizer behind the demo's spoken words: eSpeak NG, used as a library, in the
// five languages of the game, and the step that makes its speech a game sample (silence trimmed
// from both ends, 11025 frames a second, pitched up for the helium voice).
//
// eSpeak NG keeps state from one line to the next (the glottal cycles it has counted, where its
// pitch flutter stands), so a line comes out the same only after the same lines before it. The
// synthesizer is set up once a program and never reset: whoever speaks must speak the same lines
// in the same order from the start of the program (spokenlines.h does).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace mkdata {

// The rate the synthesizer speaks at.
constexpr int kSynthesizerRate = 22050;

// The co-driver reads pace notes briskly; the school's instructor speaks lower and slower.
enum class Speaker { CoDriver, Instructor };
// The helium voice is the plain one played faster: higher in every frequency, and quicker.
enum class Pitch { Plain, Helium };

// The words (UTF-8) spoken in a language of the game (0 English, 1 French, 2 German, 3 Spanish,
// 4 Italian), at the synthesizer's rate, without the silence around them; nothing when the
// synthesizer or its language data is missing or speaks no sound. Calls are serialised.
std::optional<std::vector<std::int16_t>> Synthesize(Speaker speaker, int language, std::string_view words);

// Spoken words as a game sample: 11025 frames a second at the pitch asked, faded in and out over
// a few milliseconds and as loud as every other sample.
std::vector<std::int16_t> GameSpeech(std::span<const std::int16_t> spoken, Pitch pitch);

}  // namespace mkdata
