/*
 * Switches tyre pictures and tread tiles on player cars by writing texture slots and coordinates
 * straight into the wheel models. InitialiseMuddyWheels has to run first for a car: it loads the
 * pictures, walks the car's actors to remember the tyre groups and sort the tread vertices, then
 * calls CleanWheels. From then on MuddyUp_UpdateWheels turns the wheel weights in gaEffectCar into
 * a look and a tread level per wheel. gCarDirtState and gMuddyWheels hold pointers into the loaded
 * model, so they are good only while that model stays in place. Texture slot 0 means that nothing
 * was loaded.
 */
#include "game/fx/muddywheels.h"

#include "common/gamedata.h"
#include "engine/3d/3dinit.h"
#include "engine/3d/actor.h"
#include "engine/3d/mats.h"
#include "engine/3d/model.h"
#include "engine/sys/debug.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/texmaker.h"
#include "game/flow/carload.h"
#include "game/fx/effects.h"
#include "game/fx/muddyup.h"
#include "game/fx/particles.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kSource = "Game/C_Files/muddyup";

constexpr int kLevelStep = 25;
// In 128ths of the texture and exclusive: a vertex four units off the lowest edge still counts as
// lying on it.
constexpr int kCornerTolerance = 5;
constexpr int kTwoTreadTextures = 12;  // the car type whose third and fourth tread levels differ
constexpr DWORD kWheelImageFlags = QVTF_BMP;
constexpr int kPathSize = 96;

// Indexes the vertex lists and the edge tables in SetTreadCorners, so all of them must keep this
// order.
enum TREAD_CORNER { TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT };
enum TILE_EDGE { LOW_U, HIGH_U, LOW_V, HIGH_V };

// The pictures of a tyre profile, by look, sharp then blurred; null where the profile has none.
struct PROFILE {
    const char* log;
    const char* files[kWheelLooks][2];
};

constexpr PROFILE kLowProfile = {
    "Loading Low Profile Tyre Images",
    {{"WhlLow.bmp", "WhlLowB.bmp"}, {"WhlLMud.bmp", "WhlLMudB.bmp"}, {"WhlLDust.bmp", "WhlLDusB.bmp"}}};
// No clean pictures here: the clean look then comes from the texture the wheel model already
// wears, which ExamineWheelGroup picks up.
constexpr PROFILE kNormalProfile = {
    "Loading Normal Profile Tyre Images",
    {{nullptr, nullptr}, {"WhlNMud.bmp", "WhlNMudB.bmp"}, {"WhlNDust.bmp", "WhlNDusB.bmp"}}};

bool IsSlot(int player)
{
    return player >= 0 && player < kMaxCars;
}

// Null for a type outside 0 to 3, in which case no pictures are loaded.
const PROFILE* ProfileOf(int tyreType)
{
    switch (tyreType) {
    case 0: case 3:
        return &kLowProfile;
    case 1: case 2:
        return &kNormalProfile;
    default:
        return nullptr;
    }
}

// With the lowest flag bit set the stage decides instead of the car, by its low four bits: 0x14
// gives 4, so tyre type 3 and the low profile, while 0x10 gives type 1 and the normal one.
int TyreTypeOf(const CAR_DYNAMICS& dynamics)
{
    if ((gpGame_Data->uFlags & 1) == 0)
        return dynamics.nTyreType;
    switch (gpGame_Data->uRallyStage & 0x0F) {
    case 0: case 3:
        return 1;
    case 4:
        return 3;
    default:
        return 2;
    }
}

// Returns the new texture's slot, or 0 when the path does not fit, the file does not load or no
// texture can be made; SetLook takes 0 as no picture.
std::int16_t LoadWheelImage(const char* folder, const char* file)
{
    char path[kPathSize];
    if (std::snprintf(path, sizeof path, "%s\\%s", folder, file) >= static_cast<int>(sizeof path))
        return 0;
    const void* image = QvMallocLoadFile(path, QV_PATH_CD);
    if (image == nullptr)
        return 0;
    // The size is that of the last file loaded, so no other load may come between. The file's
    // memory is released only after the texture has been made.
    const QV_TEXTURE* texture = QvImageToTexture(image, QvGetLastFileSize(), kWheelImageFlags);
    QvHeapFree(const_cast<void*>(image));
    return texture != nullptr ? texture->nSlot : 0;
}

// A texture name may fill its field without a closing zero, hence the extra byte. Upper case lets
// the names match however the model spells them.
void UpperName(char (&name)[sizeof QV_TEXTURE::Name + 1], const QV_TEXTURE& texture)
{
    std::memcpy(name, texture.Name, sizeof texture.Name);
    name[sizeof texture.Name] = '\0';
    for (char* c = name; *c != '\0'; ++c)
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
}

// The tread group's vertices, sorted by how near each lies to the group's lowest u and v.
void SortTreadVertices(MUDDY_WHEEL& wheel, QV_MATERIAL_GROUP& group)
{
    if (group.uNumVertices == 0 || group.pVertices == nullptr)
        return;
    auto coordinate = [](float value) { return static_cast<int>(value * kTreadTileScale); };
    int uMin = coordinate(group.pVertices[0].tu);
    int vMin = coordinate(group.pVertices[0].tv);
    for (std::uint32_t i = 1; i < group.uNumVertices; ++i) {
        uMin = std::min(uMin, coordinate(group.pVertices[i].tu));
        vMin = std::min(vMin, coordinate(group.pVertices[i].tv));
    }
    // For a group mapped to u 58 to 78 and v 29 to 45 the lowest corner is 58, 29. A vertex at 78,
    // 29 is 20 off in u and 0 in v, so it becomes TOP_RIGHT; one at 58, 45 becomes BOTTOM_LEFT.
    // The lowest values must be known before any vertex can be sorted.
    for (std::uint32_t i = 0; i < group.uNumVertices; ++i) {
        D3DLVERTEX& vertex = group.pVertices[i];
        const bool top = std::abs(coordinate(vertex.tv) - vMin) < kCornerTolerance;
        const bool left = std::abs(coordinate(vertex.tu) - uMin) < kCornerTolerance;
        const int corner = top ? (left ? TOP_LEFT : TOP_RIGHT) : (left ? BOTTOM_LEFT : BOTTOM_RIGHT);
        // Vertices past the twentieth of a corner are left out and keep the model's coordinates.
        if (wheel.anTread[corner] < kTreadVertices)
            wheel.aapTread[corner][wheel.anTread[corner]++] = &vertex;
    }
}

// Records the group whose texture UpdateTread will switch, and the slots per level. The first
// texture name fills all four levels, or just the first two for car type 12; the second name fills
// the last two.
void TakeTread(MUDDY_WHEELS& wheels, MUDDY_WHEEL& wheel, QV_MATERIAL_GROUP& group, bool second, int carType)
{
    const auto slot = static_cast<std::int16_t>(group.nTexture);
    wheel.pTread = &group;
    if (!second) {
        QvLog(QvFormatString("Found 0,1 : %d", slot));
        wheels.anTreadTexture[0] = wheels.anTreadTexture[1] = slot;
        if (carType != kTwoTreadTextures) {
            QvLog(QvFormatString("Not M4R so 2,3 same as 0,1 : %d", slot));
            wheels.anTreadTexture[2] = wheels.anTreadTexture[3] = slot;
        }
    } else {
        QvLog(QvFormatString("Found 2, 3 : %d", slot));
        wheels.anTreadTexture[2] = wheels.anTreadTexture[3] = slot;
    }
    SortTreadVertices(wheel, group);
}

void ExamineWheelGroup(int player, int w, QV_MATERIAL_GROUP& group, const TREAD_LAYOUT& layout, int carType)
{
    const QV_TEXTURE* texture = group.nTexture != -1 ? QvGetTexture(group.nTexture) : nullptr;
    if (texture == nullptr)
        return;
    char name[sizeof QV_TEXTURE::Name + 1];
    UpperName(name, *texture);
    QvLog(QvFormatString("szModelTextureName : %s", name));
    MUDDY_CAR& car = gCarDirtState[player];
    MUDDY_WHEELS& wheels = gMuddyWheels[player];
    std::int16_t(&clean)[2] = wheels.aanLook[LOOK_CLEAN];
    if (std::strcmp(name, "WHLNORM") == 0) {
        car.apWheelGroup[w][0] = &group;
        // Only an empty entry is filled: a clean picture loaded from the folder takes precedence,
        // and otherwise the first wheel found supplies the slot for all four.
        if (clean[0] == 0)
            clean[0] = static_cast<std::int16_t>(group.nTexture);
        QvLog(QvFormatString("WHLNORM   gpWheelTextureID %d gnCleanWheelTextureID %d", group.nTexture, clean[0]));
    } else if (std::strcmp(name, "WHLNORMB") == 0 || std::strcmp(name, "WHLNORB") == 0) {
        car.apWheelGroup[w][1] = &group;
        if (clean[1] == 0)
            clean[1] = static_cast<std::int16_t>(group.nTexture);
        QvLog(QvFormatString("WHLNORMB  gpWheelBlurTextureID %d gnCleanBlurWheelTextureID %d", group.nTexture,
                             clean[1]));
    } else if (std::strcmp(name, layout.name1) == 0 || std::strcmp(name, layout.name2) == 0) {
        TakeTread(wheels, wheels.aWheel[w], group, std::strcmp(name, layout.name1) != 0, carType);
    }
}

// Walks the top level of the car's actors, not their children, and only the first detail level of
// each model. The low 12 bits of an id number the wheel from 1 to 4, so 0x1003 is the third wheel,
// index 2; other ids are passed over.
void FindWheelGroups(int player, const TREAD_LAYOUT& layout, int carType)
{
    for (QV_ACTOR* actor = gaCarSlots[player].pModel; actor != nullptr; actor = actor->pNext) {
        const std::uint32_t w = actor->uId & 0xFFF;
        if (w < 1 || w > kCarWheels)
            continue;
        QvLog(QvFormatString("ulAttribute %d", static_cast<int>(actor->uId)));
        MUDDY_WHEEL& wheel = gMuddyWheels[player].aWheel[w - 1];
        for (int& count : wheel.anTread)
            count = 0;
        if (actor->nType != QV_ACTOR_MODEL || actor->pModel == nullptr)
            continue;
        auto* model = static_cast<QV_MODEL*>(actor->pModel);
        for (QV_MATERIAL_GROUP* group = model->Detail[0].pFirstGroup; group != nullptr; group = group->pNext)
            ExamineWheelGroup(player, static_cast<int>(w - 1), *group, layout, carType);
    }
}

// The car type with two tread textures may find its second anywhere in the texture table.
void FindSecondTreadTexture(MUDDY_WHEELS& wheels, const TREAD_LAYOUT& layout)
{
    // No early exit: with several matches the highest slot wins, and it replaces what TakeTread
    // stored.
    for (int slot = 0; slot < QV_MAX_TEXTURES; ++slot) {
        const QV_TEXTURE* texture = QvGetTexture(slot);
        if (texture == nullptr)
            continue;
        char name[sizeof QV_TEXTURE::Name + 1];
        UpperName(name, *texture);
        if (std::strcmp(name, layout.name2) == 0) {
            QvLog(QvFormatString("Found 2, 3 : %d", slot));
            wheels.anTreadTexture[2] = wheels.anTreadTexture[3] = static_cast<std::int16_t>(slot);
        }
    }
}

// A look whose picture was not loaded leaves the tyre's texture as it is.
void SetLook(MUDDY_CAR& car, int w, const std::int16_t (&slots)[2])
{
    for (int blur = 0; blur < 2; ++blur)
        if (car.apWheelGroup[w][blur] != nullptr && slots[blur] != 0)
            car.apWheelGroup[w][blur]->nTexture = slots[blur];
}

// The corners of the level's tile onto vertex i of each list, each list's index wrapping at its
// own count; an empty list is left alone.
void SetTreadCorners(MUDDY_WHEEL& wheel, const float (&tile)[4], std::uint32_t i)
{
    constexpr TILE_EDGE kU[kTreadCorners] = {LOW_U, HIGH_U, LOW_U, HIGH_U};
    constexpr TILE_EDGE kV[kTreadCorners] = {LOW_V, LOW_V, HIGH_V, HIGH_V};
    for (int corner = 0; corner < kTreadCorners; ++corner) {
        const auto count = static_cast<std::uint32_t>(wheel.anTread[corner]);
        if (count == 0)
            continue;
        D3DLVERTEX* vertex = wheel.aapTread[corner][i % count];
        vertex->tu = tile[kU[corner]];
        vertex->tv = tile[kV[corner]];
    }
}

// The first update (and every update of the car type with two tread textures, now and then)
// moves the whole tread to the level's tile; later ones move one vertex of each list a call, so
// a change of level reaches the tread over as many calls as the lists are long.
void UpdateTread(int player, MUDDY_WHEEL& wheel, int level, int carType)
{
    MUDDY_CAR& car = gCarDirtState[player];
    MUDDY_WHEELS& wheels = gMuddyWheels[player];
    // Each wheel counts its own passes: one count shared by the four wheels would step by four a
    // pass and never reach most vertices of a list of four or eight.
    const std::uint32_t c = ++wheel.uCounter;
    const auto topLeft = static_cast<std::uint32_t>(wheel.anTread[TOP_LEFT]);
    // Keeps the remainder below from dividing by zero; such a wheel keeps its tread texture too.
    if (topLeft == 0)
        return;
    const float(&tile)[4] = wheels.aafTile[level - 1];
    if (carType == kTwoTreadTextures || car.uFirstWheelUpdate) {
        // After the first update, car type 12 moves its whole tread on every topLeft-th pass: with
        // eight vertices, on passes 8, 16 and so on. Returning here also holds back the texture
        // below, so tile and texture change together. This car's levels 1 and 3 share one tile and
        // differ only in texture.
        if (c % topLeft != 0 && !car.uFirstWheelUpdate)
            return;
        car.uFirstWheelUpdate = 0;
        for (std::uint32_t i = 0; i < topLeft; ++i)
            SetTreadCorners(wheel, tile, i);
    } else {
        SetTreadCorners(wheel, tile, c);
    }
    // A level whose tread texture was not found leaves the tread's texture as it is.
    if (wheel.pTread != nullptr && wheels.anTreadTexture[level - 1] != 0)
        wheel.pTread->nTexture = wheels.anTreadTexture[level - 1];
}

}  // namespace

MUDDY_WHEELS gMuddyWheels[kMaxCars] = {};

// Can be called again for a slot, as its record is cleared first. A car type outside the table
// ends the call with that empty record: no vertices, no slots.
void InitialiseMuddyWheels(int player)
{
    QvLog("InitialiseMuddyWheels : nPlayer");
    if (!IsSlot(player))
        return;
    const CAR_DYNAMICS& dynamics = gaCarDynamics[player];
    QvLog(QvFormatString("Tyre Type Selected : %d", dynamics.nTyreType));
    MUDDY_WHEELS& wheels = gMuddyWheels[player];
    wheels = MUDDY_WHEELS{};
    const int carType = dynamics.nCarType;
    if (carType < 0 || carType >= kCarTypeCount)
        return;
    const TREAD_LAYOUT& layout = kTreadLayouts[carType];
    // The tile table is in 128ths: 58 becomes 0.453125, and 128 becomes 1.0, the far edge of the
    // texture.
    for (int level = 0; level < kTreadLevels; ++level) {
        const TREAD_TILE& tile = layout.tiles[level];
        wheels.aafTile[level][LOW_U] = tile.lowU / static_cast<float>(kTreadTileScale);
        wheels.aafTile[level][HIGH_U] = tile.highU / static_cast<float>(kTreadTileScale);
        wheels.aafTile[level][LOW_V] = tile.lowV / static_cast<float>(kTreadTileScale);
        wheels.aafTile[level][HIGH_V] = tile.highV / static_cast<float>(kTreadTileScale);
    }
    QvLog(QvFormatString("szTextureName1 %s", layout.name1));
    QvLog(QvFormatString("szTextureName2 %s", layout.name2));
    char folder[kPathSize];
    std::snprintf(folder, sizeof folder, "images\\Wheels\\%s", layout.code);
    QvLog(QvFormatString("szWheelDirectory %s", folder));
    // Comes before the model walk, because ExamineWheelGroup fills the clean slots only where this
    // step left 0.
    if (const PROFILE* profile = ProfileOf(TyreTypeOf(dynamics)); profile != nullptr) {
        QvLog(profile->log);
        for (int look = 0; look < kWheelLooks; ++look)
            for (int blur = 0; blur < 2; ++blur)
                if (profile->files[look][blur] != nullptr)
                    wheels.aanLook[look][blur] = LoadWheelImage(folder, profile->files[look][blur]);
    }
    FindWheelGroups(player, layout, carType);
    // The walk sees only textures that wheel groups wear at this moment; this finds the second one
    // even if no group wears it yet.
    if (carType == kTwoTreadTextures)
        FindSecondTreadTexture(wheels, layout);
    const MUDDY_WHEEL& first = wheels.aWheel[0];
    QvLog(QvFormatString("nTopLeftVertexs, nTopRightVertexs, nBottomLeftVertexs, nBottomRightVertexs %d, %d, %d, %d",
                         first.anTread[TOP_LEFT], first.anTread[TOP_RIGHT], first.anTread[BOTTOM_LEFT],
                         first.anTread[BOTTOM_RIGHT]));
    MUDDY_CAR& car = gCarDirtState[player];
    // The first wheel alone decides the ready flag; the others are checked one by one wherever a
    // look is set.
    if (car.apWheelGroup[0][0] == nullptr || car.apWheelGroup[0][1] == nullptr)
        QvTryBoolFailed("Failed to locate wheel segments no wheel texture switches", __LINE__, kSource);
    else
        car.boWheelsReady = 1;
    for (int w = 0; w < kCarWheels; ++w)
        QvLog(QvFormatString("Texture Pointer %d : %d Blur %d", w, car.apWheelGroup[w][0] != nullptr,
                             car.apWheelGroup[w][1] != nullptr));
    const auto& look = wheels.aanLook;
    QvLog(QvFormatString("Clean Texture ID %d Blur ID %d", look[LOOK_CLEAN][0], look[LOOK_CLEAN][1]));
    QvLog(QvFormatString("Muddy Texture ID %d Blur ID %d", look[LOOK_MUDDY][0], look[LOOK_MUDDY][1]));
    QvLog(QvFormatString("Dusty Texture ID %d Blur ID %d", look[LOOK_DUSTY][0], look[LOOK_DUSTY][1]));
    QvLog(QvFormatString("nWheelTreadTextureID[nPlayer] 0, 1, 2, 3 : %d, %d, %d, %d", wheels.anTreadTexture[0],
                         wheels.anTreadTexture[1], wheels.anTreadTexture[2], wheels.anTreadTexture[3]));
    CleanWheels(player);
    QvLog("End of InitialiseMuddyWheels.\n");
}

// A wheel without both its sharp and its blurred group is passed over, and its flags stay as they
// were.
void CleanWheels(int player)
{
    QvLog(QvFormatString("Clean Wheels for Player : %d", player));
    if (!IsSlot(player))
        return;
    MUDDY_CAR& car = gCarDirtState[player];
    MUDDY_WHEELS& wheels = gMuddyWheels[player];
    for (int w = 0; w < kCarWheels; ++w) {
        if (car.apWheelGroup[w][0] == nullptr || car.apWheelGroup[w][1] == nullptr)
            continue;
        SetLook(car, w, wheels.aanLook[LOOK_CLEAN]);
        MUDDY_WHEEL& wheel = wheels.aWheel[w];
        wheel.uClean = 1;
        wheel.uMuddy = 0;
        wheel.uDusty = 0;
    }
    QvLog(QvFormatString("Completed Clean Wheels for Player : %d", player));
}

// The first loop reads the weights and washes, the second paints. A clean wheel may turn dusty or
// muddy and a dusty one muddy, but a muddy wheel must be washed before it can look dusty.
void MuddyUp_UpdateWheels(int player)
{
    if (!IsSlot(player))
        return;
    MUDDY_CAR& car = gCarDirtState[player];
    MUDDY_WHEELS& wheels = gMuddyWheels[player];
    const int carType = gaCarDynamics[player].nCarType;
    int mudLevel[kCarWheels];
    int dustLevel[kCarWheels];
    for (int w = 0; w < kCarWheels; ++w) {
        const std::int32_t* weight = gaEffectCar[player].aaWeight[w];
        // Mud counts from 1, which leaves 0 to say that dust has taken over. Mud of 30 gives 2;
        // three dust weights of 20 add up to 60, level 2, and override any mud.
        mudLevel[w] = weight[WEIGHT_MUD] / kLevelStep + 1;
        dustLevel[w] = (weight[WEIGHT_DUST] + weight[WEIGHT_GREY_GRAVEL_DUST] + weight[WEIGHT_RED_GRAVEL_DUST]) /
                       kLevelStep;
        if (dustLevel[w] > 1)
            mudLevel[w] = 0;
        MUDDY_WHEEL& wheel = wheels.aWheel[w];
        // Washing comes before the painting loop, so a wet wheel with little dust and a mud weight
        // of 25 or more turns muddy again in the same call.
        if (weight[WEIGHT_WET] > 0 && !wheel.uClean) {
            wheel.uClean = 1;
            wheel.uDusty = 0;
            wheel.uMuddy = 0;
            SetLook(car, w, wheels.aanLook[LOOK_CLEAN]);
        }
    }
    for (int w = 0; w < kCarWheels; ++w) {
        // Dust gives tread level 1, mud below 25 level 2, below 50 level 3, and anything more
        // level 4.
        const int level = mudLevel[w] == 1 ? 2 : mudLevel[w] == 2 ? 3 : mudLevel[w] > 2 ? 4 : 1;
        UpdateTread(player, wheels.aWheel[w], level, carType);
        MUDDY_WHEEL& wheel = wheels.aWheel[w];
        if (dustLevel[w] >= 2 && wheel.uClean) {
            SetLook(car, w, wheels.aanLook[LOOK_DUSTY]);
            wheel.uClean = 0;
            wheel.uDusty = 1;
        } else if (mudLevel[w] > 1 && !wheel.uMuddy) {
            SetLook(car, w, wheels.aanLook[LOOK_MUDDY]);
            wheel.uMuddy = 1;
            wheel.uClean = 0;
        }
    }
}
