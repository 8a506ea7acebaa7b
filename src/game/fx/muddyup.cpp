/*
 * Sets up and schedules the dirt that is painted into the body textures of player cars, with all
 * per-car state held in gCarDirtState by player slot. InitialiseMuddyCar runs first: it clears the
 * slot, reads the region file through SetupUV, and picks the texture layout, rear boxes, budgets
 * and texel format. InitialiseMuddyCarDetailNode then searches the actor tree for the body texture
 * and derives the snow and dust tables from its palette, so it depends on that earlier reset and
 * texel format. During play MuddyUp_PaintSpread shares the painting passes out over eight calls,
 * while StoreCleanCar and CleanCar save and restore the undirtied texels.
 */
#include "game/fx/muddyup.h"

#include "common/engine_services.h"
#include "common/gamedata.h"
#include "engine/3d/3dbmp.h"
#include "engine/3d/3dinit.h"
#include "engine/3d/actor.h"
#include "engine/3d/ff.h"
#include "engine/3d/mats.h"
#include "engine/3d/model.h"
#include "engine/3d/rendr.h"
#include "engine/sys/debug.h"
#include "engine/sys/displaycaps.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/surf.h"
#include "game/car/gamebits.h"
#include "game/car/damageparts.h"
#include "game/flow/carload.h"
#include "game/flow/gameservices.h"
#include "game/flow/sstest.h"
#include "game/flow/stagefolders.h"
#include "game/fx/effectimages.h"
#include "game/fx/effects.h"
#include "game/fx/muddypaint.h"
#include "game/fx/muddyscrape.h"
#include "game/fx/muddywheels.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kSource = "Game/C_Files/muddyup";

constexpr int kNoPaintHardwareClass = 6;
constexpr int kRegionLineSize = 80;  // 79 characters and the terminator
// The length counts the line end, so an empty line, or one with a single character before its
// newline, falls below this.
constexpr int kShortestRegionLine = 3;
constexpr int kTexelEdge = 256;
constexpr int kBodyPartId = 7;
constexpr int kBodyDetailLevel = 2;
constexpr int kSchoolCountry = 7;
constexpr int kAustralia = 3;
// A squared distance, so a colour more than about 316 units away is not accepted. Black to white
// is 195075 and would be refused.
constexpr int kNearestLimit = 99999;
constexpr int kSnowStillDistance = 2;
// The palette code multiplies the step by 10, so snow moves a colour about 20 units at a time and
// dust, with its step of 3, about 30.
constexpr int kSnowStep = 2;
constexpr int kDustStillDistance = 10;
constexpr int kDustStep = 3;
constexpr std::uint16_t kBgr565Mask = 0x800;
constexpr DWORD kCleanBlockSize = 32768;
// A 256 x 256 texture takes 65536 bytes at one byte a texel, which is two blocks, and 131072 bytes
// at two bytes a texel, which is four.
constexpr int kCleanBlocks8 = 2;
constexpr int kCleanBlocks16 = 4;
constexpr std::uint32_t kSpreadFrames = 8;

// The body texture's name by day and by night. ExamineActor upper-cases the texture's name before
// an exact comparison, so names in the table have to be upper case, and a row's position is its
// car type.
struct BODY_NAMES {
    const char* day;
    const char* night;
};

constexpr BODY_NAMES kBodyTextures[kCarTypes] = {
    {"KESBODY", "KESBODYN"}, {"LUMBODY", "LUMBODYN"}, {"BREBODY", "BREBODYN"}, {"TRIDBOD", "TRIDBODN"},
    {"TR3BODY", "TR3BODYN"}, {"VESBODY", "VESBODYN"}, {"SORBODY", "SORBODYN"}, {"KVBOD", "KVBODN"},
    {"VLCBODY", "VLCBODYN"}, {"CVNBODY", "CVNBODYN"}, {"TUNBOD", "TUNBODN"},   {"VOLBODY", "VOLBODYN"},
    {"M4RBODY", "M4RBODYN"}, {"ZEPBOD", "ZEPBODN"},
};

// The initialisers follow the field order of MUDDY_RECT: left, right, top, bottom. The first row's
// left box therefore spans u 186 to 221 and v 20 to 49. These boxes are written after SetupUV, so
// the region file cannot change them.
struct REAR_BOXES {
    MUDDY_RECT left;
    MUDDY_RECT right;
};

constexpr REAR_BOXES kRearBoxes[kCarTypes] = {
    {{186, 221, 20, 49}, {35, 70, 225, 255}},   {{201, 247, 235, 255}, {9, 54, 38, 58}},
    {{127, 154, 50, 96}, {98, 125, 50, 96}},    {{77, 92, 87, 123}, {61, 76, 87, 123}},
    {{77, 92, 232, 255}, {206, 232, 0, 24}},    {{98, 45, 115, 60}, {81, 45, 97, 60}},
    {{32, 60, 229, 255}, {33, 59, 0, 25}},      {{192, 220, 230, 255}, {194, 222, 0, 25}},
    {{31, 58, 233, 255}, {28, 55, 3, 24}},      {{29, 60, 0, 29}, {29, 60, 226, 255}},
    {{33, 64, 229, 255}, {34, 56, 0, 28}},      {{111, 139, 165, 186}, {108, 136, 184, 205}},
    {{0, 45, 219, 246}, {0, 45, 9, 37}},        {{186, 221, 20, 49}, {35, 70, 225, 255}},
};

// The flags say at which end of each side region the front and the sill lie. InitialiseMuddyCar
// copies them into the car, and TrimFront uses the two front flags to choose the end it shortens.
struct LAYOUT {
    const char* log;
    std::int32_t leftFrontLowU, leftSillHighV, rightFrontLowU, rightSillHighV;
};

constexpr LAYOUT kKestraLayout{"Setting texture layout for Kestra/Luma Solta", 1, 1, 0, 1};
constexpr LAYOUT kVolaneLayout{"Setting texture layout for Volane/Sorakami/Arvo/TR300/Breka/Kairyu", 1, 1, 1, 0};
constexpr LAYOUT kM4rLayout{"Setting texture layout for M4R", 1, 1, 1, 0};
constexpr LAYOUT kHaleLayout{"Setting texture layout for HALE/VELLAN/MARKII/PICO/ZEPHRA", 0, 0, 0, 1};
constexpr LAYOUT kUnknownLayout{"Setting texture for unrecognised car", 0, 1, 0, 0};

// The values are positional and follow the fields of MUDDY_BUDGETS: five for snow, then five for
// dust. One set is in force for all cars, since it depends on texture depth and not on the car.
constexpr MUDDY_BUDGETS kBudgets8 = {1000, 3, 1000, 6, 1600, 400, 4, 40, 8, 60};
constexpr MUDDY_BUDGETS kBudgets16 = {800, 3, 500, 8, 1600, 170, 4, 20, 8, 50};

// Also the starting colour for every car type when the textures are 16-bit, not just for type 0.
constexpr std::uint8_t kKestraSnow[3] = {112, 120, 104};
constexpr std::uint8_t kOtherSnow[3] = {237, 235, 235};
constexpr std::uint8_t kAustraliaDust[3] = {144, 86, 6};
constexpr std::uint8_t kGreeceDust[3] = {161, 147, 89};

// The region lines' part names and the counters they feed.
enum REGION_LINE { LINE_REAR, LINE_REAR_HIGH, LINE_REAR_LOW, LINE_LEFT, LINE_RIGHT, LINE_FLOOR };

struct REGION_NAME {
    const char* name;
    REGION_LINE line;
};

// Several spellings lead to the same line kind. The comparison is exact after the file's name has
// been upper-cased, so a spelling added here must be upper case to match.
constexpr REGION_NAME kRegionNames[] = {
    {"REAR", LINE_REAR},       {"REARA", LINE_REAR_HIGH},  {"REARHI", LINE_REAR_HIGH}, {"REARB", LINE_REAR_LOW},
    {"REARBUMP", LINE_REAR_LOW}, {"REARLO", LINE_REAR_LOW}, {"LHSBOD", LINE_LEFT},      {"LHSBODY", LINE_LEFT},
    {"LHS", LINE_LEFT},        {"LSIDE", LINE_LEFT},       {"RHSBOD", LINE_RIGHT},     {"RHSBODY", LINE_RIGHT},
    {"RHS", LINE_RIGHT},       {"RSIDE", LINE_RIGHT},      {"FLOORPAN", LINE_FLOOR},   {"FPAN", LINE_FLOOR},
};

// A region is complete at 2. A line that gives a whole region sets 2 at once, while the high and
// low rear lines add 1 each, so one of both also makes 2.
struct REGION_COUNTS {
    int rear;
    int left;
    int right;
    int floor;
};

bool IsSlot(int player)
{
    return player >= 0 && player < kMaxCars;
}

bool SixteenBit()
{
    return QvUsePalettisedTextures() == 0;
}

const QV_TEXTURE_FORMAT* TextureFormat()
{
    return d3d->pStandardTextureFormat;
}

// The file's numbers may lie anywhere in an int: a sum of them is taken wide and held at the int's
// limits, so that an edge far beyond the texture stays beyond it rather than wrapping round.
std::int32_t Edge(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

MUDDY_RECT Rect(int u, int v, int w, int h)
{
    // Turns a corner and a size into edges, in the order left, right, top, bottom: u 10 with w 20
    // gives left 10 and right 30.
    return {u, Edge(std::int64_t{u} + w), v, Edge(std::int64_t{v} + h)};
}

// The next line as a 79-character line buffer reads it: up to and including its line end, or
// the first 79 characters of a longer line. False at the end of the text.
bool NextLine(const char*& cursor, const char* end, char* line)
{
    if (cursor >= end)
        return false;
    int length = 0;
    // The rest of an overlong line is not skipped: its 80th character starts the line returned by
    // the next call. The bound on end also means the text needs no terminator.
    while (cursor < end && length < kRegionLineSize - 1) {
        const char c = *cursor++;
        line[length++] = c;
        if (c == '\n')
            break;
    }
    line[length] = '\0';
    return true;
}

void UpperCase(char* text)
{
    // toupper is defined only for unsigned char values and EOF, so a character with its top bit
    // set has to pass through unsigned char first.
    for (char* c = text; *c != '\0'; ++c)
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
}

bool UsableLine(const char* line)
{
    return std::strlen(line) >= kShortestRegionLine;
}

void ApplyRegionLine(MUDDY_CAR& car, const char* line, REGION_COUNTS& counts)
{
    char name[kRegionLineSize];
    char unused[kRegionLineSize];
    int u = 0;
    int v = 0;
    int w = 0;
    int h = 0;
    // Five fields are enough, the trailing word being optional: "REAR 10 20 30 40" is accepted,
    // while a line with a missing number changes nothing. The width of 79 leaves room for the
    // terminator in both buffers.
    if (std::sscanf(line, "%79s %d %d %d %d %79s", name, &u, &v, &w, &h, unused) < 5)
        return;
    UpperCase(name);
    const auto* entry = std::find_if(std::begin(kRegionNames), std::end(kRegionNames),
                                     [&](const REGION_NAME& n) { return std::strcmp(n.name, name) == 0; });
    // An unknown name is ignored without a report, though ReadRegionText still counts its line as
    // one of those announced.
    if (entry == std::end(kRegionNames))
        return;
    MUDDY_RECT& rear = car.aRegion[REGION_REAR];
    switch (entry->line) {
    // One line gives the whole rear, and the seam is the top fifth of it: v 100 with h 50 puts the
    // seam at 100 to 110.
    case LINE_REAR:
        rear = Rect(u, v, w, h);
        car.nRearSeamLow = v;
        car.nRearSeamHigh = Edge(std::int64_t{v} + h / 5);
        counts.rear = 2;
        break;
    // The upper rear piece supplies the left and top edges, and the seam straddles its lower edge
    // by a tenth of its height each way: v 100 with h 50 gives 145 to 155.
    case LINE_REAR_HIGH:
        rear.nLeft = u;
        rear.nTop = v;
        car.nRearSeamLow = Edge(std::int64_t{v} + h - h / 10);
        car.nRearSeamHigh = Edge(std::int64_t{v} + h + h / 10);
        ++counts.rear;
        break;
    // The lower piece supplies the remaining two edges, so the region runs from the top left of
    // the high piece to the bottom right of the low one. The order of the two lines in the file
    // does not matter.
    case LINE_REAR_LOW:
        rear.nRight = Edge(std::int64_t{u} + w);
        rear.nBottom = Edge(std::int64_t{v} + h);
        ++counts.rear;
        break;
    case LINE_LEFT:
        car.aRegion[REGION_LEFT_SIDE] = Rect(u, v, w, h);
        counts.left = 2;
        break;
    case LINE_RIGHT:
        car.aRegion[REGION_RIGHT_SIDE] = Rect(u, v, w, h);
        counts.right = 2;
        break;
    case LINE_FLOOR:
        car.aRegion[REGION_FLOOR_PAN] = Rect(u, v, w, h);
        counts.floor = 2;
        break;
    }
}

void ReadRegionText(MUDDY_CAR& car, const char* text, DWORD size, REGION_COUNTS& counts)
{
    const char* cursor = text;
    const char* end = text + size;
    char line[kRegionLineSize];
    int lines = 0;
    // The first line must start with the number of region lines. Without it no region is read, and
    // the zero counts make SetupUV report the file.
    if (!NextLine(cursor, end, line) || std::sscanf(line, "%d", &lines) != 1)
        return;
    // Lines too short to use do not count against the announced number, so blank lines may stand
    // between the entries. The end of the text stops the loop even when fewer lines came than were
    // announced.
    while (lines > 0 && NextLine(cursor, end, line)) {
        if (!UsableLine(line))
            continue;
        ApplyRegionLine(car, line, counts);
        --lines;
    }
}

// The file's numbers come as they are: every edge is kept inside the 256 x 256 texture, so that
// no stamp or scrape reaches outside it (a right or bottom edge of 256 so becomes 255).
void ClampTexelEdges(MUDDY_CAR& car)
{
    for (MUDDY_RECT& region : car.aRegion)
        for (std::int32_t* edge : {&region.nLeft, &region.nRight, &region.nTop, &region.nBottom})
            *edge = std::clamp(*edge, 0, kTexelEdge - 1);
}

// The region file of the slot's car: the car's folder and file stem with ".TXT".
bool RegionFileName(int carSlot, char* name, std::size_t size)
{
    char folder[kCarPathSize];
    char prefix[kCarPathSize];
    SetPlayerCarTypes(carSlot, folder, sizeof folder, prefix, sizeof prefix);
    const int written = std::snprintf(name, size, "%s%s.TXT", folder, prefix);
    // snprintf returns the length the full name needs, so a result equal to size already means
    // that the name was cut short. The caller then loads no file.
    return written > 0 && static_cast<std::size_t>(written) < size;
}

// Car types that share a texture arrangement share a layout. A type without a case is reported and
// still gets a usable reference, so the caller needs no check.
const LAYOUT& LayoutOf(int carType)
{
    switch (carType) {
    case 0: case 1:
        return kKestraLayout;
    case 2: case 3: case 4: case 6: case 9: case 11:
        return kVolaneLayout;
    case 12:
        return kM4rLayout;
    case 5: case 7: case 8: case 10: case 13:
        return kHaleLayout;
    default:
        QvTryBoolFailed(QvFormatString("Mudding up car did not recognise car type %d", carType), __LINE__, kSource);
        return kUnknownLayout;
    }
}

// A side region loses a fifth of its width at the end where the front wheel's dirt starts.
void TrimFront(MUDDY_RECT& side, bool frontAtLowU)
{
    // A side from 10 to 110 loses 20 texels: it becomes 30 to 110 with the front at low u,
    // otherwise 10 to 90.
    const std::int32_t w = (side.nRight - side.nLeft) / 5;
    if (frontAtLowU)
        side.nLeft += w;
    else
        side.nRight -= w;
}

void TakeTexelFormat()
{
    const QV_TEXTURE_FORMAT* format = TextureFormat();
    // With no format to read, the values from an earlier call, or the initial RGB ones, stay in
    // force.
    if (format == nullptr)
        return;
    QvLog(QvFormatString("Red Green Blue Bits : %d %d %d", format->uRedShift, format->uGreenShift,
                         format->uBlueShift));
    gMuddyTexelFormat.boBgr = format->uRedShift == 0;
    gMuddyTexelFormat.bo565 = format->uGreenBits == 6;
    QvLog(gMuddyTexelFormat.boBgr ? "BGR format" : "RGB format");
    // In a 565 texel with red in the low bits, 0x800 is bit 11, the lowest bit of blue. The other
    // formats use the value 1.
    gMuddyTexelFormat.uMask = gMuddyTexelFormat.boBgr && gMuddyTexelFormat.bo565 ? kBgr565Mask : 1;
}

void LogChannelBits()
{
    const QV_TEXTURE_FORMAT* format = TextureFormat();
    if (format != nullptr)
        QvLog(QvFormatString("16 Bit RGB format : %d %d %d", format->uRedBits, format->uGreenBits, format->uBlueBits));
}

// Plain ints rather than bytes, so that differences can be negative and a stepped colour can lie
// outside 0 to 255 without wrapping.
struct COLOUR {
    int r, g, b;
};

COLOUR PaletteColour(const QV_SURFACE& surface, int index)
{
    const PALETTEENTRY& entry = surface.Palette[index];
    return {entry.peRed, entry.peGreen, entry.peBlue};
}

int SquaredDistance(const COLOUR& a, const COLOUR& b)
{
    return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

// The whole part of the distance between two colours. Beyond 181 the sum no longer fits as a
// 16.16 value, so the root is taken of the sum itself and brought to the same scale.
int ColourDistance(const COLOUR& a, const COLOUR& b)
{
    const auto sum = static_cast<std::uint32_t>(SquaredDistance(a, b));
    // Below 0x10000 the sum can still be shifted up by 16 within 32 unsigned bits: 40000 goes in
    // as 40000.0 and comes out as 200.
    if (sum < 0x10000)
        return static_cast<int>(QvFixedSqrt(sum << 16) >> 16);
    // The unshifted sum is 65536 times too small as a 16.16 value, so its root is 256 times too
    // small, and shifting by 8 instead of 16 makes up for it. For 90000 the raw root is 76800, and
    // 76800 >> 8 is 300.
    return static_cast<int>(QvFixedSqrt(sum) >> 8);
}

// The first palette index whose colour is strictly nearest, or -1 when none is nearer than the
// limit.
int NearestIndex(const QV_SURFACE& surface, const COLOUR& colour, int skip)
{
    int best = -1;
    int bestDistance = kNearestLimit;
    for (int j = 0; j < kMuddyPalette; ++j) {
        // The snow table passes the entry's own index, so that no colour maps to itself. Passing
        // -1 excludes nothing, as j starts at 0.
        if (j == skip)
            continue;
        const int distance = SquaredDistance(PaletteColour(surface, j), colour);
        // The strict comparison keeps the lowest index among equally near colours.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = j;
        }
    }
    return best;
}

void TakeNearest(std::uint8_t& entry, const QV_SURFACE& surface, const COLOUR& stepped, int skip)
{
    // When nothing is near enough, the table entry keeps the value it already held.
    const int nearest = NearestIndex(surface, stepped, skip);
    if (nearest < 0)
        QvLog("no better colour");
    else
        entry = static_cast<std::uint8_t>(nearest);
}

COLOUR Target(const std::uint8_t colour[3])
{
    return {colour[0], colour[1], colour[2]};
}

void ExamineActor(const QV_ACTOR& actor, int player, const BODY_NAMES& names)
{
    // Only the low 12 bits of the id name the part, so 0x2007 counts as part 7 just as 0x0007
    // does. The model pointer is cast further down, which is why the actor type is tested first.
    if (actor.nType != QV_ACTOR_MODEL || actor.uId == 0 || (actor.uId & 0xFFF) != kBodyPartId ||
        actor.pModel == nullptr)
        return;
    MUDDY_CAR& car = gCarDirtState[player];
    const auto* model = static_cast<const QV_MODEL*>(actor.pModel);
    for (const QV_MATERIAL_GROUP* group = model->Detail[kBodyDetailLevel].pFirstGroup; group != nullptr;
         group = group->pNext) {
        QV_TEXTURE* texture = group->nTexture != -1 ? QvGetTexture(group->nTexture) : nullptr;
        if (texture == nullptr)
            continue;
        // The buffer is one byte longer than the name field and starts zeroed, so a name that
        // fills the whole field is still terminated. Upper-casing this copy leaves the texture's
        // own name as it was.
        char name[sizeof texture->Name + 1] = {};
        std::memcpy(name, texture->Name, sizeof texture->Name);
        UpperCase(name);
        if (std::strcmp(name, names.day) != 0 && std::strcmp(name, names.night) != 0)
            continue;
        // The range includes its first slot and excludes its end: with 40 and 52, slots 40 to 51
        // pass. This keeps apart textures of the same name that belong to different cars, and it
        // needs both bounds set before the search.
        if (group->nTexture < car.nFirstTexture || group->nTexture >= car.nEndTexture) {
            QvLog(QvFormatString("Rejected surface with texture id : %d  Name : %s", group->nTexture, name));
            continue;
        }
        // The loop carries on after a match, so the last matching group decides. The found flag is
        // set even if the texture has no source surface, so users of the surface must test the
        // pointer as well.
        car.pBodyTexture = texture;
        car.pBodySurface = texture->pSourceSurface;
        car.boBodySurfaceFound = 1;
        QvLog(QvFormatString("pBodySurface %d  nPlayer %d TextureID %d", car.pBodySurface != nullptr, player,
                             group->nTexture));
    }
}

// The actor, then the rest of its peer list, then its children; a later match wins.
void SearchBodyTexture(const QV_ACTOR* actor, int player, const BODY_NAMES& names)
{
    if (actor == nullptr)
        return;
    ExamineActor(*actor, player, names);
    SearchBodyTexture(actor->pNext, player, names);
    SearchBodyTexture(actor->pChild, player, names);
}

// The country is the low four bits of the stage value, so 0x23 gives 3. The rally school's own
// number differs from Australia's, which gives it the Greece dust colour.
int CountryForDust()
{
    return gboInRallySchool ? kSchoolCountry : (gpGame_Data->uRallyStage & 0x0F);
}

int CleanBlocks()
{
    return SixteenBit() ? kCleanBlocks16 : kCleanBlocks8;
}

// Copies between the body surface's memory, taken as packed rows from its start, and the clean
// blocks, never beyond the surface's own memory: a body texture smaller than 256 x 256 keeps
// only what it holds.
void CopyCleanBlocks(IDirectDrawSurface* surface, int blocks, bool store)
{
    DDSURFACEDESC desc{};
    // DirectDraw requires the structure's size to be filled in before Lock.
    desc.dwSize = sizeof desc;
    // If the lock fails, nothing is copied in either direction and the caller is not told.
    if (surface->Lock(nullptr, &desc, DDLOCK_WAIT | (store ? DDLOCK_READONLY : DDLOCK_WRITEONLY), nullptr) != DD_OK)
        return;
    auto* memory = static_cast<std::uint8_t*>(desc.lpSurface);
    // The size includes any padding at the row ends, and a pitch that is not positive counts as no
    // memory. A surface of pitch 256 and height 128 holds 32768 bytes, so only the first block is
    // used.
    const std::size_t held = static_cast<std::size_t>(desc.lPitch > 0 ? desc.lPitch : 0) * desc.dwHeight;
    for (int block = 0; block < blocks; ++block) {
        const std::size_t start = static_cast<std::size_t>(block) * kCleanBlockSize;
        if (start >= held)
            break;
        // The last block may be partial: with 40000 bytes held, the second block copies 7232.
        const std::size_t bytes = std::min<std::size_t>(kCleanBlockSize, held - start);
        if (store)
            std::memcpy(gpCleanCarTexture[block], memory + start, bytes);
        else
            std::memcpy(memory + start, gpCleanCarTexture[block], bytes);
    }
    surface->Unlock(desc.lpSurface);
}

// The tick adds to the amounts while this runs on the main thread.
void ClearDirt(MUDDY_CAR& car)
{
    for (auto& corner : car.aDirt) {
        for (MUDDY_DIRT& dirt : corner) {
            // Atomic stores keep the reset from tearing against the tick's additions. Relaxed
            // order is enough because no other data is published through these values, and dirt
            // added just after the store simply counts as new.
            std::atomic_ref(dirt.nAmount).store(0, std::memory_order_relaxed);
            std::atomic_ref(dirt.nSteer).store(0, std::memory_order_relaxed);
            dirt.nSplats = 0;
        }
    }
}

}  // namespace

MUDDY_CAR gCarDirtState[kMaxCars] = {};
void* gpCleanCarTexture[kCleanCarBlocks] = {};
std::int32_t gboMuddyCarInitialised[kMaxCars] = {};
std::int32_t gboCarDirtBlocked[2] = {};
MUDDY_BUDGETS gMuddyBudgets = kBudgets8;
MUDDY_TEXEL_FORMAT gMuddyTexelFormat = {0, 0, 1};
std::uint8_t gauSnowColour[3] = {};
std::uint8_t gauDustColour[3] = {};
std::uint32_t guMuddyFrameCounter = 0;

void ResetCarDirtState()
{
    // Regions, colour tables and waiting dirt keep their old contents. Clearing the found, ready
    // and initialised flags is what stops them being used before the slot is set up again.
    for (int slot = 0; slot < kMaxCars; ++slot) {
        MUDDY_CAR& car = gCarDirtState[slot];
        car.uDirty = 0;
        car.boBodySurfaceFound = 0;
        car.boSnowReady = 0;
        car.boDustReady = 0;
        car.boWheelsReady = 0;
        car.uFirstWheelUpdate = 1;
        // The groups belong to the last stage's car model: a car not searched again has none.
        for (auto& links : car.apWheelGroup)
            links[0] = links[1] = nullptr;
        gboMuddyCarInitialised[slot] = 0;
    }
}

bool CarPaintingPossible()
{
    return QvGetHardwareClass() != kNoPaintHardwareClass && QvGet3DBitmapsEnabled() && !gboMediumDetailCar &&
           !QvGetLowTextureDetail();
}

void SetupUV(int carType, int player)
{
    QvLog(QvFormatString("SetupUV for nCarType : %d", carType));
    if (!IsSlot(player))
        return;
    // Only the choice of region file moves to slot 1 in this case; the regions read from it are
    // still stored in the record of slot 0.
    int fileSlot = player;
    if (!gboInRallySchool && IsTwoPlayerAlternate() && IsSuperSpecialStage() && gnCarLoadPlayer == 1 &&
        player == 0) {
        QvLog("Fix for SetupUV Player 2 Player Alternate on Super Spec.");
        fileSlot = 1;
    }
    MUDDY_CAR& car = gCarDirtState[player];
    REGION_COUNTS counts{};
    char name[2 * kCarPathSize];
    if (RegionFileName(fileSlot, name, sizeof name)) {
        QvLog(QvFormatString("About to load %s", name));
        const auto* text = static_cast<const char*>(QvMallocLoadFile(name, QV_PATH_CD));
        // The file's size comes from a separate call about the last file loaded, so no other load
        // may come between the two. If the load fails, the counts stay zero and the check at the
        // end reports it.
        if (text != nullptr)
            ReadRegionText(car, text, QvGetLastFileSize(), counts);
    }
    ClampTexelEdges(car);
    // This has to follow the reading of the file, whose rear lines would otherwise overwrite these
    // two values.
    if (carType == 5) {
        car.nRearSeamLow = 158;
        car.nRearSeamHigh = 165;
    }
    // For this type the rear lines have to add up to 3, for instance three high or low pieces.
    // That total is turned into the expected 2, and any other, even 2 itself, becomes 9 so that
    // the check below reports it.
    if (carType == 9)
        counts.rear = counts.rear == 3 ? 2 : 9;
    if (counts.floor != 2 || counts.right != 2 || counts.left != 2 || counts.rear != 2) {
        const char* line = QvFormatString("nFloor : %d  nRight : %d  nLeft : %d  nRear : %d", counts.floor,
                                          counts.right, counts.left, counts.rear);
        QvLog(line);
        QvTryBoolFailed(line, __LINE__, kSource);
    }
}

void InitialiseMuddyCar(CAR_DYNAMICS* dynamics, CAR_MECHANICS*, QV_ACTOR*, int, int carType, int player)
{
    QvLog(QvFormatString("Start of InitialiseMuddyCar nPlayer : %d", player));
    if (!IsSlot(player) || dynamics == nullptr)
        return;
    MUDDY_CAR& car = gCarDirtState[player];
    car.uDirty = 0;
    car.boBodySurfaceFound = 0;
    car.uFirstWheelUpdate = 1;
    car.boSnowReady = 0;
    car.boDustReady = 0;
    car.boWheelsReady = 0;
    gboMuddyCarInitialised[player] = 0;
    QvLog("Started SetupUV");
    SetupUV(carType, player);
    QvLog("Ended SetupUV");
    // The layout follows the car type in the dynamics record, while the region file's special
    // cases and the rear boxes follow the carType argument. A caller has to pass the same type in
    // both for the regions and flags to agree.
    const LAYOUT& layout = LayoutOf(dynamics->nCarType);
    QvLog(layout.log);
    car.boLeftFrontLowU = layout.leftFrontLowU;
    car.boLeftSillHighV = layout.leftSillHighV;
    car.boRightFrontLowU = layout.rightFrontLowU;
    car.boRightSillHighV = layout.rightSillHighV;
    // Scrapes use the full length of the sides, so this copy must come after SetupUV and before
    // the fronts are trimmed.
    std::copy(std::begin(car.aRegion), std::end(car.aRegion), std::begin(car.aScrapeRegion));
    TrimFront(car.aRegion[REGION_LEFT_SIDE], car.boLeftFrontLowU != 0);
    TrimFront(car.aRegion[REGION_RIGHT_SIDE], car.boRightFrontLowU != 0);
    // A car type without a row gets empty boxes; its body is never searched, so it takes no dirt.
    const bool known = carType >= 0 && carType < kCarTypes;
    car.aRegion[REGION_REAR_LEFT_BOX] = known ? kRearBoxes[carType].left : MUDDY_RECT{};
    car.aRegion[REGION_REAR_RIGHT_BOX] = known ? kRearBoxes[carType].right : MUDDY_RECT{};
    QvLog(QvFormatString("Player : %d", player));
    ClearDirt(car);
    for (auto& links : car.apWheelGroup)
        links[0] = links[1] = nullptr;
    // Budgets and texel format are shared by all cars. They must be set before the colour tables
    // are computed, because MuddyUp_ToChannelWidths reads the green width from the format.
    if (SixteenBit()) {
        gMuddyBudgets = kBudgets16;
        QvLog("16 Bit Dust Rates");
        TakeTexelFormat();
    } else {
        gMuddyBudgets = kBudgets8;
        QvLog("8 Bit Dust Rates");
    }
    QvLog("End of InitialiseMuddyCar");
}

void InitialiseMuddyCarDetailNode(QV_ACTOR* root, int, int player)
{
    QvLog(QvFormatString("Detail Node Actor : %d  nPlayer : %d", root != nullptr, player));
    if (root == nullptr) {
        QvLog("Actor is NULL");
        return;
    }
    if (!IsSlot(player))
        return;
    const int carType = gaCarDynamics[player].nCarType;
    QvLog(QvFormatString("nCarType %d", carType));
    // For a type without a row no search is made, so the found flag stays 0. The palette functions
    // then set their shared colour but build no table.
    if (carType >= 0 && carType < kCarTypes)
        SearchBodyTexture(root, player, kBodyTextures[carType]);
    // Without dry snow on the stage boSnowReady stays 0, and MuddyUp_PaintSpread leaves out the
    // snow pass for this car.
    if (gaStageEffectTotals[kDrySnowTotal] == 0)
        QvLog("No snow palette as no snow on track");
    else
        ComputeSnowPalette(player, carType);
    ComputeDustPalette(player, carType);
    InitialiseScrapeCar(player);
    QvLog("InitialiseMuddyWheels");
    InitialiseMuddyWheels(player);
    QvLog("Completed Detail Node");
}

void ComputeSnowPalette(int player, int carType)
{
    QvLog("ComputeSnowPalette");
    const bool sixteen = SixteenBit();
    QvLog(sixteen ? "16 bittextures snow palette" : "8 bit textures snow palette");
    if (!sixteen && carType == 0) {
        QvLog("Using Kestra Snow Colour/8 Bit Colours");
        std::copy(kKestraSnow, kKestraSnow + 3, gauSnowColour);
    } else if (!sixteen) {
        QvLog("Using Non-Kestra Snow Colour/16 Bit Colours");
        std::copy(kOtherSnow, kOtherSnow + 3, gauSnowColour);
    } else {
        // Starts from the full 8-bit colour on every call, since the narrowing works in place:
        // 112, 120, 104 becomes 14, 30, 13 with six green bits and 14, 15, 13 with five.
        std::copy(kKestraSnow, kKestraSnow + 3, gauSnowColour);
        LogChannelBits();
        MuddyUp_ToChannelWidths(gauSnowColour);
    }
    if (!IsSlot(player) || !gCarDirtState[player].boBodySurfaceFound || gCarDirtState[player].pBodySurface == nullptr) {
        QvTryBoolFailed("Have not identified car surfaces", __LINE__, kSource);
        return;
    }
    MUDDY_CAR& car = gCarDirtState[player];
    const QV_SURFACE& surface = *car.pBodySurface;
    const COLOUR snow = Target(gauSnowColour);
    // Entry i receives the palette index whose colour lies nearest to colour i moved one step
    // towards snow, so looking a texel up again takes it further along.
    for (int i = 0; i < kMuddyPalette; ++i) {
        const COLOUR p = PaletteColour(surface, i);
        const int distance = ColourDistance(snow, p);
        COLOUR stepped = p;
        // Very near colours are not moved, which also keeps a distance of 0 out of the division.
        // Further away the step is about 20 units: red 37 against snow red 237, with green and
        // blue equal, is 200 away and becomes 57.
        if (distance > kSnowStillDistance) {
            stepped = {p.r + kSnowStep * (snow.r - p.r) * 10 / distance,
                       p.g + kSnowStep * (snow.g - p.g) * 10 / distance,
                       p.b + kSnowStep * (snow.b - p.b) * 10 / distance};
        }
        TakeNearest(car.auSnowTable[i], surface, stepped, i);
    }
    car.boSnowReady = 1;
    QvLog("End of ComputeSnowPalette");
}

void ComputeDustPalette(int player, int carType)
{
    QvLog("Starting ComputeDustPalette");
    const bool sixteen = SixteenBit();
    QvLog(sixteen ? "16bittextures dust palette" : "8bittextures dust palette");
    const std::uint8_t* colour = kGreeceDust;
    if (CountryForDust() != kAustralia) {
        // Greece is the colour for every country but Australia, and colour already points to it.
        QvLog("Greece Dust Colour");
    } else if (!sixteen && (carType == 5 || carType == 9)) {
        QvLog("Greece Dust Colour - as MKII in 8bit");
    } else {
        QvLog("Australia Dust Colour");
        colour = kAustraliaDust;
    }
    std::copy(colour, colour + 3, gauDustColour);
    if (sixteen) {
        LogChannelBits();
        QvLog(QvFormatString("Dust Colour RGB : %03d %03d %03d", gauDustColour[0], gauDustColour[1], gauDustColour[2]));
        MuddyUp_ToChannelWidths(gauDustColour);
        QvLog(QvFormatString("DustColour RGB : %02d %02d %02d", gauDustColour[0], gauDustColour[1], gauDustColour[2]));
    }
    if (!IsSlot(player) || !gCarDirtState[player].boBodySurfaceFound || gCarDirtState[player].pBodySurface == nullptr) {
        QvTryBoolFailed("Have not identified car surfaces", __LINE__, kSource);
        return;
    }
    MUDDY_CAR& car = gCarDirtState[player];
    const QV_SURFACE& surface = *car.pBodySurface;
    const COLOUR dust = Target(gauDustColour);
    // Unlike the snow table, an entry here may map to itself, because no index is excluded from
    // the search.
    for (int i = 0; i < kMuddyPalette; ++i) {
        const COLOUR p = PaletteColour(surface, i);
        const int distance = ColourDistance(dust, p);
        COLOUR stepped = dust;
        // Within 10 units the target is the dust colour itself. Beyond that the step of about 30
        // can carry a channel past its limits: blue 20 against dust blue 6, with red and green
        // equal, is 14 away and would reach -10, so it is held at 0.
        if (distance > kDustStillDistance) {
            stepped = {std::clamp(p.r + kDustStep * (dust.r - p.r) * 10 / distance, 0, 255),
                       std::clamp(p.g + kDustStep * (dust.g - p.g) * 10 / distance, 0, 255),
                       std::clamp(p.b + kDustStep * (dust.b - p.b) * 10 / distance, 0, 255)};
        }
        TakeNearest(car.auDustTable[i], surface, stepped, -1);
    }
    car.boDustReady = 1;
    QvLog("End of ComputeDustPalette");
}

void StoreCleanCar(int player)
{
    if (!MuddyUp_Paintable(player) || !CarPaintingPossible()) {
        QvLog("Couldn't store clean texture as not identified yet");
        return;
    }
    QvLog(QvFormatString("StoreCleanCar %d", player));
    // There is a single set of blocks and no record of whose texture it holds, so a copy is kept
    // only when one viewport is shown.
    if (gnNumViewports == 1) {
        QvLog("Storing Clean Texture");
        const int blocks = CleanBlocks();
        bool allocated = true;
        for (int block = 0; block < blocks; ++block) {
            gpCleanCarTexture[block] = QvHeapAlloc(kCleanBlockSize);
            // One missing block is enough to give up the copy. The loop still visits the others,
            // so each pointer in use ends up either valid or null, which is what CleanCar tests.
            allocated = allocated && gpCleanCarTexture[block] != nullptr;
        }
        IDirectDrawSurface* surface = gCarDirtState[player].pBodySurface->lpSurface;
        if (!allocated)
            QvTryBoolFailed(blocks == kCleanBlocks8 ? "Malloc failed to allocate 65536 Bytes"
                                                    : "Malloc failed to allocate 128K Bytes",
                            __LINE__, kSource);
        else if (surface != nullptr)
            CopyCleanBlocks(surface, blocks, true);
    }
    QvLog("Ended Storing Clean Texture");
}

void CleanCar(int player)
{
    QvLog(QvFormatString("Clean Car for Player : %d", player));
    if (!IsSlot(player) || !CarPaintingPossible())
        return;
    QvLog(QvFormatString("gNumberOfPlayers %d  gpCleanCarTexture0 %d  1 %d  2 %d  3 %d", gnNumViewports,
                         gpCleanCarTexture[0] != nullptr, gpCleanCarTexture[1] != nullptr,
                         gpCleanCarTexture[2] != nullptr, gpCleanCarTexture[3] != nullptr));
    MUDDY_CAR& car = gCarDirtState[player];
    if (gnNumViewports == 1 && gpCleanCarTexture[0] != nullptr && gpCleanCarTexture[1] != nullptr) {
        IDirectDrawSurface* surface = car.pBodySurface != nullptr ? car.pBodySurface->lpSurface : nullptr;
        const bool sixteen = SixteenBit();
        // 16-bit textures need all four blocks. A null among the last two prevents the restore,
        // though the waiting dirt is still dropped below.
        if (!sixteen || (gpCleanCarTexture[2] != nullptr && gpCleanCarTexture[3] != nullptr)) {
            QvLog(sixteen ? "Starting restored texture 16 bit" : "Starting restored texture 8 bit");
            if (surface == nullptr)
                QvLog("pBodySurface[nPlayer]->lpSurface was 0 so didn't clean texture");
            else
                CopyCleanBlocks(surface, CleanBlocks(), false);
            QvLog("Ended restored texture");
        }
        // Dirt thrown but not yet painted has to go as well, or the next passes would put it on
        // the restored texture.
        ClearDirt(car);
    }
    // Set on every path past the first check, including those where nothing was copied back.
    car.uDirty = 1;
}


bool MuddyUp_Paintable(int player)
{
    // The slot test comes first because it guards the array accesses after it.
    return IsSlot(player) && gboMuddyCarInitialised[player] && gCarDirtState[player].boBodySurfaceFound &&
           gCarDirtState[player].pBodySurface != nullptr;
}

void MuddyUp_PaintSpread()
{
    // Counts even when painting is impossible, so the place in the eight-call cycle does not
    // depend on it.
    ++guMuddyFrameCounter;
    if (!CarPaintingPossible())
        return;
    // k runs from 0 to 7. Player 0 has mud and snow at 0, scrapes at 2, dust at 4 and the upload
    // at 6; player 1 has the same at 1, 3, 5 and 7. The offsets fill the cycle with two players: a
    // third would need its upload at 8, which k does not reach.
    const int k = static_cast<int>(guMuddyFrameCounter % kSpreadFrames);
    for (int p = 0; p < gnNumViewports && p < kMaxCars; ++p) {
        if (!MuddyUp_Paintable(p))
            continue;
        if (k == p) {
            MuddyUp_PaintMud(&gaCarMechanics[p], &gaCarDynamics[p], p);
            if (gCarDirtState[p].boSnowReady)
                MuddyUp_PaintSnow(&gaCarMechanics[p], &gaCarDynamics[p], p);
        } else if (k == p + 2) {
            MuddyUp_PaintScrapes(&gaCarMechanics[p], &gaCarDynamics[p], p);
        } else if (k == p + 4) {
            MuddyUp_PaintDust(&gaCarMechanics[p], &gaCarDynamics[p], p);
        } else if (k == p + 6) {
            // Coming last, one upload carries the results of all the passes this car had in the
            // cycle.
            MuddyUp_UploadBodyTexture(p);
        }
    }
    // Wheels do not take turns, and they need only their own ready flag, so they are updated even
    // for a car whose body cannot be painted.
    for (int p = 0; p < gnNumViewports && p < kMaxCars; ++p)
        if (gCarDirtState[p].boWheelsReady)
            MuddyUp_UpdateWheels(p);
}

void MuddyUp_ToChannelWidths(std::uint8_t colour[3])
{
    // Works in place, so a colour must be passed just once: 161, 147, 89 becomes 20, 36, 11 with
    // six green bits, or 20, 18, 11 with five. A second call would darken it further.
    colour[0] = static_cast<std::uint8_t>(colour[0] >> 3);
    colour[1] = static_cast<std::uint8_t>(colour[1] >> (gMuddyTexelFormat.bo565 ? 2 : 3));
    colour[2] = static_cast<std::uint8_t>(colour[2] >> 3);
}

int MuddyUp_NearestPaletteIndex(const QV_SURFACE& surface, const std::uint8_t colour[3])
{
    // The colour must be in full 8-bit channels, as the palette entries are, not narrowed to
    // channel widths first.
    return NearestIndex(surface, Target(colour), -1);
}
