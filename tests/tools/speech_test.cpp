// The demo's spoken samples: in every language folder the co-driver's words, the count-down, the
// end-of-stage remarks, the school's instructor and the lessons' movies are speech, not tones,
// each language its own words, and the helium voice the English one pitched up.
#include "game/flow/school.h"
#include "game/flow/schoolmenu.h"
#include "game/fx/codriver.h"
#include "game/fx/presnd.h"
#include "game/hud/endspeech.h"
#include "host/winmm/avimovie.h"
#include "mkdata/language.h"
#include "mkdata/spokenlines.h"
#include "support/demo_home.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kRate = 11025;
constexpr const char* kLevelFolders[kSchoolLevels] = {"easy", "medium", "hard"};
// Sound quieter than this (a hundredth of full scale) is silence.
constexpr int kSilence = 328;
// The span over which a sample's loudness and zero crossings are measured: a fiftieth of a second.
constexpr std::size_t kFrame = kRate / 50;

using Frames = std::vector<std::int16_t>;

// A speech folder's samples: the folder under a language's, and the file names.
struct SpokenFolder {
    const char* folder;
    std::vector<std::string> files;
};

std::vector<std::string> Names(const char* const* names, int count)
{
    return {names, names + count};
}

std::vector<std::string> RemarkFiles()
{
    std::vector<std::string> files;
    for (int remark = 1; remark <= kEndStageRemarks; ++remark)
        files.push_back(std::to_string(remark) + ".WAV");
    return files;
}

// The stage's speech folders, which the helium voice has as well.
std::vector<SpokenFolder> StageSpeech()
{
    return {{"codriver", Names(kCoDriverSampleNames, kCoDriverSamples)},
            {"countdwn", Names(kCountdownSampleNames, kCountdownSamples)},
            {"endstage", RemarkFiles()}};
}

std::vector<std::string> SchoolFiles()
{
    std::vector<std::string> files;
    for (const mkdata::SchoolLine& line : mkdata::SchoolLines())
        files.push_back(line.file);
    return files;
}

// The frames of a sample file: its data chunk at 11025 frames a second, 16-bit mono.
Frames ReadSample(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::uint32_t rate = 0;
    std::uint16_t channels = 0;
    std::uint16_t bits = 0;
    std::uint32_t size = 0;
    if (bytes.size() < 44)
        return {};
    std::memcpy(&channels, bytes.data() + 22, 2);
    std::memcpy(&rate, bytes.data() + 24, 4);
    std::memcpy(&bits, bytes.data() + 34, 2);
    std::memcpy(&size, bytes.data() + 40, 4);
    if (rate != kRate || channels != 1 || bits != 16 || size > bytes.size() - 44)
        return {};
    Frames frames(size / 2);
    std::memcpy(frames.data(), bytes.data() + 44, frames.size() * 2);
    return frames;
}

double Seconds(std::size_t frames)
{
    return static_cast<double>(frames) / kRate;
}

// Each whole frame's loudness (root mean square) and zero crossings.
struct Spans {
    std::vector<double> loudness;
    std::vector<int> crossings;
};

Spans Measure(const Frames& sound)
{
    Spans spans;
    for (std::size_t at = 0; at + kFrame <= sound.size(); at += kFrame) {
        double power = 0.0;
        int crossings = 0;
        for (std::size_t i = at; i < at + kFrame; ++i) {
            power += static_cast<double>(sound[i]) * sound[i];
            crossings += i > at && (sound[i] < 0) != (sound[i - 1] < 0) ? 1 : 0;
        }
        spans.loudness.push_back(std::sqrt(power / kFrame));
        spans.crossings.push_back(crossings);
    }
    return spans;
}

// How much a sample's sound changes over its length. A tone holds its loudness between its fades
// and its zero crossings as steady as its pitch: one gliding by a quarter changes them by a
// quarter. A spoken word swings in loudness from sound to sound, or, where its loudness holds (a
// lone vowel after a consonant), in its zero crossings as the spectrum moves from the consonant's
// to the vowel's. Either change over the threshold of its kind counts: 1 is the threshold.
double Change(const Frames& sound)
{
    const Spans spans = Measure(sound);
    const std::size_t count = spans.loudness.size();
    if (count < 4)
        return 0.0;
    // The loudness is measured over the middle half, away from any fade.
    const auto middle = spans.loudness.begin() + static_cast<std::ptrdiff_t>(count / 4);
    const auto [quietest, loudest] = std::minmax_element(middle, middle + static_cast<std::ptrdiff_t>(count / 2));
    const double loudness = *loudest / std::max(1.0, *quietest);
    // The zero crossings are counted where the sound is at least a tenth as loud as its loudest.
    const double top = *std::max_element(spans.loudness.begin(), spans.loudness.end());
    int fewest = static_cast<int>(kFrame);
    int most = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (spans.loudness[i] >= top / 10) {
            fewest = std::min(fewest, spans.crossings[i]);
            most = std::max(most, spans.crossings[i]);
        }
    }
    const double spectrum = static_cast<double>(most) / std::max(1, fewest);
    constexpr double kLoudnessChange = 1.3;
    constexpr double kSpectrumChange = 2.0;
    return std::max(loudness / kLoudnessChange, spectrum / kSpectrumChange);
}

// The sound smoothed twice over six frames: what is left is the voice's low notes, below about
// 900 hertz, without the vowels' higher resonances that would read as its pitch.
std::vector<double> LowNotes(const Frames& sound)
{
    constexpr std::size_t kWidth = 6;
    std::vector<double> notes(sound.begin(), sound.end());
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<double> smoothed(notes.size());
        double sum = 0.0;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            sum += notes[i] - (i >= kWidth ? notes[i - kWidth] : 0.0);
            smoothed[i] = sum / kWidth;
        }
        notes.swap(smoothed);
    }
    return notes;
}

// The voice's pitch in hertz: the median, over the spans of a twenty-fifth of a second that are
// loud and voiced (they repeat themselves closely), of the rate at which each repeats, between 70
// and 400 a second. The period is the shortest lag that matches nearly as well as the best.
double Pitch(const Frames& sound)
{
    constexpr std::size_t kSpan = kRate / 25;
    constexpr std::size_t kShortest = kRate / 400;
    constexpr std::size_t kLongest = kRate / 70;
    const std::vector<double> notes = LowNotes(sound);
    std::vector<std::pair<double, std::size_t>> spans;
    for (std::size_t at = 0; at + kSpan + kLongest <= notes.size(); at += kSpan) {
        double power = 0.0;
        for (std::size_t i = at; i < at + kSpan; ++i)
            power += notes[i] * notes[i];
        spans.emplace_back(power, at);
    }
    double loudest = 0.0;
    for (const auto& span : spans)
        loudest = std::max(loudest, span.first);
    std::vector<double> pitches;
    for (const auto& [power, at] : spans) {
        if (power < loudest / 10)
            continue;
        std::vector<double> match(kLongest + 2, 0.0);
        for (std::size_t lag = kShortest; lag <= kLongest; ++lag) {
            double together = 0.0;
            double later = 0.0;
            for (std::size_t i = at; i < at + kSpan; ++i) {
                together += notes[i] * notes[i + lag];
                later += notes[i + lag] * notes[i + lag];
            }
            match[lag] = together / std::sqrt(std::max(1.0, power * later));
        }
        const double best = *std::max_element(match.begin(), match.end());
        if (best < 0.7)
            continue;
        for (std::size_t lag = kShortest + 1; lag < kLongest; ++lag) {
            if (match[lag] >= 0.85 * best && match[lag] >= match[lag - 1] && match[lag] >= match[lag + 1]) {
                pitches.push_back(kRate / static_cast<double>(lag));
                break;
            }
        }
    }
    if (pitches.empty())
        return 0.0;
    std::nth_element(pitches.begin(), pitches.begin() + static_cast<std::ptrdiff_t>(pitches.size() / 2), pitches.end());
    return pitches[pitches.size() / 2];
}

// The silent frames a sample opens with, or, read backwards, ends with.
template <typename Iterator>
std::size_t SilentFrames(Iterator from, Iterator to)
{
    const auto heard = [](std::int16_t frame) { return std::abs(static_cast<int>(frame)) >= kSilence; };
    return static_cast<std::size_t>(std::find_if(from, to, heard) - from);
}

class SpokenSamples : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(WriteTestDemoHome(home.path())); }

    Frames Stage(const std::string& language, const SpokenFolder& folder, const std::string& file) const
    {
        return ReadSample(home.path() + "/d/game/sounds/speech/" + language + "/" + folder.folder + "/" + file);
    }

    Frames School(const std::string& language, const std::string& file) const
    {
        return ReadSample(home.path() + "/d/game/rallschl/sounds/" + language + "/" + file);
    }

    // What a lesson's movie says, beside the movie (task from 0).
    Frames Lesson(const std::string& language, int level, int task) const
    {
        return ReadSample(home.path() + "/d/game/rallschl/avi/" + kLevelFolders[level] + "/" + language + "/" +
                          std::to_string(task + 1) + ".wav");
    }

    TempHome home;
};

void ExpectSpeech(const Frames& sound, const std::string& name)
{
    SCOPED_TRACE(name);
    ASSERT_FALSE(sound.empty()) << "no sample of 11025 Hz, 16-bit mono";
    EXPECT_GE(Seconds(sound.size()), 0.2);
    EXPECT_LE(Seconds(SilentFrames(sound.begin(), sound.end())), 0.15) << "silence before the words";
    EXPECT_LE(Seconds(SilentFrames(sound.rbegin(), sound.rend())), 0.15) << "silence after the words";
    EXPECT_GE(Change(sound), 1.0) << "the sound does not change as a spoken word's does";
}

TEST_F(SpokenSamples, EverySampleOfEveryLanguageFolderIsSpeech)
{
    for (const char* language : mkdata::kLanguageNames) {
        for (const SpokenFolder& folder : StageSpeech()) {
            for (const std::string& file : folder.files)
                ExpectSpeech(Stage(language, folder, file), std::string(language) + "/" + folder.folder + "/" + file);
        }
        for (const std::string& file : SchoolFiles())
            ExpectSpeech(School(language, file), std::string("school ") + language + "/" + file);
        for (int level = 0; level < kSchoolLevels; ++level) {
            for (int task = 0; task < GetSchoolTaskCount(level); ++task)
                ExpectSpeech(Lesson(language, level, task), std::string("lesson ") + language + " " +
                                                                kLevelFolders[level] + " " + std::to_string(task + 1));
        }
    }
}

TEST_F(SpokenSamples, EachLanguageSpeaksItsOwnWords)
{
    const auto differ = [](const std::vector<Frames>& spoken, const std::string& name) {
        for (std::size_t a = 0; a < spoken.size(); ++a) {
            for (std::size_t b = a + 1; b < spoken.size(); ++b)
                EXPECT_NE(spoken[a], spoken[b]) << name << " is the same in " << mkdata::kLanguageNames[a] << " and "
                                                << mkdata::kLanguageNames[b];
        }
    };
    for (const SpokenFolder& folder : StageSpeech()) {
        for (const std::string& file : folder.files) {
            std::vector<Frames> spoken;
            for (const char* language : mkdata::kLanguageNames)
                spoken.push_back(Stage(language, folder, file));
            differ(spoken, std::string(folder.folder) + "/" + file);
        }
    }
    for (const std::string& file : SchoolFiles()) {
        std::vector<Frames> spoken;
        for (const char* language : mkdata::kLanguageNames)
            spoken.push_back(School(language, file));
        differ(spoken, "school " + file);
    }
}

// A lesson's brief plays beside its movie and stops when the movie ends: the movie lasts as long as
// its brief takes to say in every language.
TEST_F(SpokenSamples, EachLessonsMovieLastsAsLongAsItsBriefInEveryLanguage)
{
    for (int level = 0; level < kSchoolLevels; ++level) {
        for (int task = 0; task < GetSchoolTaskCount(level); ++task) {
            const std::string name = std::string(kLevelFolders[level]) + "/" + std::to_string(task + 1) + ".avi";
            SCOPED_TRACE(name);
            std::ifstream in(home.path() + "/d/game/rallschl/avi/" + name, std::ios::binary);
            const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const HostMoviePtr movie = HostOpenMovie(bytes.data(), bytes.size());
            ASSERT_NE(movie, nullptr);
            const double movieSeconds = static_cast<double>(HostMovieLengthMs(*movie)) / 1000;
            for (const char* language : mkdata::kLanguageNames) {
                const Frames brief = Lesson(language, level, task);
                ASSERT_FALSE(brief.empty()) << language;
                EXPECT_GE(movieSeconds, Seconds(brief.size())) << "the " << language << " brief is cut";
            }
        }
    }
}

TEST_F(SpokenSamples, TheHeliumVoiceSaysTheEnglishWordsHigher)
{
    for (const SpokenFolder& folder : StageSpeech()) {
        for (const std::string& file : folder.files) {
            SCOPED_TRACE(std::string(folder.folder) + "/" + file);
            const Frames english = Stage("english", folder, file);
            const Frames helium = Stage("helium", folder, file);
            ASSERT_FALSE(english.empty());
            ASSERT_FALSE(helium.empty());
            const double englishPitch = Pitch(english);
            EXPECT_GT(englishPitch, 0.0) << "no voice heard";
            EXPECT_GE(Pitch(helium), 1.3 * englishPitch);
            EXPECT_LT(helium.size(), english.size()) << "the helium voice is the English one played faster";
        }
    }
}

}  // namespace
