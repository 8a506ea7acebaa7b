/*
 * Works out the weather, its severity and the time of day of a stage, lights the track to suit and
 * writes the stage's details on the screen. Outside the rally school a podium stage or a bonus
 * overrides the condition table. InitStageConditions looks up the stage being driven and keeps the
 * three results for the getters and the track light. The text functions instead look up whatever
 * rally and stage they are given, so they can also describe another stage.
 */
#include "game/flow/stagecond.h"

#include "common/stagetable.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "common/records.h"
#include "engine/sys/debug.h"
#include "engine/sys/display2d.h"
#include "engine/sys/language.h"
#include "engine/sys/text.h"
#include "game/flow/sstest.h"
#include "game/hud/setuprepairdraw.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kSource = "Game/C_Files/stagecond";

constexpr BYTE kNightDimLevel = 50;

constexpr int kPodiumWeather = 2;
constexpr int kPodiumSeverity = 1;
constexpr int kPodiumTimeOfDay = 4;
constexpr int kNightWeather = 1;
constexpr int kBonusWeather = 5;
constexpr int kMaxWeather = 5;
constexpr int kHeavySeverity = 3;
constexpr int kWholeMixShare = 10;
constexpr int kSurfaceMixKinds = 14;

constexpr int kTextSurfaceMix = 92;
constexpr int kTextWeatherBase = 111;
constexpr int kTextHeavyWeather = 117;
// Indexed by the time of day less one, as time 0 has no text.
constexpr int kTextTimesOfDay[kTimeOfDayNight] = {182, 107, 183, 108, 109, 184, 110, 111};
constexpr int kTextLoadingTimeOfDay = 35;
constexpr int kTextStageName = 181;
constexpr int kTextLength = 142;
constexpr int kTextWeather = 143;
constexpr int kTextPanelTimeOfDay = 144;
constexpr int kTextSurface = 301;
constexpr int kTextRallyTitle = 252;
constexpr int kTextSecretTitle = 313;
constexpr int kTextSchoolTitle = 320;
constexpr int kSecretRally = 8;

constexpr int kPrintFlags = 17;
constexpr int kLineSize = 160;
constexpr int kPanelStrings = 6;
constexpr int kRevealStep = 2;
constexpr int kRevealPlaqueFrame = 14;

int gnStageWeather = 0;
int gnStageWeatherSeverity = 0;
int gnStageTimeOfDay = 0;
// How many characters of each panel string are visible so far; kept between frames until
// ResetStageInfoTyped.
int ganPanelVisible[kPanelStrings] = {};

bool InRallySchool()
{
    return gboInRallySchool != 0;
}

// The state packs the level in bits 3 and 4 and the task in the bits from 5 up: 0x4A gives level 1
// and task 2.
int SchoolLevel()
{
    return (gpGame_Data->uSchoolState >> 3) & 0x03;
}

int SchoolTask()
{
    return gpGame_Data->uSchoolState >> 5;
}

// The table entry of a stage or school task; none outside the tables.
const STAGE_CONDITION* FindCondition(int rally, int stage)
{
    if (InRallySchool())
        return SchoolTableEntry(rally, stage);
    // Both numbers are checked, since a stage past its row would otherwise read the entry of the
    // next rally.
    if (rally < 0 || rally >= kConditionRallies || stage < 0 || stage >= kConditionStages)
        return nullptr;
    return &kStageConditions[rally * kConditionStages + stage];
}

// The attribute makes the compiler check the arguments against the format, the third parameter,
// starting from the fourth.
void AppendFormat(char* text, int size, const char* format, ...) __attribute__((format(printf, 3, 4)));
void AppendFormat(char* text, int size, const char* format, ...)
{
    const int used = static_cast<int>(strnlen(text, static_cast<size_t>(size)));
    // A full buffer is left as it is; otherwise vsnprintf cuts the addition to the room left and
    // ends it with a null.
    if (used >= size - 1)
        return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(text + used, static_cast<size_t>(size - used), format, args);
    va_end(args);
}

bool SecretStageEventInRally8()
{
    return RallyOf(gpGame_Data->uRallyStage) == kSecretRally && (gpGame_Data->uMode & MODE_SECRET_STAGE_EVENT);
}

void BuildNameLine(char* line, int size, int rally, int stage)
{
    const char* name = GetStageName(rally, stage);
    std::snprintf(line, static_cast<size_t>(size), "%s: %s", QvGetText(kTextStageName), name ? name : "");
}

// Writes the label first and lets the given function add the value behind it, so each value keeps
// its own rule for what to add, even nothing.
void BuildLabelledLine(char* line, int size, int label, void (*append)(char*, int, int, int), int rally, int stage)
{
    std::snprintf(line, static_cast<size_t>(size), "%s: ", QvGetText(label));
    append(line, size, rally, stage);
}

// Callers use the returned value as the y of the next line.
int PrintLine(int x, int y, const char* line, QV_FONT* font, const BYTE* colour)
{
    return QvPrintTextScaled(x, y, line, font, d2d != nullptr ? &d2d->BackSurface : nullptr, colour, kPrintFlags);
}

// Reveals two more characters of the first string that is not yet complete, then stops, so the
// strings are typed one after another. A string of five characters goes 0, 2, 4, 5. Nothing
// advances unless the plaque is at its frame 14.
void RevealPanel(char (*strings)[kLineSize])
{
    if (SetupRepair_GetPlaqueFrame() != kRevealPlaqueFrame)
        return;
    for (int i = 0; i < kPanelStrings; ++i) {
        const int length = static_cast<int>(std::strlen(strings[i]));
        if (ganPanelVisible[i] < length) {
            ganPanelVisible[i] = ganPanelVisible[i] + kRevealStep < length ? ganPanelVisible[i] + kRevealStep : length;
            return;
        }
    }
}

}  // namespace

BYTE gaTrackLightColours[kTrackLightColours][4] = {};


int LookUpStageWeather(int rally, int stage)
{
    // The order decides when several apply: podium, then night, then the other bonus, and the
    // table last. In the school only the table counts.
    if (!InRallySchool()) {
        if (boThisIsPodiumStage)
            return kPodiumWeather;
        if (IsBonusSet(*gpGame_Data, BONUS_NIGHT))
            return kNightWeather;
        if (IsBonusSet(*gpGame_Data, BONUS_WEATHER_FIVE))
            return kBonusWeather;
    }
    const STAGE_CONDITION* condition = FindCondition(rally, stage);
    return condition ? condition->uWeather : 0;
}

int LookUpStageWeatherSeverity(int rally, int stage)
{
    // The bonuses do not touch the severity; with one set it still comes from the table.
    if (!InRallySchool() && boThisIsPodiumStage)
        return kPodiumSeverity;
    const STAGE_CONDITION* condition = FindCondition(rally, stage);
    return condition ? condition->uSeverity : 0;
}

int LookUpStageTimeOfDay(int rally, int stage)
{
    if (!InRallySchool()) {
        if (boThisIsPodiumStage)
            return kPodiumTimeOfDay;
        if (IsBonusSet(*gpGame_Data, BONUS_NIGHT))
            return kTimeOfDayNight;
    }
    const STAGE_CONDITION* condition = FindCondition(rally, stage);
    return condition ? condition->uTimeOfDay : 0;
}

void InitStageConditions()
{
    int first;
    int second;
    // In the school the table is addressed by level and task in place of rally and stage.
    if (InRallySchool()) {
        first = SchoolLevel();
        second = SchoolTask();
    } else {
        first = RallyOf(gpGame_Data->uRallyStage);
        second = StageOf(gpGame_Data->uRallyStage);
    }
    gnStageWeather = LookUpStageWeather(first, second);
    gnStageWeatherSeverity = LookUpStageWeatherSeverity(first, second);
    gnStageTimeOfDay = LookUpStageTimeOfDay(first, second);
    // The time of day is an index into the light table below, so a value outside it is logged and
    // replaced by 0.
    if (gnStageTimeOfDay < 0 || gnStageTimeOfDay > kTimeOfDayNight) {
        QvTryBoolFailed(QvFormatString("Time of day %d has no light level", gnStageTimeOfDay), __LINE__, kSource);
        gnStageTimeOfDay = 0;
    }
    // Has to follow the lines above, because SetTrackLightColours reads the stored time of day to
    // decide on dimming.
    SetTrackLightColours(kTimeOfDayLight[gnStageTimeOfDay]);
}

int GetStageWeather()
{
    return gnStageWeather;
}

int GetStageWeatherSeverity()
{
    return gnStageWeatherSeverity;
}

int GetStageTimeOfDay()
{
    return gnStageTimeOfDay;
}

// Fills the six colours with grey of the given level and an opaque fourth byte. At night the
// colours 2, 3 and 5 get 50 whatever the level, while 0, 1 and 4 keep it.
void SetTrackLightColours(int level)
{
    const BYTE lit = static_cast<BYTE>(level);
    const BYTE dimmed = gnStageTimeOfDay == kTimeOfDayNight ? kNightDimLevel : lit;
    constexpr bool kDimmedAtNight[kTrackLightColours] = {false, false, true, true, false, true};
    for (int i = 0; i < kTrackLightColours; ++i) {
        const BYTE value = kDimmedAtNight[i] ? dimmed : lit;
        gaTrackLightColours[i][0] = value;
        gaTrackLightColours[i][1] = value;
        gaTrackLightColours[i][2] = value;
        gaTrackLightColours[i][3] = 255;
    }
    const BYTE* last = gaTrackLightColours[kTrackLightColours - 1];
    QvLog(QvFormatString("Track r, g, b : %d, %d, %d", last[0], last[1], last[2]));
}

void AppendStageLength(char* text, int size, int rally, int stage)
{
    if (InRallySchool())
        return;
    const STAGE_CONDITION* condition = FindCondition(rally, stage);
    const int length = condition ? condition->uLength : 0;
    // The table holds tenths of a kilometre, so 254 prints "25.4KM"; a stage without an entry
    // prints "0.0KM".
    AppendFormat(text, size, "%d.%dKM", length / 10, length % 10);
}

void AppendWeatherText(char* text, int size, int rally, int stage)
{
    // The heaviest severity has a text of its own that replaces the name of the weather.
    if (LookUpStageWeatherSeverity(rally, stage) == kHeavySeverity) {
        AppendFormat(text, size, "%s", QvGetText(kTextHeavyWeather));
        return;
    }
    const int weather = LookUpStageWeather(rally, stage);
    // Weather 2 takes text 113; weather 0 or a number above 5 adds nothing.
    if (weather >= 1 && weather <= kMaxWeather)
        AppendFormat(text, size, "%s", QvGetText(kTextWeatherBase + weather));
}

void AppendTimeOfDayText(char* text, int size, int rally, int stage)
{
    const int time = LookUpStageTimeOfDay(rally, stage);
    if (time >= 1 && time <= kTimeOfDayNight)
        AppendFormat(text, size, "%s", QvGetText(kTextTimesOfDay[time - 1]));
}

// Each part holds its share in tenths in the high four bits and the surface kind in the low four.
// 0xA3 is all kind 3 and prints the bare name; 0x73 prints "70%" and the name.
void AppendStageSurfaceText(char* text, int size, int rally, int stage)
{
    const STAGE_CONDITION* condition = FindCondition(rally, stage);
    if (!condition)
        return;
    const BYTE* parts = condition->auSurfaces;
    if ((parts[0] >> 4) == kWholeMixShare) {
        AppendFormat(text, size, "%s", GetSurfaceMixName(parts[0] & 0x0F));
        return;
    }
    // Kind 0 ends the list before all parts are used.
    for (int i = 0; i < kMixParts && (parts[i] & 0x0F) != 0; ++i)
        AppendFormat(text, size, "%d%% %s^", (parts[i] >> 4) * 10, GetSurfaceMixName(parts[i] & 0x0F));
}

const char* GetSurfaceMixName(int kind)
{
    if (kind >= 1 && kind <= kSurfaceMixKinds)
        return QvGetText(kTextSurfaceMix + kind);
    // A kind outside 1 to 14 gets the text at the base number, so the caller has a name to print
    // in that case too.
    return QvGetText(kTextSurfaceMix);
}

int DrawStageInfo(int rally, int stage, int x, int y, QV_FONT* font, const BYTE* colour)
{
    char line[kLineSize];
    // A super-special stage goes without a name line, except in the secret-stage event of rally 8.
    if ((!InRallySchool() && !IsSuperSpecialStage()) || SecretStageEventInRally8()) {
        BuildNameLine(line, kLineSize, rally, stage);
        y = PrintLine(x, y, line, font, colour);
    }
    if (!InRallySchool()) {
        BuildLabelledLine(line, kLineSize, kTextLength, AppendStageLength, rally, stage);
        y = PrintLine(x, y, line, font, colour);
    }
    BuildLabelledLine(line, kLineSize, kTextWeather, AppendWeatherText, rally, stage);
    y = PrintLine(x, y, line, font, colour);
    BuildLabelledLine(line, kLineSize, kTextLoadingTimeOfDay, AppendTimeOfDayText, rally, stage);
    y = PrintLine(x, y, line, font, colour);
    // The surface line has no label to overwrite the buffer, and the append function writes behind
    // whatever is there, so the text of the line before must be cleared.
    line[0] = '\0';
    AppendStageSurfaceText(line, kLineSize, rally, stage);
    return PrintLine(x, y, line, font, colour);
}

// Builds all six strings in full at each call and then cuts them to the characters revealed so
// far. The enum gives the order in the array, and through RevealPanel also the order of typing.
int DrawStageInfoTyped(int rally, int stage, int x, int titleY, int y, QV_FONT* font, const BYTE* colour)
{
    enum { kTitle, kName, kLength, kWeather, kTimeOfDay, kSurface };
    char strings[kPanelStrings][kLineSize];
    // One title text per rally, counted from a base; the secret event counts by stage instead, and
    // the school has a single title.
    int title = kTextRallyTitle + rally;
    if (InRallySchool())
        title = kTextSchoolTitle;
    else if (SecretStageEventInRally8())
        title = kTextSecretTitle + stage;
    std::snprintf(strings[kTitle], kLineSize, "\"%s\"", QvGetText(title));
    BuildNameLine(strings[kName], kLineSize, rally, stage);
    BuildLabelledLine(strings[kLength], kLineSize, kTextLength, AppendStageLength, rally, stage);
    BuildLabelledLine(strings[kWeather], kLineSize, kTextWeather, AppendWeatherText, rally, stage);
    BuildLabelledLine(strings[kTimeOfDay], kLineSize, kTextPanelTimeOfDay, AppendTimeOfDayText, rally, stage);
    BuildLabelledLine(strings[kSurface], kLineSize, kTextSurface, AppendStageSurfaceText, rally, stage);

    RevealPanel(strings);
    // The count is capped at the last byte of the line, so the cut stays inside the buffer.
    for (int i = 0; i < kPanelStrings; ++i)
        strings[i][ganPanelVisible[i] < kLineSize ? ganPanelVisible[i] : kLineSize - 1] = '\0';

    PrintLine(x, titleY, strings[kTitle], font, colour);
    // A line left out here was still typed by RevealPanel, so it takes its turn before the next
    // string starts.
    if (InRallySchool() || !IsSuperSpecialStage() || SecretStageEventInRally8())
        y = PrintLine(x, y, strings[kName], font, colour);
    if (!InRallySchool())
        y = PrintLine(x, y, strings[kLength], font, colour);
    y = PrintLine(x, y, strings[kWeather], font, colour);
    y = PrintLine(x, y, strings[kTimeOfDay], font, colour);
    return PrintLine(x, y, strings[kSurface], font, colour);
}

// Call it before showing the panel for another stage, or the counts already reached would show
// that text at once.
void ResetStageInfoTyped()
{
    for (int& visible : ganPanelVisible)
        visible = 0;
}
