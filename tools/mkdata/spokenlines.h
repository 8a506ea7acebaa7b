// What the demo's voices say, in each of the game's five languages: the co-driver's pace-note
// words, the count-down, the remarks at the end of a stage, and the rally school's instructor
// (introductions, count-down, advice, remarks and verdicts, and what each lesson's movie asks of
// the pupil). Every line is spoken once a program, set by set in the order below, so that each
// comes out the same whoever asks for it first (speech.h says why).
#pragma once

#include "mkdata/language.h"
#include "mkdata/speech.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace mkdata {

// A line's words by the game's language number.
using SpokenWords = std::array<const char*, kLanguageCount>;

// The sets in the order they are spoken. The co-driver's line n is its sample n, the count-down's
// line n says n (0 go), the remarks' line k is remark k; the school's lines are SchoolLines(),
// the lessons' briefs are by LessonBrief.
enum class SpeechSet { CoDriver, Countdown, Remarks, School, Briefs };

// A line of the school's instructor: its file under the school's sound folder of a language
// ("/" between folders), and its words.
struct SchoolLine {
    const char* file;
    SpokenWords words;
};
std::span<const SchoolLine> SchoolLines();

// What a lesson's movie asks of the pupil.
enum LessonBrief { kBriefStopBetweenCones, kBriefLoops, kBriefRoad, kBriefRoadAndSetUp, kLessonBriefs };

// The set's line in a language, spoken at the synthesizer's rate; null when the synthesizer can't
// speak, with a message on the error stream.
const std::vector<std::int16_t>* SpokenLine(SpeechSet set, int line, int language);
// How long the line lasts as a game sample, in seconds; 0 when it can't be spoken.
double SpokenSeconds(SpeechSet set, int line, int language);
// Writes the line as a game sample (wav.h) of 11025 frames a second, making its folders; false
// with a message on the error stream when it can't be spoken or written.
bool WriteSpokenSample(const std::filesystem::path& path, SpeechSet set, int line, int language,
                       Pitch pitch = Pitch::Plain);

}  // namespace mkdata
