/*
 * Keeps a fixed table of light records, each normally carried by an actor, and recolours models on
 * the CPU in three ways: night pools around car lights, a gradual tint, and shading by normals.
 * For the pools, QvCreateSlotLight registers an actor per car slot, and QvLightScene reads that
 * actor's world position and writes grey levels into vertices or actor colours. Slot 0 has to be
 * lit first, because only that call resets the visible blocks to the dark level. The pools share
 * one radius and one offset, so creating a slot light changes the radius for the existing ones
 * too.
 */
#include "engine/3d/light.h"

#include "engine/3d/3dinit.h"
#include "engine/3d/model.h"
#include "engine/3d/tblk.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/heap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

QV_LIGHT* gpLights[QV_MAX_LIGHTS];
std::uint32_t guNumLights = 0;

namespace {

constexpr const char* kSource = "Lowlevel/Pc/qv_light";
// The grey level of unlit ground at night. It is also the threshold: a light writes a colour only
// where its level is above this.
constexpr std::int32_t kDark = 40;
// A model whose centre is -1.0 on all three axes is treated as having its vertices in world
// coordinates, so they can be compared with a light's world position directly.
constexpr std::int32_t kWorldSpaceCentre = -QV_FIXED_ONE;

int gboLightDestructorRegistered = 0;
std::array<QV_ACTOR*, QV_MAX_CAR_LIGHTS> gpCarLights{};
std::int32_t gnCarLightRadius = 500 * QV_FIXED_ONE;
QV_VECTOR gCarLightOffset{};
int (*gLitCars)() = nullptr;
bool gboCarLightOffsetSet = false;

std::array<std::array<std::uint8_t, 4>, 6> gAmbient = {{
    {0, 0, 0, 255},       // track
    {150, 0, 0, 0},       // scenery
    {0, 0, 0, 255},       // .sht objects
    {200, 200, 200, 255}, // horizon
    {40, 40, 40, 150},    // car
    {40, 40, 40, 150},    // second car colour
}};
// The stepped colour of the last vertex tinted, with red in the low byte and blue in the third:
// the reverse of the order the tint argument uses.
std::uint32_t guLastTint = 0;
// The direction the level shading measures normals against; nothing sets it.
constexpr QV_VECTOR kShadeDirection{0, 0, 0};
constexpr std::int32_t kShadeSpan = 1700;
constexpr std::int32_t kShadeLowest = 125;

float ToFloat(std::int32_t v)
{
    return static_cast<float>(v / 65536.0);
}

std::uint32_t Square(std::int32_t a)
{
    return static_cast<std::uint32_t>((static_cast<std::int64_t>(a) * a) >> 16);
}

// Gives the record only for an actor of the light type, so the setters built on it silently ignore
// null and other actors.
QV_LIGHT* LightOf(QV_ACTOR* actor)
{
    return actor && actor->nType == QV_ACTOR_LIGHT ? static_cast<QV_LIGHT*>(actor->pModel) : nullptr;
}

// Points the light from its position toward the origin. A light at the origin has no such
// direction and gets the zero vector, which also avoids dividing by a zero length.
void SetDirection(QV_LIGHT* light, const QV_VECTOR& position)
{
    const QV_VECTOR away{-position.x, -position.y, -position.z};
    const auto length = static_cast<std::int32_t>(QvFixedSqrt(Square(away.x) + Square(away.y) + Square(away.z)));
    if (length == 0) {
        light->Light.dvDirection = {0, 0, 0};
        return;
    }
    // 2^32 divided by a 16.16 length is the 16.16 reciprocal, so one division serves three
    // components. For position (3.0, 0, 4.0) and length 5.0 it is 13107, and the direction comes
    // out near (-0.6, 0, -0.8).
    const std::int64_t reciprocal = (std::int64_t{1} << 32) / length;
    const auto unit = [&](std::int32_t c) { return ToFloat(static_cast<std::int32_t>((c * reciprocal) >> 16)); };
    light->Light.dvDirection = {unit(away.x), unit(away.y), unit(away.z)};
}

bool IsWorldSpace(const QV_MODEL* model)
{
    return model->Centre.x == kWorldSpaceCentre && model->Centre.y == kWorldSpaceCentre &&
           model->Centre.z == kWorldSpaceCentre;
}

// Only detail level 0 is walked, so darkening, pools and tint leave the colours of the other
// levels alone.
template <typename Change>
void ForEachLevel0Vertex(QV_MODEL* model, Change change)
{
    for (QV_MATERIAL_GROUP* group = model->Detail[0].pFirstGroup; group; group = group->pNext) {
        for (std::uint32_t i = 0; i < group->uNumVertices; ++i)
            change(group->pVertices[i]);
    }
}

void QvDarkenModelVertices(QV_MODEL* model)
{
    const D3DCOLOR grey = RGBA_MAKE(kDark, kDark, kDark, 0);
    // The grey carries alpha 0, so the OR leaves each vertex its own alpha.
    ForEachLevel0Vertex(model, [&](D3DLVERTEX& v) { v.color = (v.color & 0xFF000000) | grey; });
}

void QvLightModelVertices(QV_MODEL* model, const QV_VECTOR& light)
{
    ForEachLevel0Vertex(model, [&](D3DLVERTEX& v) {
        const QV_VECTOR at{static_cast<std::int32_t>(v.x * 65536.0f), static_cast<std::int32_t>(v.y * 65536.0f),
                           static_cast<std::int32_t>(v.z * 65536.0f)};
        const std::int32_t i = QvPointLightIntensity(&light, &at);
        // Levels are neither added nor compared with what is there: where pools overlap, the last
        // slot lit decides. Vertices at the dark level are skipped so that this light does not
        // wipe out an earlier one.
        if (i > kDark)
            v.color = RGBA_MAKE(i, i, i, 255);
    });
}

// The block's actors in the order the pools visit them: down to a first child where there is
// one, else on to the next actor of the block.
template <typename Visit>
void ForEachBlockActor(QV_TRACK_BLOCK& block, Visit visit)
{
    for (QV_ACTOR* actor = block.pFirstActor; actor;) {
        visit(actor);
        // The links are read after the visit, so a visitor must not free or unlink the actor it is
        // given.
        actor = actor->pChild ? actor->pChild : actor->pNextInBlock;
    }
}

template <typename Pass>
void ForEachVisibleBlock(Pass pass)
{
    for (std::uint32_t i = 0; i < guNumVisibleTrackBlocks && i < MAXTRACKBLOCKS; ++i) {
        const int index = gnVisibleTrackBlocks[i];
        // Negative or out-of-range entries of the visible list are skipped rather than used as an
        // index.
        if (index >= 0 && static_cast<std::uint32_t>(index) < guNumTrackBlocks)
            pass(gTrackBlocks[index]);
    }
}

// Moves one channel by 5. A step up that would pass the target is undone, while a step down may
// pass it, so values settle at the target or up to 4 below: toward 40, 38 stays 38, and 42 becomes
// 37 and then stays.
std::uint8_t StepToward(std::uint8_t value, std::uint8_t target)
{
    int v = value;
    if (v < target) {
        v += 5;
        if (v > target)
            v -= 5;
    } else if (v > target) {
        v -= 5;
    }
    return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

void TintVertices(QV_MODEL* model, std::uint32_t tint)
{
    const auto r = static_cast<std::uint8_t>(tint >> 16);
    const auto g = static_cast<std::uint8_t>(tint >> 8);
    const auto b = static_cast<std::uint8_t>(tint);
    ForEachLevel0Vertex(model, [&](D3DLVERTEX& v) {
        const std::uint8_t nr = StepToward(static_cast<std::uint8_t>(RGBA_GETRED(v.color)), r);
        const std::uint8_t ng = StepToward(static_cast<std::uint8_t>(RGBA_GETGREEN(v.color)), g);
        const std::uint8_t nb = StepToward(static_cast<std::uint8_t>(RGBA_GETBLUE(v.color)), b);
        v.color = RGBA_MAKE(nr, ng, nb, RGBA_GETALPHA(v.color));
        guLastTint = nr | (static_cast<std::uint32_t>(ng) << 8) | (static_cast<std::uint32_t>(nb) << 16);
    });
}

std::uint8_t ShadeOfNormal(const D3DVECTOR& normal)
{
    const double dot = normal.x * (kShadeDirection.x / 65536.0) + normal.y * (kShadeDirection.y / 65536.0) +
                       normal.z * (kShadeDirection.z / 65536.0);
    const std::int32_t angle = QvFixedArcSin(static_cast<std::int32_t>(std::lround(dot * 65536.0)));
    // The arcsine is in 4096ths of a turn, so 1024 minus it is the angle between normal and
    // direction: 0 gives 255 and 512 gives 178. From 1700 on the result would be 0, but the clamp
    // below holds it at 125.
    const std::int32_t a = std::min(1024 - angle, kShadeSpan);
    const auto c = static_cast<std::int32_t>((1.0f - static_cast<float>(a) / kShadeSpan) * 255.0f);
    return static_cast<std::uint8_t>(std::clamp(c, kShadeLowest, 255));
}

} // namespace

QV_ACTOR* QvCreateLight(std::int32_t type, std::int32_t red, std::int32_t green, std::int32_t blue,
                        const QV_VECTOR* position, const QV_ANGLES* angles, QV_ACTOR* parent)
{
    if (!parent)
        QvTryBoolFailed("QvCreateLight(): Parent is NULL!", __LINE__, kSource);
    // Registered with the first light only; LightDestructor clears the flag, so a light made after
    // a shutdown registers it again.
    if (!gboLightDestructorRegistered) {
        QvAddDestructor(LightDestructor, "Light destructor");
        gboLightDestructorRegistered = 1;
    }
    int slot = 0;
    // Takes the first free entry, so entries freed by QvDeleteLight are reused and the table may
    // have gaps.
    while (slot < QV_MAX_LIGHTS && gpLights[slot])
        ++slot;
    if (slot == QV_MAX_LIGHTS) {
        QvTryBoolFailed("ERROR (QvCreateLight): No more array space", __LINE__, kSource);
        return nullptr;
    }
    auto* light = static_cast<QV_LIGHT*>(QvHeapAlloc(sizeof(QV_LIGHT)));
    if (!light)
        return nullptr;
    std::memset(light, 0, sizeof(QV_LIGHT));
    light->Colour[0] = red;
    light->Colour[1] = green;
    light->Colour[2] = blue;
    light->boOn = 1;
    D3DLIGHT2& d = light->Light;
    d.dwSize = sizeof(D3DLIGHT2);
    d.dcvColor = {ToFloat(red), ToFloat(green), ToFloat(blue), ToFloat(1)};
    d.dvPosition = {ToFloat(position->x), ToFloat(position->y), ToFloat(position->z)};
    d.dvAttenuation0 = 0.0f;
    d.dvAttenuation1 = 1.0f;
    d.dvAttenuation2 = 0.0f;
    d.dvRange = 500.0f;
    d.dwFlags = 3;
    constexpr DWORD kTypes[4] = {1, 2, 3, 4};
    // The engine's types count from 0 and Direct3D's from 1. A type outside 0..3 becomes a point
    // light.
    d.dltType = type >= 0 && type < 4 ? kTypes[type] : kTypes[0];
    if (type == QV_LIGHT_SPOT)
        d.dvFalloff = 1.0f;
    SetDirection(light, *position);
    // The record enters the table before its actor exists, so it stays listed and counted even if
    // QvCreateActor fails and null is returned.
    gpLights[slot] = light;
    QV_ACTOR* actor = QvCreateActor(parent);
    if (actor) {
        QvSetActorModel(actor, QV_ACTOR_LIGHT, light);
        QvSetActor(actor, position, angles);
    }
    ++guNumLights;
    return actor;
}

int LightDestructor()
{
    gboLightDestructorRegistered = 0;
    // QvDeleteLight nulls the matching entry in place and moves no others, so the loop can go on
    // over the same table.
    for (QV_LIGHT*& light : gpLights) {
        if (light)
            QvDeleteLight(light);
    }
    return 1;
}

// Takes the record out of the table and the count. A pointer that is not in the table changes
// nothing, so a second call for the same light does not lower the count again.
void QvDeleteLight(QV_LIGHT* light)
{
    if (!light) {
        QvTryBoolFailed("QvDeleteLight() : pLight is NULL", __LINE__, kSource);
        return;
    }
    for (QV_LIGHT*& entry : gpLights) {
        if (entry == light) {
            entry = nullptr;
            if (guNumLights > 0)
                --guNumLights;
            return;
        }
    }
}

void QvSetLightOn(QV_ACTOR* actor, std::int32_t on)
{
    if (QV_LIGHT* light = LightOf(actor)) {
        // Switching off zeroes only the Direct3D colour; the 16.16 copy in Colour survives and is
        // what switching on restores.
        const auto part = [&](int i) { return on ? ToFloat(light->Colour[i]) : 0.0f; };
        light->Light.dcvColor.r = part(0);
        light->Light.dcvColor.g = part(1);
        light->Light.dcvColor.b = part(2);
    }
}

void QvSetLightColour(QV_ACTOR* actor, std::int32_t red, std::int32_t green, std::int32_t blue)
{
    // Both copies are written, so QvSetLightOn later restores this colour. It also makes a light
    // that was switched off shine again.
    if (QV_LIGHT* light = LightOf(actor)) {
        light->Colour[0] = red;
        light->Colour[1] = green;
        light->Colour[2] = blue;
        light->Light.dcvColor.r = ToFloat(red);
        light->Light.dcvColor.g = ToFloat(green);
        light->Light.dcvColor.b = ToFloat(blue);
    }
}

void QvSetLightPosition(QV_ACTOR* actor, std::int32_t x, std::int32_t y, std::int32_t z)
{
    // Changes the Direct3D record only. The actor is not moved, so the night pools, which use its
    // world matrix, stay where they are, and the direction is not worked out again.
    if (QV_LIGHT* light = LightOf(actor))
        light->Light.dvPosition = {ToFloat(x), ToFloat(y), ToFloat(z)};
}

void QvSetLightDirectionAngles(QV_ACTOR* actor, std::int16_t x, std::int16_t y, std::int16_t z)
{
    QV_LIGHT* light = LightOf(actor);
    if (!light)
        return;
    const auto component = [](std::int16_t angle) {
        // Each component is the angle in radians, not part of a unit vector: 1024 gives about
        // 1.5708. An angle of 0 counts as a whole turn, about 6.2832.
        const double turns = (angle == 0 ? 4096 : angle) * (2.0 * 3.14159265358979323846 / 4096.0);
        return ToFloat(static_cast<std::int32_t>(turns * 65536.0));
    };
    light->Light.dvDirection = {component(x), component(y), component(z)};
}

void QvSetAmbientLightStates(const std::uint8_t* track, const std::uint8_t* scenery, const std::uint8_t* sht,
                             const std::uint8_t* horizon, const std::uint8_t* unused1, const std::uint8_t* unused2)
{
    // A missing colour leaves every ambient colour as it was.
    if (!track || !scenery || !sht || !horizon || !unused1 || !unused2) {
        QvTryBoolFailed("ERROR(QvSetAmbientLightStates): Pointer to a colour is NULL", __LINE__, kSource);
        return;
    }
    // The order matches rows 0..3 of gAmbient. The last two arguments must be present but are not
    // copied; the car rows come from QvSetCarAmbientLight.
    const std::uint8_t* colours[4] = {track, scenery, sht, horizon};
    for (int k = 0; k < 4; ++k)
        std::memcpy(gAmbient[k].data(), colours[k], 4);
}

void QvSetCarAmbientLight(const std::uint8_t* car, const std::uint8_t* second)
{
    if (!car || !second) {
        QvTryBoolFailed("ERROR(QvSetCarAmbientLight): Pointer to a colour is NULL", __LINE__, kSource);
        return;
    }
    std::memcpy(gAmbient[4].data(), car, 4);
    std::memcpy(gAmbient[5].data(), second, 4);
}

const std::uint8_t* QvGetAmbientColour(int kind)
{
    // Points into the live table, so later ambient changes show through it. A kind outside 0..4
    // gets the track colour.
    return kind >= 0 && kind < 5 ? gAmbient[kind].data() : gAmbient[0].data();
}

QV_ACTOR* QvCreateSlotLight(QV_ACTOR* parent, std::int32_t radius, int slot)
{
    // The first radius fixes the offset for later lights: 500.0 places the light at 499.0 along
    // the parent's x axis, which leaves the parent's origin just inside the rim of the pool.
    if (!gboCarLightOffsetSet) {
        gCarLightOffset = {radius - QV_FIXED_ONE, QV_FIXED_ONE, 0};
        gboCarLightOffsetSet = true;
    }
    gnCarLightRadius = radius;
    const QV_VECTOR origin{0, 0, 0};
    const QV_ANGLES angles{0, 0, 0, 0};
    QV_ACTOR* actor = QvCreateLight(QV_LIGHT_POINT, 0, 0, QV_FIXED_ONE, &origin, &angles, parent);
    if (!actor)
        return nullptr;
    // A slot outside the table is reported, but the actor is still returned; QvLightScene cannot
    // reach such a light.
    if (slot >= 0 && slot < QV_MAX_CAR_LIGHTS)
        gpCarLights[slot] = actor;
    else
        QvTryBoolFailed("QvCreateSlotLight(): Slot outside the car light table", __LINE__, kSource);
    QvSetActorPosition(actor, &gCarLightOffset);
    return actor;
}

QV_ACTOR* QvGetSlotLight(int slot)
{
    return slot >= 0 && slot < QV_MAX_CAR_LIGHTS ? gpCarLights[slot] : nullptr;
}

std::int32_t QvGetSlotLightOffset()
{
    return gCarLightOffset.x;
}

void QvSetSlotLightOffset(std::int32_t offset)
{
    // Affects slot lights created from now on, not existing ones. Call it after the first slot
    // light, whose creation overwrites the offset.
    gCarLightOffset.x = offset;
}

void QvSetLitCarsHook(int (*litCars)())
{
    gLitCars = litCars;
}

int QvLitCarCount()
{
    return gLitCars ? gLitCars() : 0;
}

std::int32_t QvPointLightIntensity(const QV_VECTOR* light, const QV_VECTOR* point)
{
    const std::int32_t r = gnCarLightRadius;
    const std::int32_t dx = point->x - light->x;
    const std::int32_t dz = point->z - light->z;
    // A cheap square test that spares the root for most distant points; the corners of the square
    // are caught by the comparison with d below.
    if (!(dx < r && dx > -r && dz < r && dz > -r))
        return kDark;
    const auto d = static_cast<std::int32_t>(QvFixedSqrt(Square(dx) + Square(dz)));
    if (d >= r)
        return kDark;
    // Falls in a straight line from 256 at the centre to 0 at the radius. With radius 64.0 and
    // distance 16.0, 16.0 / 64.0 is 0.25, times 16.0 is 4.0, and the remaining 12.0 shifted by 12
    // gives 192. Height plays no part.
    const std::int32_t i = (16 * QV_FIXED_ONE - QvFixedMul(d, QvFixedDiv(16 * QV_FIXED_ONE, r))) >> 12;
    return i < kDark ? kDark : (i > 255 ? 255 : i);
}

// Darkens on slot 0, then brightens around the slot's light. With no light in slot 0 the call
// returns early and nothing is darkened, so the other slots would then light over the old colours.
void QvLightScene(int slot)
{
    if (slot < 0 || slot >= QV_MAX_CAR_LIGHTS || !gpCarLights[slot])
        return;
    const QV_MATRIX& world = gpCarLights[slot]->WorldMatrix;
    // Row 3 is the actor's origin in the world, so the world matrices must be up to date before
    // this call.
    const QV_VECTOR light{world.m[3][0], world.m[3][1], world.m[3][2]};
    // All visible blocks are darkened before any is lit; in a single pass, a model reached from
    // two blocks would lose its light when the second one darkened it.
    if (slot == 0) {
        ForEachVisibleBlock([](QV_TRACK_BLOCK& block) {
            ForEachBlockActor(block, [](QV_ACTOR* actor) {
                if (actor->nType != QV_ACTOR_MODEL)
                    return;
                auto* model = static_cast<QV_MODEL*>(actor->pModel);
                if (model && IsWorldSpace(model)) {
                    QvDarkenModelVertices(model);
                } else {
                    actor->Colour[0] = actor->Colour[1] = actor->Colour[2] = kDark;
                }
            });
            if (block.pModel)
                QvDarkenModelVertices(block.pModel);
        });
    }
    ForEachVisibleBlock([&](QV_TRACK_BLOCK& block) {
        ForEachBlockActor(block, [&](QV_ACTOR* actor) {
            if (actor->nType != QV_ACTOR_MODEL)
                return;
            auto* model = static_cast<QV_MODEL*>(actor->pModel);
            if (model && IsWorldSpace(model)) {
                QvLightModelVertices(model, light);
                return;
            }
            // A model in its own coordinates is lit as a whole, by the level at its actor's
            // origin, through the actor's colour. Its vertices are left alone, so other actors may
            // share the model.
            const QV_VECTOR at{actor->WorldMatrix.m[3][0], actor->WorldMatrix.m[3][1], actor->WorldMatrix.m[3][2]};
            const std::int32_t i = QvPointLightIntensity(&light, &at);
            if (i > kDark)
                actor->Colour[0] = actor->Colour[1] = actor->Colour[2] = static_cast<std::uint8_t>(i);
        });
        // The block's own model is taken to be in world coordinates without the centre test.
        if (block.pModel)
            QvLightModelVertices(block.pModel, light);
    });
}

// One call moves each channel by at most one step per visit, so the fade comes from repeated
// calls: 100 to 200 takes 20. Siblings are walked in the loop and children by recursion.
void QvTintModels(QV_ACTOR* first, std::uint32_t tint)
{
    if (!d3d->boHardware)
        return;
    for (QV_ACTOR* actor = first; actor; actor = actor->pNext) {
        auto* model = actor->nType == QV_ACTOR_MODEL ? static_cast<QV_MODEL*>(actor->pModel) : nullptr;
        const std::uint32_t id = actor->uId & 0xFFF;
        if (model && actor != gpHorizonActor && id != 0 && id != 6)
            TintVertices(model, tint);
        // Outside the test above, so the children of a skipped actor are still tinted.
        if (actor->pChild)
            QvTintModels(actor->pChild, tint);
    }
}

std::int32_t QvGetModelTint()
{
    return static_cast<std::int32_t>(guLastTint);
}

void QvShadeModelLevel(QV_MODEL* model, int level)
{
    if (!model || level < 0 || level >= QV_MAX_DETAIL_LEVELS) {
        QvTryBoolFailed("QvShadeModelLevel(): No such model level", __LINE__, kSource);
        return;
    }
    for (QV_MATERIAL_GROUP* group = model->Detail[level].pFirstGroup; group; group = group->pNext) {
        // A group without normals keeps its colours. Where normals exist, there must be one for
        // each vertex, as both arrays share the index.
        if (!group->pNormals)
            continue;
        for (std::uint32_t i = 0; i < group->uNumVertices; ++i) {
            const std::uint8_t c = ShadeOfNormal(group->pNormals[i]);
            D3DLVERTEX& v = group->pVertices[i];
            v.color = RGBA_MAKE(c, c, c, RGBA_GETALPHA(v.color));
        }
    }
}
