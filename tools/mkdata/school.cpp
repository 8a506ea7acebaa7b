#include "mkdata/school.h"

#include "mkdata/avi.h"
#include "mkdata/bmp.h"
#include "mkdata/fon.h"
#include "mkdata/language.h"
#include "mkdata/pal.h"
#include "mkdata/qvpr.h"
#include "mkdata/recordedrun.h"
#include "mkdata/schoolcourse.h"
#include "mkdata/spokenlines.h"
#include "mkdata/wav.h"

#include "engine/3d/ff.h"
#include "game/car/surfaces.h"
#include "game/flow/trackcams.h"
#include "game/flow/school.h"
#include "game/flow/schoolmenu.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mkdata {

namespace {

using Path = std::filesystem::path;
constexpr int kRate = 11025;
constexpr const char* kLevelFolders[kSchoolLevels] = {"easy", "medium", "hard"};
constexpr RunLeg kPanRun[] = {{25, true, false, 0}, {15, false, true, 0}};
constexpr std::uint8_t kPanSurface = DRY_GREY_GRAVEL_ROAD;
// Palette indices of the school's screens.
constexpr std::uint8_t kBack = 1, kPanel = 2, kLogo = 3, kPass = 4, kFail = 5, kTick = 6, kFan = 7, kInk = 8,
                       kBoard = 9, kWood = 10;
// The task movies fill the still's frame for them, one movie pixel a screen pixel.
constexpr int kTaskMovieWidth = 320;
constexpr int kTaskMovieHeight = 208;
// Pictures a second of the task movies: their bar crosses them slowly, and a lesson's brief takes
// seconds to say.
constexpr int kLessonMovieRate = 10;
// The hard level's last two lessons mark the car's set-up.
constexpr int kFirstSetUpTask = 3;

std::array<PALETTEENTRY, 256> SchoolPalette()
{
    std::array<PALETTEENTRY, 256> palette{};
    palette[kBack] = {30, 60, 110, 0};
    palette[kPanel] = {200, 190, 160, 0};
    palette[kLogo] = {250, 220, 40, 0};
    palette[kPass] = {40, 200, 60, 0};
    palette[kFail] = {220, 40, 40, 0};
    palette[kTick] = {20, 160, 20, 0};
    palette[kFan] = {120, 120, 130, 0};
    palette[kInk] = {255, 255, 255, 0};
    palette[kBoard] = {34, 70, 48, 0};
    palette[kWood] = {120, 80, 45, 0};
    for (int i = 16; i < 256; ++i)
        palette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    return palette;
}

// A school picture in the making, one palette index a pixel: a ground of one colour in a frame of
// another two pixels wide.
class SchoolCanvas {
public:
    SchoolCanvas(int width, int height, std::uint8_t fill, std::uint8_t frame)
        : mWidth(width), mHeight(height), mPixels(static_cast<std::size_t>(width) * height, frame)
    {
        Fill(2, 2, width - 4, height - 4, fill);
    }

    void Fill(int x0, int y0, int width, int height, std::uint8_t index)
    {
        for (int y = std::max(0, y0); y < std::min(mHeight, y0 + height); ++y)
            for (int x = std::max(0, x0); x < std::min(mWidth, x0 + width); ++x)
                mPixels[static_cast<std::size_t>(y) * mWidth + x] = index;
    }

    // Words of the demo alphabet centred on x, their top at y.
    void Words(int x, int y, std::string_view text, int scale, std::uint8_t index)
    {
        PaintDemoText(text, x - DemoTextWidth(text, scale) / 2, y, scale,
                      [&](int px, int py) { Fill(px, py, 1, 1, index); });
    }

    std::vector<std::uint8_t> Bmp() const
    {
        const std::array<PALETTEENTRY, 256> palette = SchoolPalette();
        return MakeBmp(mWidth, mHeight, 8, {palette.begin(), palette.end()}, mPixels);
    }

private:
    int mWidth;
    int mHeight;
    std::vector<std::uint8_t> mPixels;
};

// A framed picture with a stripe placed by its number, so that the frames of an animation differ.
std::vector<std::uint8_t> SchoolPicture(int width, int height, std::uint8_t fill, std::uint8_t frame, int stripe)
{
    SchoolCanvas canvas(width, height, fill, frame);
    canvas.Fill(stripe % width, 0, 1, height, frame);
    return canvas.Bmp();
}

// The verdict the marks page shows, in white on its colour.
std::vector<std::uint8_t> VerdictPicture(std::uint8_t fill, std::string_view verdict)
{
    SchoolCanvas canvas(160, 60, fill, kInk);
    canvas.Words(80, 19, verdict, 3, kInk);
    return canvas.Bmp();
}

// A page of the school in its dark blue, framed, under a title in the logo's yellow and a line of
// white words.
std::vector<std::uint8_t> TitledPage(std::uint8_t frame, std::string_view subtitle)
{
    SchoolCanvas canvas(640, 480, kBack, frame);
    canvas.Words(320, 36, "RALLY SCHOOL", 3, kLogo);
    canvas.Words(320, 70, subtitle, 2, kInk);
    return canvas.Bmp();
}

// The menus' background: on its left, below the plant, a blackboard says how the school goes on.
std::vector<std::uint8_t> MenuBackground()
{
    SchoolCanvas canvas(640, 480, kBack, kPanel);
    canvas.Fill(36, 246, 308, 196, kWood);
    canvas.Fill(44, 254, 292, 180, kBoard);
    int y = 272;
    for (const std::string_view line : {"CHOOSE A LEVEL", "THEN A LESSON", "", "PASS A LESSON", "TO OPEN THE NEXT"}) {
        canvas.Words(190, y, line, 2, kInk);
        y += 30;
    }
    return canvas.Bmp();
}

std::vector<std::uint8_t> Logo()
{
    SchoolCanvas canvas(128, 64, kLogo, kInk);
    canvas.Words(64, 12, "RALLY", 2, kBack);
    canvas.Words(64, 36, "SCHOOL", 2, kBack);
    return canvas.Bmp();
}

// The still round the task movie, which stands at (80, 32), and while the lesson loads.
std::vector<std::uint8_t> Still()
{
    SchoolCanvas canvas(640, 480, kPanel, kLogo);
    canvas.Words(240, 272, "RALLY SCHOOL", 3, kBack);
    canvas.Words(240, 312, "LISTEN TO YOUR INSTRUCTOR", 2, kBack);
    return canvas.Bmp();
}

std::vector<std::uint8_t> Tick()
{
    SchoolCanvas canvas(24, 24, kTick, kInk);
    for (int k = 0; k < 5; ++k)
        canvas.Fill(5 + k, 11 + k, 2, 3, kInk);
    for (int k = 0; k < 9; ++k)
        canvas.Fill(9 + k, 15 - k, 2, 3, kInk);
    return canvas.Bmp();
}

// The key icons the lesson cuts from its controls image, each a key with its name.
std::vector<std::uint8_t> ControlsImage()
{
    struct Key {
        int x, y, width, height;
        std::string_view first, second;
    };
    constexpr Key kKeys[] = {{2, 0, 84, 84, "BRAKE", ""},     {92, 0, 84, 84, "HAND", "BRAKE"},
                             {2, 84, 84, 84, "ACCEL", ""},     {92, 84, 84, 84, "GEAR", "DOWN"},
                             {2, 168, 84, 84, "GEAR", "UP"},   {181, 0, 75, 57, "LEFT", ""},
                             {181, 58, 75, 57, "RIGHT", ""}};
    SchoolCanvas canvas(256, 256, kBack, kBack);
    for (const Key& key : kKeys) {
        canvas.Fill(key.x, key.y, key.width, key.height, kInk);
        canvas.Fill(key.x + 3, key.y + 3, key.width - 6, key.height - 6, kPanel);
        const int middle = key.y + key.height / 2;
        const int x = key.x + key.width / 2;
        if (key.second.empty()) {
            canvas.Words(x, middle - 7, key.first, 2, kBack);
        } else {
            canvas.Words(x, middle - 17, key.first, 2, kBack);
            canvas.Words(x, middle + 3, key.second, 2, kBack);
        }
    }
    return canvas.Bmp();
}

// What a lesson's movie asks of the pupil.
LessonBrief LessonBriefOf(int level, int task)
{
    if (IsFirstEasyTask(level, task))
        return kBriefStopBetweenCones;
    if (IsSchoolLoopingTask(level, task))
        return kBriefLoops;
    return level == kSchoolHard && task >= kFirstSetUpTask ? kBriefRoadAndSetUp : kBriefRoad;
}

// What the task movie shows: the lesson's name as the school's menus give it, then what to do.
std::vector<std::string> TaskWords(int level, int task)
{
    std::vector<std::string> words = {GameTexts()[static_cast<std::size_t>(GetSchoolTaskTextId(level, task))], ""};
    const LessonBrief brief = LessonBriefOf(level, task);
    if (brief == kBriefStopBetweenCones)
        words.insert(words.end(), {"DRIVE OVER THE LINES", "AND STOP BETWEEN THE CONES"});
    else if (brief == kBriefLoops)
        words.insert(words.end(), {"DRIVE FOUR LOOPS ROUND", "THE CONES THEN OUT", "THROUGH THE FINISH GATE"});
    else
        words.insert(words.end(), {"FOLLOW THE ROAD OVER", "EVERY LINE FAST AND CLEAN"});
    if (brief == kBriefRoadAndSetUp)
        words.emplace_back("AND SET UP THE CAR TO SUIT");
    return words;
}

std::vector<std::uint8_t> MenuTone(double hertz, double seconds)
{
    return MakeGameSample(kRate, MakeTone(kRate, hertz, hertz * 1.25, seconds, 0.5));
}

bool Put(const Path& path, const std::vector<std::uint8_t>& bytes)
{
    return WriteFileInFolders(path, bytes);
}

bool WriteScreens(const Path& school)
{
    const std::vector<std::uint8_t> palette = MakePal(SchoolPalette());
    bool ok = Put(school / "ini" / "schlpal.pal", palette);
    for (const char* name : {"results.pal", "cabin.pal", "complet.pal"})
        ok = ok && Put(school / "palettes" / name, palette);
    struct SchoolFont {
        const char* name;
        PALETTEENTRY colour;
        int scaleX;
    };
    // The marks screen sets the pass mark right-aligned on the line of the task's name, both in
    // CO_BOLD, so its letters are narrow enough for the two to stand apart.
    constexpr SchoolFont kFonts[] = {{"BLAKTIP", {255, 255, 255, 0}, 2}, {"GREYTIP", {110, 110, 110, 0}, 2},
                                     {"REDTIP", {230, 40, 40, 0}, 2},    {"CO_BOLD", {255, 255, 255, 0}, 1},
                                     {"FATWRIT", {255, 255, 255, 0}, 2}, {"COM_FONT", {255, 255, 255, 0}, 2}};
    for (const SchoolFont& font : kFonts)
        ok = ok && Put(school / "FONTS" / (std::string(font.name) + ".FON"),
                       MakeDemoFont(font.scaleX, 2, 255, font.colour));
    const Path images = school / "images";
    ok = ok && Put(images / "RESULTS" / "PASSFAIL" / "PASS.BMP", VerdictPicture(kPass, "PASSED")) &&
         Put(images / "RESULTS" / "PASSFAIL" / "FAIL.BMP", VerdictPicture(kFail, "FAILED")) &&
         // The marks are printed in white: their page is the dark blue, framed in beige.
         Put(images / "RESULTS" / "RESULTS.BMP", TitledPage(kPanel, "YOUR MARKS")) &&
         Put(images / "MENU" / "RSBACK.BMP", MenuBackground()) && Put(images / "MENU" / "RSLOGO.BMP", Logo()) &&
         Put(images / "MENU" / "VIDEO001.BMP", Still()) &&
         Put(images / "MENU" / "COM_BACK.BMP", TitledPage(kLogo, "LEVEL CERTIFICATE")) &&
         Put(images / "MENU" / "TICK.BMP", Tick());
    for (int k = 0; ok && k < 31; ++k) {
        ok = Put(images / "MENU" / "FAN" / ("FAN" + std::to_string(k) + ".BMP"), SchoolPicture(32, 32, kFan, kInk, k)) &&
             Put(images / "MENU" / "PLANT" / ("PLANT" + std::to_string(k) + ".BMP"), SchoolPicture(32, 48, kTick, kPanel, k));
    }
    for (int k = 1; ok && k <= 22; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "WIPE%02d.BMP", k);
        ok = Put(images / "MENU" / "WIPE" / name, SchoolPicture(64, 64, kPanel, kLogo, k * 3));
    }
    int tone = 0;
    for (const char* name : {"WHEEL", "UPDOWN", "TOGGLE", "SELECT", "BACK"})
        ok = ok && Put(school / "sounds" / "menu" / (std::string(name) + ".wav"), MenuTone(400 + 60 * tone++, 0.1));
    return ok && WriteLanguageFiles(school, GameTexts);
}

// The brief plays beside the lesson's movie and is cut when the movie ends: the movie lasts as long
// as the brief takes to say in the language that says it slowest. 0 when a brief can't be spoken.
int LessonMovieFrames(LessonBrief brief)
{
    double longest = 0;
    for (int language = 0; language < kLanguageCount; ++language) {
        const double seconds = SpokenSeconds(SpeechSet::Briefs, brief, language);
        if (seconds <= 0)
            return 0;
        longest = std::max(longest, seconds);
    }
    return static_cast<int>(std::ceil(longest * kLessonMovieRate));
}

bool WriteMovies(const Path& school)
{
    AviSpec zoom;
    zoom.frames = 20;
    std::error_code error;
    std::filesystem::create_directories(school / "avi", error);
    bool ok = !error && WriteAviFile((school / "avi" / "zoom.avi").string(), zoom);
    for (int level = 0; level < kSchoolLevels; ++level) {
        std::filesystem::create_directories(school / "avi" / kLevelFolders[level], error);
        ok = ok && !error;
        for (int task = 1; ok && task <= GetSchoolTaskCount(level); ++task) {
            AviSpec lesson;
            lesson.width = kTaskMovieWidth;
            lesson.height = kTaskMovieHeight;
            lesson.framesPerSecond = kLessonMovieRate;
            lesson.frames = LessonMovieFrames(LessonBriefOf(level, task - 1));
            // The brief is the movie's sound: a tone of its own would talk over the instructor.
            lesson.sound = false;
            lesson.caption = TaskWords(level, task - 1);
            lesson.ground[0] = static_cast<std::uint8_t>(15 + 45 * task);
            lesson.ground[1] = static_cast<std::uint8_t>(90 + 40 * level);
            ok = lesson.frames > 0 &&
                 WriteAviFile((school / "avi" / kLevelFolders[level] / (std::to_string(task) + ".avi")).string(),
                              lesson);
        }
    }
    return ok;
}

// The instructor's words in every language: under the school's sound folder of the language, and
// what each lesson's movie asks of the pupil beside the movie, by level and task.
bool WriteSpeech(const Path& school)
{
    const std::span<const SchoolLine> lines = SchoolLines();
    bool ok = true;
    for (int language = 0; ok && language < kLanguageCount; ++language) {
        const Path sounds = school / "sounds" / kLanguageNames[language];
        for (std::size_t line = 0; ok && line < lines.size(); ++line)
            ok = WriteSpokenSample(sounds / lines[line].file, SpeechSet::School, static_cast<int>(line), language);
        for (int level = 0; level < kSchoolLevels; ++level) {
            for (int task = 0; ok && task < GetSchoolTaskCount(level); ++task)
                ok = WriteSpokenSample(school / "avi" / kLevelFolders[level] / kLanguageNames[language] /
                                           (std::to_string(task + 1) + ".wav"),
                                       SpeechSet::Briefs, LessonBriefOf(level, task), language);
        }
    }
    return ok;
}

bool WriteLessons(const Path& school)
{
    bool ok = true;
    for (int level = 0; level < kSchoolLevels; ++level) {
        for (int task = 0; ok && task < GetSchoolTaskCount(level); ++task) {
            const std::string name = "task" + std::to_string(task + 1);
            const std::string base = std::string("rallschl/tracks/") + kLevelFolders[level] + "/" + name + "/" + name;
            ok = WriteSchoolCourse(school.parent_path().string(), base, LessonCourse(level, task));
        }
    }
    return ok;
}

// The first two tasks of every level open and close with the skid folder's pans; the later tasks
// have no opening pan and close with their level's. Every pan drives up a lane that no lesson uses.
bool WritePans(const Path& school)
{
    QvBuildTrigTables();
    const CAR_START_SET start = SchoolPanStart();
    const std::vector<std::uint8_t> pan =
        MakeRecordedRun(SchoolGroundBytes(kPanSurface), kSchoolCarType, start.avPosition[0], start.aAngles[0], kPanRun);
    bool ok = Put(school / "pans" / "skid" / "intro.rsp", pan) && Put(school / "pans" / "skid" / "exit.rsp", pan);
    for (const char* folder : kLevelFolders)
        ok = ok && Put(school / "pans" / folder / "exit.rsp", pan);
    return ok;
}

}  // namespace

bool WriteRallySchool(const std::string& dataFolder)
{
    const Path school = Path(dataFolder) / "rallschl";
    const bool ok = WriteScreens(school) && WriteMovies(school) && WriteSpeech(school) &&
                    WriteLessons(school) && WritePans(school) &&
                    Put(school / "images" / "keys" / "controls.bmp", ControlsImage());
    if (!ok)
        std::fprintf(stderr, "mkdata: the rally school was not written whole\n");
    return ok;
}

}  // namespace mkdata
