/*
 * Turns two sparse tables of numbered texts, one for the front end and one for the game, into full
 * lists of strings, and writes such a list out as language files. A text's number is its index in
 * the list, and each string becomes one line, so text n lands on line n + 1 of the file. Numbers
 * the tables leave out get a filler, which keeps the later texts on their lines. A caller takes
 * FrontendTexts or GameTexts and hands the list to WriteLanguageFiles, which stores the same bytes
 * under every language name.
 */
#include "mkdata/language.h"

#include "mkdata/qvpr.h"

namespace mkdata {

namespace {

// One entry of a sparse table. The number decides where the text goes, not the entry's position in
// the array, so entries can be grouped by screen and stand in any order. It must be at least 0 and
// below the count handed to Table, which uses it directly as an index.
struct NumberedText {
    int number;
    const char* text;
};

// Numbers are the front end's own and mean something else in the game's table: 34 is NEW ZEALAND
// here and DRIVER there. Some numbers come twice, such as 34 and 100, once in the first group and
// again with a later page; the later entry wins, so a change of wording has to be made in both
// places or in the last. Equal texts under different numbers, such as YES at 25 and 98, are
// separate entries. A '^' in a text goes into the file as it stands. The highest number is 253, so
// kFrontendTextCount must be at least 254.
constexpr NumberedText kFrontendTexts[] = {
    {0, "CHAMPIONSHIP"}, {1, "RALLY"}, {2, "STAGE"}, {3, "RALLY SCHOOL"}, {4, "OPTIONS"},
    {5, "LOAD GAME"}, {6, "QUIT"}, {7, "SETTINGS"}, {8, "RECORDS"}, {10, "BACK"}, {11, "GRAPHICS"},
    {12, "SOUND"}, {13, "PLAYER 1 CONTROLS"}, {14, "PLAYER 2 CONTROLS"}, {17, "EFFECTS VOLUME"},
    {18, "SPEECH VOLUME"}, {19, "MUSIC VOLUME"}, {21, "ANALOGUE STEERING"}, {22, "ANALOGUE THROTTLE"},
    {23, "ANALOGUE BRAKE"}, {24, "START"}, {25, "YES"}, {26, "NO"}, {27, "ONE PLAYER"},
    {29, "AUTOMATIC GEARBOX"}, {30, "MANUAL GEARBOX"}, {31, "PLAYERS"},
    {32, "LEFT AND RIGHT^CHOOSE WHO DRIVES"}, {33, "DRIVE THE STAGES^OF YOUR CHOICE^AGAINST THE CLOCK"},
    {34, "NEW ZEALAND"}, {35, "GREECE"}, {36, "MONACO"}, {37, "AUSTRALIA"}, {38, "SWEDEN"}, {39, "CORSICA"},
    {40, "INDONESIA"}, {41, "BRITAIN"}, {42, "SUPER SPECIAL STAGES"}, {43, "SUPER SPECIAL"},
    {44, "STAGE RECORDS"}, {45, "RALLY RECORDS"}, {46, "CHAMPIONSHIP RECORDS"}, {47, "SELECT YOUR STAGES"},
    {54, "ON"}, {56, "CONTROLLER SET-UP"}, {57, "REDEFINE KEYS"}, {58, "PRESS A KEY"}, {59, "ACCELERATE"},
    {60, "BRAKE"}, {61, "HANDBRAKE"}, {62, "GEAR UP"}, {63, "GEAR DOWN"}, {64, "CHANGE VIEW"},
    {75, "EMPTY SLOT"}, {76, "CANCEL"}, {77, "DAMAGED SLOT"}, {95, "PLAYER"}, {96, "TYPE YOUR NAME"}, {98, "YES"},
    {99, "NO"},
    {100, "POINTS"}, {101, "EMPTY"}, {102, "SKILL LEVEL"}, {103, "NOVICE"}, {104, "CLUBMAN"}, {105, "EXPERT"},
    {106, "FAST GRAVEL ROADS^THROUGH GREEN HILLS"}, {107, "ROUGH ROCKY TRACKS^IN THE HEAT"},
    {108, "NARROW TARMAC^MOUNTAIN PASSES"}, {109, "RED DUST AND^LONG STRAIGHTS"},
    {110, "SNOW AND ICE^IN THE FORESTS"}, {111, "TWISTING TARMAC^ALONG THE COAST"},
    {112, "MUD AND RAIN^IN THE JUNGLE"}, {113, "GRAVEL AND MUD^IN THE FORESTS"},
    {114, "TWO CARS SIDE BY^SIDE ON ONE TRACK"}, {115, "FOUR WHEEL DRIVE"}, {116, "FRONT WHEEL DRIVE"},
    {117, "REAR WHEEL DRIVE"}, {118, "NOT OFFERED AT^NOVICE LEVEL"}, {119, "NOT OFFERED AT^CLUBMAN LEVEL"},
    {120, "TIME TRIAL"}, {121, "CALL ICONS"}, {122, "DISPLAY DETAIL"}, {123, "SPLIT SCREEN"},
    {124, "ANIMATED MENUS"}, {138, "TAKING TURNS"}, {139, "SPLIT SCREEN"}, {140, "NOT OPEN YET"},
    {148, "BACK TO THE^MAIN MENU"}, {169, "POWER"}, {170, "LENGTH"}, {171, "SIX RALLIES OF^THREE STAGES"},
    {172, "EIGHT RALLIES^AGAINST THE BEST"}, {173, "EIGHT RALLIES^AT FULL PACE"},
    {174, "ONE RALLY^AT NOVICE PACE"}, {175, "ONE RALLY^AT CLUBMAN PACE"}, {176, "ONE RALLY^AT EXPERT PACE"},
    {177, "HEAD TO HEAD"}, {182, "PLAYERS"}, {183, "STEER LEFT"}, {184, "STEER RIGHT"}, {185, "KEYBOARD"},
    {186, "JOYSTICK"}, {190, "LOW"}, {191, "MEDIUM"}, {192, "HIGH"}, {193, "CONTROLS"}, {194, "CONTROLLER"},
    {195, "TYPE"}, {196, "FORCE FEEDBACK"}, {197, "CALIBRATE"}, {199, "RESOLUTION"}, {201, "SECRET STAGES"},
    {202, "FOUR HIDDEN^STAGES"}, {204, "HORN"}, {205, "COUNTRY"}, {206, "PLAYERS"}, {208, "NETWORK HOST"},
    {209, "NETWORK JOIN"}, {223, "DONE"}, {224, "DETAIL"}, {225, "DISPLAY"}, {226, "DETAIL"},
    {227, "SCENERY DETAIL"}, {228, "CAMERA DISTANCE"}, {229, "DRAW DISTANCE"}, {230, "WEATHER EFFECTS"},
    {231, "3D EFFECTS"}, {232, "DISPLAY"}, {233, "DISPLAY DEVICE"}, {234, "HARDWARE CLASS"},
    {235, "TEXTURE DETAIL"}, {236, "STEADY PACE"}, {237, "ENTER YOUR NAME"}, {249, "CAR DETAIL"},
    {253, "LEFT AND RIGHT CHOOSE - RETURN SELECTS"},
    // The options, records and controls pages.
    {34, "NEW ZEALAND"}, {38, "SWEDEN"}, {39, "CORSICA"}, {40, "INDONESIA"}, {41, "BRITAIN"}, {55, "OFF"},
    {100, "POINTS"}, {126, "GAUGES"}, {127, "GAUGES AND BOARD"}, {128, "ABOVE AND BELOW"}, {129, "SIDE BY SIDE"},
    {141, "STICK UP"}, {142, "STICK DOWN"}, {149, "1ST"}, {150, "2ND"}, {151, "3RD"}, {152, "4TH"}, {153, "5TH"},
    {165, "TIME"}, {166, "NAME"}, {167, "WINS"}, {187, "DIGITAL PAD"}, {188, "ANALOGUE"}, {189, "WHEEL"},
    {200, "BUTTON"}, {203, "JUMP"}, {210, "DEVICE"}, {211, "CLASS 5 CARD"}, {239, "CLASS 0 CARD"},
    {241, "CLASS 1 CARD"}, {242, "CLASS 2 CARD"}, {243, "CLASS 3 CARD"}, {245, "CLASS 4 CARD"}, {247, "NO 3D CARD"},
    // The network menus.
    {207, "NETWORK LINK"}, {212, "TAB SEARCHES AGAIN"}, {213, "SEARCHING..."}, {214, "NO GAMES FOUND"},
    {215, "NETWORK GAMES"}, {216, "NETWORK GAME"}, {217, "GO"}, {220, "WAITING FOR PLAYERS"},
    {221, "WAITING FOR THE HOST"}, {222, "TAB TO CHAT"}, {251, "TAB TO STOP CHATTING"},
    {252, "THE HOST IS RACING - PLEASE WAIT"},
};

// The runs reached by adding to a base must stay unbroken and in order: surface kind 10 gives 92 +
// 10 = 102, PACKED SNOW, and rally 3 gives 252 + 3 = 255, AUSTRALIA RALLY. A text put between them
// would shift the meaning of those after it. Conversions such as %s and %d are not filled in here
// but reach the file as written, so a new wording should keep the same ones in the same order. The
// highest number is 320, so kGameTextCount must be at least 321, though the entry with that number
// is far from the table's end.
constexpr NumberedText kGameTexts[] = {
    {0, "CHAMPIONSHIP"}, {1, "SOUND"}, {2, "VIEW"}, {3, "QUIT"}, {5, "CONTINUE"}, {6, "SOUND"},
    {7, "SPEECH VOLUME"}, {8, "EFFECTS VOLUME"}, {9, "BACK"}, {10, "VIEW"}, {11, "CALL ICONS"},
    {12, "SPLIT SCREEN"}, {13, "QUIT THE GAME?"}, {14, "YES"}, {15, "NO"}, {34, "DRIVER"}, {35, "TIME"},
    {37, "STAGE"}, {43, "WRONG WAY"}, {44, "STAGE COMPLETE"}, {45, "GET READY"},
    {47, "NOVICE"}, {48, "CLUBMAN"}, {49, "EXPERT"}, {50, "QUIT"},
    // The caption blinking over the demo.
    {59, "DEMO"},
    {60, "NEW ZEALAND"}, {61, "GREECE"}, {62, "MONACO"}, {63, "AUSTRALIA"}, {64, "SWEDEN"},
    {65, "CORSICA"}, {66, "INDONESIA"}, {67, "BRITAIN"}, {68, "SUPER SPECIAL"}, {69, "SECRET STAGES"},
    {70, "RALLY"}, {71, "SAVE YOUR GAME"}, {73, "GAME SAVED"}, {74, "SAVE THE GAME?"}, {75, "EMPTY SLOT"},
    {76, "CANCEL"}, {77, "PRESS RETURN"}, {78, "DAMAGED SLOT"}, {79, "GAME NOT SAVED"},
    {88, "OVERWRITE THIS SAVED GAME?"}, {89, "SAVING..."},
    // The stage information's surface mixes: text 92 + kind for kinds 1 to 14, 92 for any other.
    {92, "MIXED SURFACE"}, {93, "TARMAC"}, {94, "GRAVEL"}, {95, "WET TARMAC"}, {96, "FAST GRAVEL"},
    {97, "ROCKY GRAVEL"}, {98, "WET GRAVEL"}, {99, "DIRT"}, {100, "SAND"}, {101, "MUD"}, {102, "PACKED SNOW"},
    {103, "ICE"}, {104, "SNOW"}, {105, "GRASS"}, {106, "COBBLES"}, {107, "MORNING"}, {108, "AFTERNOON"}, {109, "EVENING"},
    {110, "DUSK"}, {111, "NIGHT"}, {112, "SUNNY"}, {113, "CLOUDY"}, {114, "RAIN"}, {115, "SNOWFALL"},
    {116, "FOG"}, {117, "HEAVY"}, {118, "WELCOME TO"}, {119, "CONGRATULATIONS"},
    {120, "THE CHAMPIONSHIP IS OVER"}, {122, "CAR"}, {123, "POS"}, {124, "TOTAL"},
    {127, "HEAD TO HEAD"}, {128, "YOU TOUCHED YOUR OPPONENT"}, {129, "WINNER"}, {130, "RUNNER-UP"},
    {134, "OUT OF THE EVENT"}, {142, "LENGTH"}, {143, "WEATHER"},
    {144, "TIME OF DAY"}, {181, "STAGE NAME"}, {182, "DAWN"}, {183, "MIDDAY"}, {184, "SUNSET"},
    {185, "STAGE RESULTS"}, {186, "RALLY STANDINGS"}, {190, "TIME TRIAL"},
    {195, "1ST"}, {196, "2ND"}, {197, "3RD"}, {198, "4TH"}, {199, "5TH"}, {200, "6TH"}, {201, "7TH"},
    {202, "8TH"}, {203, "9TH"}, {204, "10TH"}, {205, "11TH"}, {206, "12TH"}, {207, "13TH"}, {208, "14TH"},
    {209, "15TH"}, {210, "16TH"}, {211, "NEW RECORD"}, {212, "NEW %s PLACE"},
    {213, "NOVICE CHAMPIONSHIP RECORD"}, {214, "CLUBMAN CHAMPIONSHIP RECORD"}, {215, "EXPERT CHAMPIONSHIP RECORD"},
    {216, "NOVICE %s PLACE"}, {217, "CLUBMAN %s PLACE"}, {218, "EXPERT %s PLACE"},
    {219, "CHAMPIONSHIP RECORD"}, {220, "RALLY RECORD"}, {221, "STAGE RECORD"}, {222, "CODE"},
    {223, "%d POINTS"}, {224, "RESTART RALLY"}, {225, "RESTART THE RALLY?"}, {226, "RESTART STAGE"},
    {227, "RESTART THE STAGE?"}, {229, "STAGE %d"}, {230, "AFTER %s"}, {231, "RALLY OF %s"},
    {232, "CHAMPIONSHIP"}, {233, "FINAL CHAMPIONSHIP"}, {234, "DISPLAY"}, {235, "ON"}, {236, "OFF"},
    {237, "TIMES"}, {238, "TIMES AND BOARD"}, {240, "ABOVE AND BELOW"}, {241, "SIDE BY SIDE"},
    {251, "FORCE FEEDBACK"},
    // The stage information's titles: text 252 + rally.
    {252, "NEW ZEALAND RALLY"}, {253, "GREECE RALLY"}, {254, "MONACO RALLY"}, {255, "AUSTRALIA RALLY"},
    {256, "SWEDEN RALLY"}, {257, "CORSICA RALLY"}, {258, "INDONESIA RALLY"}, {259, "BRITAIN RALLY"},
    {260, "FINAL STAGES"}, {262, "BONUS CAR"}, {263, "YOU HAVE WON A NEW CAR"},
    {264, "PLAYER %d"}, {265, "A NOVICE FINISH"}, {266, "A CLUBMAN FINISH"}, {267, "AN EXPERT FINISH"},
    {268, "TRY AGAIN"}, {269, "CHAMPION"}, {270, "WELL DRIVEN"}, {271, "SECOND PLACE"}, {272, "THIRD PLACE"},
    {273, "A PODIUM FINISH"}, {274, "FORCE FEEDBACK"}, {287, "%s IS OVER"}, {288, "NOVICE RALLY DONE"},
    {289, "CLUBMAN RALLY DONE"}, {290, "EXPERT RALLY DONE"}, {298, "OUT OF THE CHAMPIONSHIP"}, {299, "THE LIGHTS ARE GONE"},
    {46, "RALLY SCHOOL"}, {51, "STOP ON THE MARK"}, {52, "CONE LOOPS"}, {53, "FIRST CORNERS"},
    {54, "SKID PAN"}, {55, "SLALOM"}, {56, "HAIRPINS"}, {57, "GRAVEL RUN"}, {58, "FULL STAGE"},
    {246, "EASY LEVEL PASSED"}, {247, "MEDIUM LEVEL PASSED"}, {248, "HARD LEVEL PASSED"},
    {275, "OUT OF TIME"}, {276, "TOO MANY CONES"}, {277, "LOOPS LEFT"}, {278, "MARKS"}, {279, "POSITION"},
    {280, "DIRECTION"}, {281, "SLIDING"}, {282, "CAR SYMPATHY"}, {283, "SPEED"}, {284, "BRAKES"},
    {285, "INSTRUCTION"}, {286, "CAR SET-UP"}, {291, "PASS MARK"}, {292, "HEAD FOR THE FINISH"},
    {301, "SURFACE"}, {309, "STAGE ENTRY"}, {310, "RALLY ENTRY"}, {311, "CHAMPIONSHIP ENTRY"},
    {313, "SECRET STAGE"}, {320, "RALLY SCHOOL"},
    // The network race.
    {36, "EVENT"}, {302, "WAITING FOR THE OTHER PLAYERS"}, {308, "WAITING AS THE NEW HOST"}, {312, "PAUSED"},
    {318, "NEXT STAGE"}, {319, "CHAT"},
    // The set-up and repair screen.
    {16, "TYRES"}, {17, "SUSPENSION"}, {18, "BRAKES"}, {19, "STEERING"}, {20, "GEAR RATIOS"},
    {21, "ELECTRICS"}, {22, "STEERING"}, {23, "ENGINE"}, {24, "GEARBOX"}, {25, "VIEW STAGES"},
    {26, "UNDO ALL"}, {27, "SET-UP"}, {29, "PART"}, {30, "SETTING"}, {31, "REPAIRS"}, {32, "CONDITION"},
    {38, "TYRES"}, {39, "SUSPENSION"}, {40, "BRAKES"}, {41, "STEERING"}, {42, "GEAR RATIOS"},
    {145, "TARMAC"}, {146, "GRAVEL"}, {147, "ALL WEATHER"}, {148, "SNOW"},
    {149, "SOFT"}, {150, "NORMAL"}, {151, "FIRM"},
    {152, "FRONT BIAS"}, {153, "BALANCED"}, {154, "REAR BIAS"},
    {155, "SLOW"}, {156, "NORMAL"}, {157, "QUICK"},
    {158, "VERY SHORT"}, {159, "SHORT"}, {160, "MEDIUM"}, {161, "LONG"}, {162, "VERY LONG"},
    {163, "SLICK RUBBER FOR DRY ROADS"}, {164, "BLOCK TREAD FOR LOOSE GROUND"},
    {165, "A TREAD FOR MIXED SURFACES"}, {166, "STUDS THAT BITE INTO ICE"},
    {167, "SOAKS UP ROUGH GROUND"}, {168, "A BALANCE OF GRIP AND RIDE"}, {169, "SHARP ON SMOOTH ROADS"},
    {170, "STOPS WITH THE NOSE"}, {171, "EVEN STOPPING"}, {172, "LETS THE TAIL STEP OUT"},
    {173, "GENTLE AT SPEED"}, {174, "AN EVEN RESPONSE"}, {175, "QUICK IN THE HAIRPINS"},
    {176, "FOR THE TIGHTEST STAGES"}, {177, "QUICK TO ACCELERATE"}, {178, "A BALANCED SPREAD"},
    {179, "FOR OPEN ROADS"}, {180, "FOR THE FASTEST STAGES"},
    {249, "STAGES AHEAD"}, {261, "STAGE DETAILS"},
    {303, "SECRET STAGES"}, {304, "THE GULLY"}, {305, "THE SUMMIT"}, {306, "THE VALLEY"}, {307, "THE RIVER"},
    // The podium and the credits.
    {136, "FIRST"}, {137, "SECOND"}, {138, "THIRD"}, {293, "PROGRAMMING"}, {294, "CLUBMAN CHAMPIONSHIP"},
    {295, "^YOU ARE THE CLUBMAN CHAMPION"}, {296, "EXPERT CHAMPIONSHIP"}, {297, "^YOU ARE THE EXPERT CHAMPION"},
    {300, "DEVELOPMENT"}, {317, "DESIGN"},
};

// Gives a list of exactly count strings from a sparse table. N is deduced from the array passed
// in, so adding an entry needs no other change as long as its number is below count. The texts are
// copied into strings of their own, and the caller may alter the list without touching the table.
template <std::size_t N>
std::vector<std::string> Table(int count, const NumberedText (&texts)[N])
{
    std::vector<std::string> strings;
    for (int n = 0; n < count; ++n) {
        // Every place is filled before the table is laid over it. The front end has no text 9, for
        // example, so its string 9 stays "TEXT 9", which also shows the missing number wherever
        // that string gets displayed.
        strings.push_back("TEXT " + std::to_string(n));
    }
    for (const NumberedText& text : texts) {
        // Overwrites the filler or an earlier entry with the same number. The place must already
        // exist, as indexing does not make the vector longer.
        strings[text.number] = text.text;
    }
    return strings;
}

}  // namespace

// These become the file names, so their spelling matters while their order affects only the order
// of writing. The list needs a name for each of the kLanguageCount places: one left out would be
// null, and WriteLanguageFiles makes a std::string of every entry.
const char* const kLanguageNames[kLanguageCount] = {"english", "french", "german", "spanish", "italian"};

// Joins the strings in order, one line each: ON and OFF become "ON\r\nOFF\r\n", 9 bytes. An empty
// string still yields a line and so keeps the numbers after it right, but a string with a line
// break inside would push all later texts down by one. An empty list gives an empty text.
std::string MakeLanguageText(const std::vector<std::string>& strings)
{
    std::string text;
    for (const std::string& string : strings) {
        // The last string gets its line end too, so the text has as many line ends as the list has
        // strings. Both characters are spelled out, which makes the line ends the same on every
        // host.
        text += string + "\r\n";
    }
    return text;
}

// Writes one file per language name into the language folder under the given one. The wording does
// not differ between them: the French file, say, holds the same strings as the English one. The
// first file that can't be written ends the loop with false, and those before it stay on disk.
bool WriteLanguageFiles(const std::filesystem::path& folder, const std::vector<std::string>& strings)
{
    // Built once before the loop, since the files differ in name alone.
    const std::string text = MakeLanguageText(strings);
    // Copies the characters one for one, without a terminating zero, so the file ends with the
    // last line end.
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    for (const char* name : kLanguageNames) {
        if (!WriteFileInFolders(folder / "language" / (std::string(name) + ".txt"), bytes))
            return false;
    }
    return true;
}

// The list is kFrontendTextCount long however few numbers the table holds, and is built afresh on
// each call.
std::vector<std::string> FrontendTexts()
{
    return Table(kFrontendTextCount, kFrontendTexts);
}

// Works as FrontendTexts does but with the game's table and count. The two lists number their
// texts separately, so each has to be written to a folder of its own, or the second would replace
// the first's files.
std::vector<std::string> GameTexts()
{
    return Table(kGameTextCount, kGameTexts);
}

}  // namespace mkdata
