#include "mkdata/language.h"

namespace mkdata {

namespace {

struct NumberedText {
    int number;
    const char* text;
};

constexpr NumberedText kFrontendTexts[] = {
    {0, "CHAMPIONSHIP"}, {1, "RALLY"}, {2, "STAGE"}, {3, "RALLY SCHOOL"}, {4, "OPTIONS"},
    {5, "LOAD GAME"}, {6, "QUIT"}, {7, "SETTINGS"}, {8, "RECORDS"}, {10, "BACK"}, {11, "GRAPHICS"},
    {12, "SOUND"}, {13, "PLAYER 1 CONTROLS"}, {14, "PLAYER 2 CONTROLS"}, {17, "EFFECTS VOLUME"},
    {18, "SPEECH VOLUME"}, {19, "MUSIC VOLUME"}, {21, "AUTO CENTRE"}, {22, "REVERSE STEREO"}, {23, "MONO"},
    {24, "START"}, {25, "YES"}, {26, "NO"}, {27, "ONE PLAYER"}, {29, "AUTOMATIC GEARBOX"},
    {30, "MANUAL GEARBOX"}, {31, "PLAYERS"}, {32, "LEFT AND RIGHT^CHOOSE WHO DRIVES"},
    {33, "DRIVE THE STAGES^OF YOUR CHOICE^AGAINST THE CLOCK"}, {34, "NEW ZEALAND"}, {35, "GREECE"}, {36, "MONACO"},
    {37, "AUSTRALIA"}, {38, "SWEDEN"}, {39, "CORSICA"}, {40, "INDONESIA"}, {41, "BRITAIN"},
    {42, "SUPER SPECIAL STAGES"}, {43, "SUPER SPECIAL"}, {44, "STAGE RECORDS"}, {45, "RALLY RECORDS"}, {46, "CHAMPIONSHIP RECORDS"},
    {47, "SELECT YOUR STAGES"}, {54, "ON"}, {56, "CONTROLLER SET-UP"}, {57, "REDEFINE KEYS"},
    {58, "PRESS A KEY"}, {59, "ACCELERATE"}, {60, "BRAKE"}, {61, "HANDBRAKE"}, {62, "GEAR UP"},
    {63, "GEAR DOWN"}, {64, "CHANGE VIEW"}, {75, "EMPTY SLOT"}, {76, "CANCEL"}, {95, "PLAYER"}, {96, "TYPE YOUR NAME"}, {98, "YES"},
    {99, "NO"}, {100, "POINTS"}, {101, "EMPTY"}, {102, "SKILL LEVEL"}, {103, "NOVICE"}, {104, "CLUBMAN"},
    {105, "EXPERT"}, {106, "FAST GRAVEL ROADS^THROUGH GREEN HILLS"}, {107, "ROUGH ROCKY TRACKS^IN THE HEAT"},
    {108, "NARROW TARMAC^MOUNTAIN PASSES"}, {109, "RED DUST AND^LONG STRAIGHTS"}, {110, "SNOW AND ICE^IN THE FORESTS"},
    {111, "TWISTING TARMAC^ALONG THE COAST"}, {112, "MUD AND RAIN^IN THE JUNGLE"}, {113, "GRAVEL AND MUD^IN THE FORESTS"},
    {114, "TWO CARS SIDE BY^SIDE ON ONE TRACK"}, {115, "FOUR WHEEL DRIVE"}, {116, "FRONT WHEEL DRIVE"},
    {117, "REAR WHEEL DRIVE"}, {118, "NOT OFFERED AT^NOVICE LEVEL"}, {119, "NOT OFFERED AT^CLUBMAN LEVEL"},
    {120, "TIME TRIAL"}, {121, "GRAPHICS"}, {122, "DISPLAY DETAIL"},
    {123, "SPLIT SCREEN"}, {124, "CALL ICONS"}, {138, "TAKING TURNS"}, {139, "SPLIT SCREEN"},
    {140, "NOT OPEN YET"}, {148, "BACK TO THE^MAIN MENU"}, {169, "POWER"}, {170, "LENGTH"},
    {171, "SIX RALLIES OF^THREE STAGES"}, {172, "EIGHT RALLIES^AGAINST THE BEST"}, {173, "EIGHT RALLIES^AT FULL PACE"},
    {174, "ONE RALLY^AT NOVICE PACE"}, {175, "ONE RALLY^AT CLUBMAN PACE"}, {176, "ONE RALLY^AT EXPERT PACE"},
    {177, "HEAD TO HEAD"}, {182, "PLAYERS"}, {183, "STEER LEFT"}, {184, "STEER RIGHT"}, {185, "KEYBOARD"},
    {186, "JOYSTICK"}, {190, "ONE PLAYER"}, {191, "TWO PLAYERS"}, {192, "NETWORK"}, {193, "CONTROLS"},
    {194, "CONTROLLER"}, {195, "SKILL"}, {196, "FORCE FEEDBACK"}, {197, "CALIBRATE"}, {199, "RESOLUTION"},
    {201, "SECRET STAGES"}, {202, "FOUR HIDDEN^STAGES"}, {204, "HORN"}, {205, "COUNTRY"}, {206, "PLAYERS"}, {208, "NETWORK HOST"}, {209, "NETWORK JOIN"}, {223, "DONE"}, {224, "DETAIL"}, {225, "DISPLAY"},
    {226, "DETAIL"}, {227, "SCENERY DETAIL"}, {228, "CAR DETAIL"}, {229, "DRAW DISTANCE"},
    {230, "ANIMATED MENUS"}, {231, "WEATHER EFFECTS"}, {232, "DISPLAY"}, {233, "DISPLAY DEVICE"},
    {234, "HARDWARE CLASS"}, {235, "ON"}, {236, "OFF"}, {237, "ENTER YOUR NAME"}, {249, "EFFECTS DETAIL"},
    {253, "LEFT AND RIGHT CHOOSE - RETURN SELECTS"},
};

constexpr NumberedText kGameTexts[] = {
    {0, "CHAMPIONSHIP"}, {1, "RALLY"}, {2, "STAGE"}, {35, "TIME OF DAY"}, {37, "STAGE"},
    {60, "NEW ZEALAND"}, {61, "GREECE"}, {62, "MONACO"}, {63, "AUSTRALIA"}, {64, "SWEDEN"},
    {65, "CORSICA"}, {66, "INDONESIA"}, {67, "BRITAIN"}, {68, "SUPER SPECIAL"}, {70, "RALLY"},
    {92, "MIXED SURFACE"},
    {93, "TARMAC"}, {94, "GRAVEL"}, {95, "PLAYER"}, {96, "SURFACE"}, {97, "SNOW"}, {98, "MUD"},
    {99, "SAND"}, {100, "ICE"}, {101, "DIRT"}, {107, "MORNING"}, {108, "AFTERNOON"}, {109, "EVENING"},
    {110, "DUSK"}, {111, "NIGHT"}, {112, "SUNNY"}, {113, "CLOUDY"}, {114, "RAIN"}, {115, "FOG"},
    {116, "SNOWFALL"}, {117, "HEAVY"}, {119, "PRESS ANY KEY"}, {142, "LENGTH"}, {143, "WEATHER"},
    {144, "TIME OF DAY"}, {181, "STAGE NAME"}, {182, "DAWN"}, {183, "MIDDAY"}, {184, "SUNSET"},
    {252, "RALLY"}, {301, "SURFACE"}, {313, "SECRET STAGE"}, {320, "RALLY SCHOOL"},
};

template <std::size_t N>
std::vector<std::string> Table(int count, const NumberedText (&texts)[N])
{
    std::vector<std::string> strings;
    for (int n = 0; n < count; ++n) {
        strings.push_back("TEXT " + std::to_string(n));
    }
    for (const NumberedText& text : texts) {
        strings[text.number] = text.text;
    }
    return strings;
}

}  // namespace

const char* const kLanguageNames[kLanguageCount] = {"english", "french", "german", "spanish", "italian"};

std::string MakeLanguageText(const std::vector<std::string>& strings)
{
    std::string text;
    for (const std::string& string : strings) {
        text += string + "\r\n";
    }
    return text;
}

std::vector<std::string> FrontendTexts()
{
    return Table(kFrontendTextCount, kFrontendTexts);
}

std::vector<std::string> GameTexts()
{
    return Table(kGameTextCount, kGameTexts);
}

}  // namespace mkdata
