/*
 * Decides which effect images a stage needs and loads them. A compile-time list of weights is
 * spread into tables by effect and surface. SetTrackSurfaceEffects adds up the weights of the
 * surfaces a stage uses, and LoadEffectImages then loads each image set that has a total other
 * than zero behind it, so the two must run in that order. File names are built from a table of
 * patterns, with a country code and a second choice where a set has them. The results are shared
 * through gaStageEffectTotals and gapEffectImages.
 */
#include "game/fx/effectimages.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/3d/3dinit.h"
#include "engine/sys/debug.h"
#include "engine/sys/display.h"
#include "engine/sys/file.h"
#include "engine/sys/texmaker.h"
#include "game/flow/gameservices.h"
#include "game/fx/particles.h"

#include <cstdio>

namespace {

constexpr const char* kSource = "Game/C_Files/Effects";

struct WEIGHT_ENTRY {
    EFFECT_WEIGHT table;
    std::uint8_t weight;
    std::uint8_t surface;
};

// A surface may stand in several tables: THICK_DRY_GRASS raises dust with 7 and grass with 20.
// Pairs not listed weigh 0. If a pair of table and surface were listed twice, the later weight
// would win.
constexpr WEIGHT_ENTRY kWeightEntries[] = {
    {WEIGHT_MUD, 20, WET_MUD1}, {WEIGHT_MUD, 20, WET_MUD2}, {WEIGHT_MUD, 20, WET_MUDBANK},
    {WEIGHT_MUD, 20, MUD_DITCH}, {WEIGHT_MUD, 20, PLOUGHED_MUD}, {WEIGHT_MUD, 25, INDONESIA_WET_MUD},
    {WEIGHT_MUD, 10, WET_MUD1_WITH_SNOW_PATCHES}, {WEIGHT_MUD, 10, WET_MUD2_WITH_SNOW_PATCHES},
    {WEIGHT_MUD, 10, WET_MUD1_AND_WET_GRAVEL}, {WEIGHT_MUD, 10, WET_MUD1_AND_WET_GRASS1},
    {WEIGHT_MUD, 10, WET_MUD1_AND_WET_YELLOW_GRASS}, {WEIGHT_MUD, 6, DAMP_MUD}, {WEIGHT_MUD, 5, MUD_PATCHES_ON_SNOW},

    {WEIGHT_WET, 4, WET_TARMAC}, {WEIGHT_WET, 50, SHALLOW_WATER}, {WEIGHT_WET, 30, DEEP_WATER},
    {WEIGHT_WET, 30, SEA}, {WEIGHT_WET, 30, STREAM},

    {WEIGHT_DUST, 13, NO_4}, {WEIGHT_DUST, 13, DRY_DUSTY_MUD}, {WEIGHT_DUST, 7, DUSTY_TARMAC},
    {WEIGHT_DUST, 7, DRY_GRASS1}, {WEIGHT_DUST, 7, DRY_GRASS2}, {WEIGHT_DUST, 7, DRY_YELLOW_GRASS},
    {WEIGHT_DUST, 7, THICK_DRY_GRASS}, {WEIGHT_DUST, 7, DRY_MUD1_AND_LOOSE_GRAVEL}, {WEIGHT_DUST, 7, DRY_MUDBANK},

    {WEIGHT_LOOSE_SAND, 13, BEACH_SAND}, {WEIGHT_LOOSE_SAND, 10, DRY_BEACH_GRASS}, {WEIGHT_LOOSE_SAND, 6, TRACK_SAND},

    {WEIGHT_DRY_SNOW, 12, POWDER_TERRAIN_SNOW_DEEP}, {WEIGHT_DRY_SNOW, 8, PACKED_DEEP_SNOW},
    {WEIGHT_DRY_SNOW, 7, SNOW_BANK_REAR}, {WEIGHT_DRY_SNOW, 6, MEDIUM_SNOW_ON_ROAD},
    {WEIGHT_DRY_SNOW, 6, MEDIUM_SNOW_ON_ICE}, {WEIGHT_DRY_SNOW, 6, MEDIUM_SNOW_ON_GRASS},
    {WEIGHT_DRY_SNOW, 6, MEDIUM_SNOW_ON_WET_MUD1}, {WEIGHT_DRY_SNOW, 6, SNOW_BANK_FRONT},
    {WEIGHT_DRY_SNOW, 5, LIGHT_SNOW_ON_ROAD}, {WEIGHT_DRY_SNOW, 5, LIGHT_SNOW_ON_ICE},
    {WEIGHT_DRY_SNOW, 5, LIGHT_SNOW_ON_GRASS}, {WEIGHT_DRY_SNOW, 5, LIGHT_SNOW_ON_WET_MUD1},
    {WEIGHT_DRY_SNOW, 4, MUD_PATCHES_ON_SNOW}, {WEIGHT_DRY_SNOW, 4, SLUSH}, {WEIGHT_DRY_SNOW, 3, GRAVEL_AND_SNOW_ROAD},

    {WEIGHT_GRASS1, 20, THICK_DRY_GRASS}, {WEIGHT_GRASS1, 20, THICK_WET_GRASS}, {WEIGHT_GRASS1, 20, GRASS_DITCH},
    {WEIGHT_GRASS1, 15, DRY_GRASS1}, {WEIGHT_GRASS1, 15, WET_GRASS1},
    {WEIGHT_GRASS1, 10, DRY_YELLOW_GRASS_AND_DRY_GRASS_1}, {WEIGHT_GRASS1, 3, QUARRY_AND_GRASS},

    {WEIGHT_GRASS2, 15, DRY_GRASS2}, {WEIGHT_GRASS2, 15, WET_GRASS2},

    {WEIGHT_YELLOW_GRASS, 15, DRY_YELLOW_GRASS}, {WEIGHT_YELLOW_GRASS, 15, WET_YELLOW_GRASS},
    {WEIGHT_YELLOW_GRASS, 10, DRY_YELLOW_GRASS_AND_DRY_GRASS_1},

    {WEIGHT_LEAVES, 15, DRY_LEAVES_ON_DRY_GRASS_1},

    {WEIGHT_MULCH, 20, SCRUB}, {WEIGHT_MULCH, 20, MULCH},

    {WEIGHT_DRY_MUD, 20, DRY_MUD1},

    {WEIGHT_GREY_GRAVEL, 30, DRY_GRASS1_AND_BIG_GREY_GRAVEL}, {WEIGHT_GREY_GRAVEL, 24, DRY_MUD1_AND_LOOSE_GRAVEL},
    {WEIGHT_GREY_GRAVEL, 20, DRY_GREY_GRAVEL_ROAD}, {WEIGHT_GREY_GRAVEL, 20, WET_GREY_GRAVEL_ROAD},
    {WEIGHT_GREY_GRAVEL, 20, DRY_DUSTY_GREY_GRAVEL_ROAD}, {WEIGHT_GREY_GRAVEL, 10, GRAVEL_AND_SNOW_ROAD},

    {WEIGHT_RED_GRAVEL, 20, QUARRY_ROAD_MERGE}, {WEIGHT_RED_GRAVEL, 20, QUARRY},
    {WEIGHT_RED_GRAVEL, 20, DRY_DUSTY_RED_GRAVEL}, {WEIGHT_RED_GRAVEL, 20, DUSTY_ROCKY_RED_GRAVEL},
    {WEIGHT_RED_GRAVEL, 10, QUARRY_AND_GRASS},

    {WEIGHT_GREY_GRAVEL_DUST, 10, DRY_DUSTY_GREY_GRAVEL_ROAD},

    {WEIGHT_RED_GRAVEL_DUST, 10, DRY_DUSTY_RED_GRAVEL}, {WEIGHT_RED_GRAVEL_DUST, 7, DUSTY_ROCKY_RED_GRAVEL},
};

// Surfaces that are no ground at all read as soaking wet.
constexpr std::uint8_t kNotGroundWetness = 99;
constexpr std::uint8_t kNotGround[] = {NO_3, NO_5, NO_6, NON_EXISTENT, NO_8, NO_19};
// Both ends of a run belong to it, so the filling loop has to include last.
constexpr struct {
    std::uint8_t first, last;
} kNotGroundRuns[] = {{NO_65, NO_69}, {NO_73, NO_79}, {NO_84, NO_89}, {COLLIDE_BUSH, COLLIDE_WOOD}};

// Starts with all weights at zero, then writes the listed ones, then the wetness of what is no
// ground. That last step comes after the list and would replace a listed wet weight for the same
// surface. Since those surfaces have a wet weight, a stage using one of them also loads the water
// splash images.
constexpr SurfaceWeightTables BuildWeightTables()
{
    SurfaceWeightTables tables{};
    for (const WEIGHT_ENTRY& entry : kWeightEntries)
        tables[entry.table][entry.surface] = entry.weight;
    for (std::uint8_t surface : kNotGround)
        tables[WEIGHT_WET][surface] = kNotGroundWetness;
    for (const auto& run : kNotGroundRuns) {
        for (int surface = run.first; surface <= run.last; ++surface)
            tables[WEIGHT_WET][surface] = kNotGroundWetness;
    }
    return tables;
}

// The log line of each total, in the order they are logged.
constexpr struct {
    // Named for each line because the logging order differs from the enum: grey gravel dust comes
    // before red gravel here.
    EFFECT_WEIGHT table;
    const char* text;
} kTotalLines[] = {
    {WEIGHT_MUD, "Track mudiness             : %d"},
    {WEIGHT_WET, "Track wetness              : %d"},
    {WEIGHT_DUST, "track_dustines             : %d"},
    {WEIGHT_LOOSE_SAND, "Track loose_sandiness      : %d"},
    {WEIGHT_SOLID_SAND, "track_solid_sandiness      : %d"},
    {WEIGHT_DRY_SNOW, "track_dry_snowiness        : %d"},
    {WEIGHT_GRASS1, "track_grass1iness          : %d"},
    {WEIGHT_GRASS2, "track_grass2iness          : %d"},
    {WEIGHT_YELLOW_GRASS, "track_yellow_grassiness    : %d"},
    {WEIGHT_LEAVES, "track_leafiness            : %d"},
    {WEIGHT_MULCH, "track_mulch_scrubiness     : %d"},
    {WEIGHT_DRY_MUD, "track_dry_mud1iness        : %d"},
    {WEIGHT_GREY_GRAVEL, "track_grey_graveliness     : %d"},
    {WEIGHT_GREY_GRAVEL_DUST, "track_grey_gravel_dustines : %d"},
    {WEIGHT_RED_GRAVEL, "track_red_graveliness      : %d"},
    {WEIGHT_RED_GRAVEL_DUST, "track_red_gravel_dustiness : %d"},
};

constexpr int kNameSize = 128;
constexpr int kCountryCodes = 9;
constexpr const char* kCountryCode[kCountryCodes] = {"NZ", "GR", "MC", "AU", "SW", "CO", "IN", "UK", "SP"};
constexpr int kSchoolCountry = 7;
constexpr int kSecretCountry = 8;
// Index into kCountryCode of the country for which a set's homeName, if it has one, replaces its
// usual name.
constexpr int kRedGravelHome = 0;

// Texture flags: a 8-bit image with its colour 0 transparent, which low texture detail may
// shrink; the brushes of the car dirt keep their source pixels.
constexpr DWORD kSpriteFlags = QVTF_MAY_QUARTER | QVTF_KEY_COLOUR | QVTF_BMP;
constexpr DWORD kBrushFlags = QVTF_KEEP_SOURCE | QVTF_BMP;
constexpr DWORD kPlainFlags = QVTF_BMP;

// A file name holds the country code `codes` times before the image number.
struct IMAGE_NAME {
    const char* format;
    // Has to match the number of %s in the format, since FormatName passes its arguments by this
    // count; a mismatch would make snprintf read a number as a string.
    int codes;
};

struct IMAGE_SET {
    // At most kMaxImagesPerSet, because LoadEffectImages writes this many entries into the set's
    // row. The water splash uses all 32.
    int count;
    // Added to the image index to get the number in the file name, as some sets count from 1:
    // index 0 of the first clod set is clota1.bmp.
    int firstNumber;
    std::uint32_t totals;  // bits of the weights whose stage total makes the set load
    IMAGE_NAME name;
    IMAGE_NAME homeName;   // the red gravel's own country uses its own files
    IMAGE_NAME fallback;
    DWORD flags;
    // When false, a missing file just leaves its image null without a message.
    bool reportMissing;
    bool logEachFile;
    const char* loadingLine;
};

constexpr std::uint32_t Bit(EFFECT_WEIGHT weight)
{
    return 1u << weight;
}

constexpr IMAGE_NAME kNone{nullptr, 0};

// Indexed by EFFECT_IMAGE_SET, so the rows must keep the order of that enum. The loading line may
// use the count or ignore it, as the car dust does. Both grass sets read the same files but load
// separately, each for its own total.
constexpr IMAGE_SET kImageSets[kEffectImageSets] = {
    {8, 0, Bit(WEIGHT_DUST), {"images\\%s\\Dust\\Dstcors%1d.bmp", 1}, kNone, {"images\\Dust\\Dstcors%1d.bmp", 0},
     kSpriteFlags, false, false, "Loading %d Dust Images"},
    {8, 1, Bit(WEIGHT_MUD) | Bit(WEIGHT_DRY_SNOW), {"images\\clota%1d.bmp", 0}, kNone, kNone, kBrushFlags, false,
     false, "Loading %d Mud ClotA Images"},
    {8, 1, Bit(WEIGHT_MUD) | Bit(WEIGHT_DRY_SNOW), {"images\\clotb%1d.bmp", 0}, kNone, kNone, kPlainFlags, false,
     false, "Loading %d Mud ClotB Images"},
    {1, 0, Bit(WEIGHT_DUST) | Bit(WEIGHT_GREY_GRAVEL_DUST) | Bit(WEIGHT_RED_GRAVEL_DUST), {"images\\cardust.bmp", 0},
     kNone, kNone, kBrushFlags, false, false, "Loading 1 Car Dust Image"},
    {16, 0, Bit(WEIGHT_DRY_SNOW), {"images\\NewSnow\\Snow%02d.bmp", 0}, kNone, kNone, kSpriteFlags, true, false,
     "Loading %d Dry Snow Images"},
    {8, 0, Bit(WEIGHT_DRY_SNOW), {"images\\Snow2\\Sncld%02d.bmp", 0}, kNone, kNone, kSpriteFlags, true, false,
     "Loading %d Dry Snow Cloud Images"},
    {8, 0, Bit(WEIGHT_LOOSE_SAND), {"images\\NewSand\\IndSand%d.bmp", 0}, kNone, kNone, kSpriteFlags, true, false,
     "Loading %d Loose Sand Images"},
    {32, 0, Bit(WEIGHT_WET), {"images\\Wsplsh9\\%02d.bmp", 0}, kNone, kNone, kSpriteFlags, true, false,
     "Loading %d Water Splash Images"},
    {16, 0, Bit(WEIGHT_GRASS1), {"images\\Grass1\\Grass%02d.bmp", 0}, kNone, kNone, kSpriteFlags, true, false,
     "Loading %d Grass 1 Images"},
    {16, 0, Bit(WEIGHT_GRASS2), {"images\\Grass1\\Grass%02d.bmp", 0}, kNone, kNone, kSpriteFlags, true, false,
     "Loading %d Grass 2 Images"},
    {16, 0, Bit(WEIGHT_YELLOW_GRASS), {"images\\YellowGrass\\Grass%02d.bmp", 0}, kNone, kNone, kSpriteFlags, true,
     false, "Loading %d Yellow Grass Images"},
    {16, 0, Bit(WEIGHT_LEAVES), {"images\\Leaves\\Leaves%02d.bmp", 0}, kNone, kNone, kSpriteFlags, true, false,
     "Loading %d Leaf Images"},
    {16, 0, Bit(WEIGHT_MULCH), {"images\\%s\\MlchScrb\\Mulch%02d.bmp", 1}, kNone, kNone, kSpriteFlags, true, false,
     "Loading %d Mulch/Scrub Images"},
    {8, 1, Bit(WEIGHT_GREY_GRAVEL), {"images\\%s\\Grav\\%sGrav%02d.bmp", 2}, kNone,
     {"images\\NzGravel\\NzGrav%02d.bmp", 0}, kSpriteFlags, true, true, "Loading %d Grey Gravel Images"},
    {16, 0, Bit(WEIGHT_DRY_MUD), {"images\\%s\\DryMud\\dmud%02d.bmp", 1}, kNone, kNone, kSpriteFlags, true, false,
     "Loading %d Dry Mud1 Images"},
    {8, 1, Bit(WEIGHT_RED_GRAVEL), {"images\\AusGravel\\AusGrv%02d.bmp", 0}, {"images\\NZ\\Grav\\NZGrav%02d.bmp", 0},
     {"images\\Gr\\RedGrav\\GrRedGrav%02d.bmp", 0}, kSpriteFlags, true, true, "Loading %d Red Gravel Images"},
    {8, 0, Bit(WEIGHT_GREY_GRAVEL_DUST), {"images\\Dust\\Dstcors%1d.bmp", 0}, kNone, kNone, kSpriteFlags, false,
     false, "Loading %d Grey Gravel Dust Images"},
    {8, 0, Bit(WEIGHT_RED_GRAVEL_DUST), {"images\\%s\\Dust\\Dstcors%1d.bmp", 1}, kNone, kNone, kSpriteFlags, false,
     false, "Loading %d Red Gravel Dust Images"},
};

// The number is always the last argument. A format without a place for it, such as that of the car
// dust, simply ignores it. Names longer than the buffer are cut and still end in a zero byte.
void FormatName(char* name, int size, const IMAGE_NAME& form, const char* code, int number)
{
    const auto room = static_cast<std::size_t>(size);
    if (form.codes == 2)
        std::snprintf(name, room, form.format, code, code, number);
    else if (form.codes == 1)
        std::snprintf(name, room, form.format, code, number);
    else
        std::snprintf(name, room, form.format, number);
}

// The rally school and the secret stages have their own indices, UK and SP in kCountryCode, and
// win over the rally number. The school is tested first, so it also wins if both apply.
int EffectCountry()
{
    if (gboInRallySchool)
        return kSchoolCountry;
    if (gpGame_Data->uMode & MODE_SECRET_STAGE_EVENT)
        return kSecretCountry;
    return RallyOf(gpGame_Data->uRallyStage);
}

// One nonzero total is enough: the clods load for mud or for dry snow, and the car dust for any of
// three dust weights.
bool SetWanted(const IMAGE_SET& set)
{
    for (int table = 0; table < kEffectWeights; ++table) {
        if ((set.totals & (1u << table)) && gaStageEffectTotals[table] != 0)
            return true;
    }
    return false;
}

// Tries the country's own file, then the fallback if the set has one. Null means neither could be
// loaded, and the caller stores it as it is.
QV_TEXTURE* LoadImage(int set, int index, int country)
{
    const IMAGE_SET& entry = kImageSets[set];
    char name[kNameSize];
    EffectImageName(name, sizeof name, set, index, country, false);
    void* image = QvMallocLoadFile(name, QV_PATH_CD);
    if (entry.logEachFile)
        QvLog(QvFormatString("file : %s  Loaded ? : %d", name, image != nullptr ? 1 : 0));
    // Without a fallback EffectImageName returns false and leaves name alone, so the message below
    // still shows the first file. With one, the message shows the fallback's name.
    if (image == nullptr && EffectImageName(name, sizeof name, set, index, country, true))
        image = QvMallocLoadFile(name, QV_PATH_CD);
    if (image == nullptr) {
        if (entry.reportMissing)
            QvTryBoolFailed(QvFormatString("Could not find %s", name), __LINE__, kSource);
        return nullptr;
    }
    // The size is that of the last file loaded, so no other load may come between reading the
    // image and this call.
    QV_TEXTURE* texture = QvImageToTexture(image, QvGetLastFileSize(), entry.flags);
    TextureLoadedHook(texture);
    return texture;
}

}  // namespace

// The builder is constexpr, so the tables are filled before any dynamic initialisation runs. The
// header's extern declaration gives this const object the external linkage that other files need.
const SurfaceWeightTables SURFACE_EFFECT_WEIGHTS = BuildWeightTables();

// Summed over the surfaces present by SetTrackSurfaceEffects and read by SetWanted; the values
// stay until the next call.
std::int32_t gaStageEffectTotals[kStageEffectTotals] = {};
std::int32_t gaboSurfacePresent[kSurfaceCount] = {};
QV_TEXTURE* gapEffectImages[kEffectImageSets][kMaxImagesPerSet] = {};

// Gives the length of the set in the table, whether or not its images were loaded. A set out of
// range counts 0, which makes TakeImage free the particle at once.
int EffectImageCount(int set)
{
    return set >= 0 && set < kEffectImageSets ? kImageSets[set].count : 0;
}

// An index outside the table falls back to entry 0, "NZ", so the result is never null.
const char* EffectCountryCode(int country)
{
    return kCountryCode[country >= 0 && country < kCountryCodes ? country : 0];
}

// Red gravel, index 0, shows the choices: country 0 gives NZGrav01.bmp, country 3 gives
// AusGrv01.bmp, and the fallback gives GrRedGrav01.bmp for either. The index itself is not
// checked, and on false the buffer is left untouched.
bool EffectImageName(char* name, int size, int set, int index, int country, bool fallback)
{
    if (set < 0 || set >= kEffectImageSets)
        return false;
    const IMAGE_SET& entry = kImageSets[set];
    // The fallback wins over the home name, so the second attempt in LoadImage does not ask for
    // the same pattern again.
    const IMAGE_NAME& form = fallback                                                 ? entry.fallback
                             : country == kRedGravelHome && entry.homeName.format ? entry.homeName
                                                                                  : entry.name;
    if (form.format == nullptr)
        return false;
    FormatName(name, size, form, EffectCountryCode(country), entry.firstNumber + index);
    return true;
}

// Totals depend on which surfaces occur, not how often. A stage with WET_MUD1 and DAMP_MUD gets a
// mud total of 20 + 6 = 26, however many entries name them. Earlier totals are cleared first, so
// they do not carry over from another stage.
void SetTrackSurfaceEffects(const std::uint8_t* surfaces, std::uint32_t size)
{
    for (std::int32_t& total : gaStageEffectTotals)
        total = 0;
    QvLog(QvFormatString("Effects file size : %d bytes", static_cast<int>(size)));
    for (std::int32_t& present : gaboSurfacePresent)
        present = 0;
    // A null list counts as an empty one: the totals stay at zero and LoadEffectImages then loads
    // no set.
    for (std::uint32_t i = 0; surfaces != nullptr && i < size; ++i) {
        if (surfaces[i] < kSurfaceCount)
            gaboSurfacePresent[surfaces[i]] = 1;
    }
    QvLog("Surfaces Present");
    for (int surface = 0; surface < kSurfaceCount; ++surface) {
        if (!gaboSurfacePresent[surface])
            continue;
        QvLog(QvFormatString("Surface : %03d %s", surface, gapszSurfaceName[surface]));
        for (int table = 0; table < kEffectWeights; ++table)
            gaStageEffectTotals[table] += SURFACE_EFFECT_WEIGHTS[table][surface];
    }
    for (const auto& line : kTotalLines)
        QvLog(QvFormatString(line.text, static_cast<int>(gaStageEffectTotals[line.table])));
}

// Called by InitializeEffects only when effects are to be shown. Besides loading the images it
// puts the wheel weights and the running effects back to their starting state.
void LoadEffectImages()
{
    QvLog(QvUsePalettisedTextures() ? "Using 8 bit textures" : "Using 16 bit textures");
    int country = EffectCountry();
    // A country past the table is reported and replaced by 0, which also selects the home names of
    // that country.
    if (country >= kCountryCodes) {
        QvTryBoolFailed(QvFormatString("Country %d has no effect images", country), __LINE__, kSource);
        country = 0;
    }
    QvLog(QvFormatString("Country # %d : %s", country, EffectCountryCode(country)));
    // The whole table is cleared first, because sets not wanted are skipped below and would
    // otherwise keep pointers from an earlier stage. Null is what tells the drawing code that an
    // image is not there.
    for (auto& set : gapEffectImages) {
        for (QV_TEXTURE*& image : set)
            image = nullptr;
    }
    for (int set = 0; set < kEffectImageSets; ++set) {
        const IMAGE_SET& entry = kImageSets[set];
        if (!SetWanted(entry))
            continue;
        QvLog(QvFormatString(entry.loadingLine, entry.count));
        // A failed image leaves a null in its own place and does not stop the rest of the set, so
        // indices still match the age of a particle.
        for (int i = 0; i < entry.count; ++i)
            gapEffectImages[set][i] = LoadImage(set, i, country);
        QvLogFreeVRAM();
    }
    QvLog("Initialising wheel dustiness");
    ResetWheelWeights();
    KillAllEffectStuff();
    QvLog("Killing wheel spray effects");
}
