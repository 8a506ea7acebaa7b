#include "mkdata/language.h"

namespace mkdata {

namespace {

struct NumberedText {
    int number;
    const char* text;
};

constexpr NumberedText kFrontendTexts[] = {
    {0, "CHAMPIONSHIP"}, {1, "RALLY"}, {2, "STAGE"}, {3, "RALLY SCHOOL"}, {4, "OPTIONS"},
    {5, "LOAD GAME"}, {6, "QUIT"}, {8, "RECORDS"}, {10, "BACK"}, {12, "SOUND"},
    {13, "PLAYER 1 CONTROLS"}, {14, "PLAYER 2 CONTROLS"}, {17, "EFFECTS VOLUME"}, {18, "SPEECH VOLUME"},
    {19, "MUSIC VOLUME"}, {22, "REVERSE STEREO"}, {23, "MONO"}, {24, "START"}, {27, "CAR"},
    {29, "MANUAL GEARS"}, {30, "AUTOMATIC GEARS"}, {31, "PLAYERS"}, {32, "ONE OR TWO DRIVERS"},
    {35, "TIME OF DAY"}, {36, "COUNTRY"}, {37, "STAGE"}, {44, "STAGE RECORDS"}, {45, "RALLY RECORDS"},
    {54, "ON"}, {58, "PRESS A KEY"}, {59, "ACCELERATE"}, {60, "BRAKE"}, {61, "HANDBRAKE"},
    {62, "GEAR UP"}, {63, "GEAR DOWN"}, {64, "CHANGE VIEW"}, {75, "EMPTY SLOT"}, {76, "CANCEL"},
    {95, "PLAYER"}, {98, "YES"}, {99, "NO"}, {101, "EMPTY"}, {102, "SKILL LEVEL"}, {103, "NOVICE"},
    {104, "CLUBMAN"}, {105, "EXPERT"}, {119, "PRESS ANY KEY"}, {120, "TIME TRIAL"}, {121, "GRAPHICS"},
    {122, "DISPLAY DETAIL"}, {123, "SPLIT SCREEN"}, {124, "CALL ICONS"}, {185, "KEYBOARD"},
    {186, "JOYSTICK"}, {190, "ONE PLAYER"}, {191, "TWO PLAYERS"}, {192, "NETWORK"}, {195, "SKILL"},
    {199, "RESOLUTION"}, {205, "COUNTRY"}, {206, "PLAYERS"}, {223, "SETTINGS"}, {227, "SCENERY DETAIL"},
    {228, "CAR DETAIL"}, {229, "DRAW DISTANCE"}, {230, "ANIMATED MENUS"}, {231, "WEATHER EFFECTS"},
    {233, "DISPLAY DEVICE"}, {234, "HARDWARE CLASS"}, {235, "ON"}, {236, "OFF"}, {249, "EFFECTS DETAIL"},
    {253, "QUORVEL RALLY DEMO"},
};

constexpr NumberedText kGameTexts[] = {
    {0, "CHAMPIONSHIP"}, {1, "RALLY"}, {2, "STAGE"}, {35, "TIME OF DAY"}, {37, "STAGE"},
    {43, "WRONG WAY"}, {44, "STAGE COMPLETE"}, {45, "GET READY"},
    {60, "NEW ZEALAND"}, {61, "GREECE"}, {62, "MONACO"}, {63, "AUSTRALIA"}, {64, "SWEDEN"},
    {65, "CORSICA"}, {66, "INDONESIA"}, {67, "BRITAIN"}, {68, "SUPER SPECIAL"}, {70, "RALLY"},
    {92, "MIXED SURFACE"},
    {93, "TARMAC"}, {94, "GRAVEL"}, {95, "PLAYER"}, {96, "SURFACE"}, {97, "SNOW"}, {98, "MUD"},
    {99, "SAND"}, {100, "ICE"}, {101, "DIRT"}, {107, "MORNING"}, {108, "AFTERNOON"}, {109, "EVENING"},
    {110, "DUSK"}, {111, "NIGHT"}, {112, "SUNNY"}, {113, "CLOUDY"}, {114, "RAIN"}, {115, "FOG"},
    {116, "SNOWFALL"}, {117, "HEAVY"}, {119, "PRESS ANY KEY"}, {142, "LENGTH"}, {143, "WEATHER"},
    {144, "TIME OF DAY"}, {181, "STAGE NAME"}, {182, "DAWN"}, {183, "MIDDAY"}, {184, "SUNSET"},
    {195, "1ST"}, {196, "2ND"}, {197, "3RD"}, {198, "4TH"}, {199, "5TH"}, {200, "6TH"}, {201, "7TH"},
    {202, "8TH"}, {203, "9TH"}, {204, "10TH"}, {205, "11TH"}, {206, "12TH"}, {207, "13TH"}, {208, "14TH"},
    {209, "15TH"}, {210, "16TH"},
    {252, "RALLY"}, {299, "THE LIGHTS ARE GONE"}, {301, "SURFACE"}, {313, "SECRET STAGE"}, {320, "RALLY SCHOOL"},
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
