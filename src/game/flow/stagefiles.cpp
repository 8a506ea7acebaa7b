/*
 * Loads a stage's files one kind at a time and hands their contents to the model builder, height
 * data, sun, wall-line and projection code. Models go through one shared helper, and the record
 * files are checked for whole records before use. The sizes come from QvGetLastFileSize, so each
 * must be read before the next file is loaded. The track and its heights have to be loaded before
 * the horizon settings, whose fallback height is measured from the lowest point of the track. The
 * wall-line pointer and count, the horizon settings and the horizon flag stay behind as globals.
 */
#include "game/flow/stagefiles.h"

#include "common/engine_services.h"
#include "engine/sys/displaycaps.h"
#include "common/gamedata.h"
#include "engine/3d/3dinit.h"
#include "engine/3d/animtex.h"
#include "engine/3d/c3d.h"
#include "engine/3d/ff.h"
#include "engine/3d/rendr.h"
#include "engine/3d/tblk.h"
#include "engine/sys/debug.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "game/car/carrecords.h"
#include "game/car/gamebits.h"
#include "game/car/heightdata.h"
#include "game/car/points.h"
#include "game/car/walllines.h"
#include "game/flow/gamecam.h"
#include "game/flow/gamedisp.h"
#include "game/flow/schoollines.h"
#include "game/flow/stagestart.h"
#include "game/fx/effectimages.h"
#include "game/fx/sky.h"
#include "game/fx/sun.h"
#include "host/win32/output.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kSource = "Game/C_Files/Startup";

constexpr std::int32_t kOne = QV_FIXED_ONE;
// Distances here are 16.16 fixed point, so this is five whole units.
constexpr std::int32_t kHorizonBelowTrack = 5 * kOne;
constexpr int kNightLoadType = 1;
constexpr int kDayLoadType = 0;
constexpr int kTrackTextureFlags = 2;
constexpr int kObjectLoadType = 2;
constexpr int kShtLoadType = 3;
constexpr int kHorizonLoadType = 4;
constexpr int kPlainBackgroundHardware = 2;
constexpr std::int32_t kProjectionXScale = 2 * kOne;
constexpr std::int32_t kProjectionYScale = 0x26666;  // 2.4
constexpr std::int32_t kProjectionNear = kOne;
// A wall line's normal is a unit vector within this share of its squared length.
constexpr std::int64_t kNormalSquareTolerance = kOne / 32;

struct RallyStage {
    int rally;
    int stage;
};
// Rally and stage as they stand in the two halves of uRallyStage: {3, 1} matches the byte 0x13,
// with the stage in the high four bits.
constexpr RallyStage kPlainBackgroundStages[] = {{3, 1}, {3, 5}, {5, 5}, {7, 4}};

// Overwrites the extension in the caller's own buffer. The new ending must have three characters,
// as the old terminator is kept; a path shorter than three characters is left alone.
void ReplaceLastThree(char* path, const char* ending)
{
    const std::size_t length = std::strlen(path);
    if (length >= 3)
        std::memcpy(path + length - 3, ending, 3);
}

void LogBoth(const char* text)
{
    QvLog(text);
    OutputDebugString(text);
}

// The model is built from the image at once; the image is scratch memory. False when the file
// is missing or the model loader refused it, which damns the stage.
bool BuildModelFile(const char* path, int loadType, int transparent, QV_ACTOR** first)
{
    const auto* image = static_cast<const std::uint8_t*>(QvMallocLoadFile(path, QV_PATH_FULL));
    if (image == nullptr)
        return false;
    QV_ACTOR* actor =
        QvProcessC3dObject(image, QvGetLastFileSize(), loadType, gpWorldActor, transparent, kTrackTextureFlags);
    // The loader's verdict is a separate flag and has to be asked for right after the build, since
    // the actor pointer alone does not tell a refusal.
    if (QvC3dFileRefused()) {
        RefuseDamagedStageFile(path);
        return false;
    }
    if (first != nullptr)
        *first = actor;
    return true;
}

// A file of fixed-size records that ends inside one was cut short.
bool HoldsWholeRecords(const char* path, std::size_t recordSize)
{
    // Looks at the size of the last file loaded, so it must directly follow the load of `path`.
    // With 48-byte records, 96 bytes pass as two records and 100 bytes leave 4 over and are
    // refused; an empty file passes.
    if (QvGetLastFileSize() % recordSize == 0)
        return true;
    QvTryBoolFailed(QvFormatString("%s ends inside a record of %d bytes", path, static_cast<int>(recordSize)),
                    __LINE__, kSource);
    RefuseDamagedStageFile(path);
    return false;
}

void LoadObjectModels(char* path, int loadType)
{
    if (!BuildModelFile(path, loadType, 1, nullptr))
        return;
    LogBoth("Loaded object file:");
    LogBoth(path);
}

bool IsUnitNormal(const QV_VECTOR& n)
{
    // The products need 64 bits: 1.0 is 65536, and its square no longer fits in 32. Each is
    // shifted back to 16.16 before adding. The normal (0.6, 0.8, 0) is 39322 and 52429, giving
    // 23593 + 41943 = 65536, and sums from 63488 to 67584 are accepted.
    const std::int64_t square =
        ((std::int64_t{n.x} * n.x) >> 16) + ((std::int64_t{n.y} * n.y) >> 16) + ((std::int64_t{n.z} * n.z) >> 16);
    return square >= kOne - kNormalSquareTolerance && square <= kOne + kNormalSquareTolerance;
}

// The crossing tests take a line's ends from a car's corners and measure the difference along
// the normal in 32 bits: a file with an end beyond the world's edge or a normal that is no unit
// vector is refused whole.
bool WallLinesAreSound(const WALL_LINE* lines, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        const WALL_LINE& line = lines[i];
        // Both ends are tested before the normal, and the first bad line ends the search. A count
        // of zero passes.
        if (!IsInsideWorld(line.vEnd0) || !IsInsideWorld(line.vEnd1)) {
            QvTryBoolFailed(QvFormatString("Wall line %u lies beyond the world's edge", i), __LINE__, kSource);
            return false;
        }
        if (!IsUnitNormal(line.vNormal)) {
            QvTryBoolFailed(QvFormatString("Wall line %u has no unit normal", i), __LINE__, kSource);
            return false;
        }
    }
    return true;
}

}  // namespace

BOOL gboHorizonModel = FALSE;
// In field order: horizon height, then the object, track and second-view distances. These values
// hold until a settings file replaces them.
HORIZON_SETTINGS gHorizonSettings = {0, 150 * kOne, 200 * kOne, 100 * kOne};
// This ceiling and the next keep the distances that LoadHorizonSettings last applied.
std::int32_t gnObjectClipCeiling = 150 * kOne;
std::int32_t gnSecondViewCeiling = 100 * kOne;
// Heap memory holding the current stage's lines. It is cleared together with the count when a file
// is refused.
std::uint8_t* gpStageWallLines = nullptr;
std::uint32_t gnNumStageWallLines = 0;

// Follows one base name through four extensions, rewriting `path` as it goes, so a caller gets its
// buffer back with a changed ending. The steps form a chain: a missing or refused track, height or
// surface file ends it, and the later files are then not loaded.
void LoadTrackAndHeightData(char* path)
{
    const int loadType = IsNightStage() ? kNightLoadType : kDayLoadType;
    if (!BuildModelFile(path, loadType, 0, nullptr))
        return;
    ReplaceLastThree(path, "hpc");
    const void* heights = QvMallocLoadFile(path, QV_PATH_FULL);
    if (heights == nullptr)
        return;
    if (!HeightData_Init(heights, QvGetLastFileSize())) {
        RefuseDamagedStageFile(path);
        return;
    }
    QvLog("\nLOADED TRACK AND HEIGHT DATA\n");
    OutputDebugString("\nLoaded Track and height data\n");
    ReplaceLastThree(path, "srf");
    const auto* surfaces = static_cast<const std::uint8_t*>(QvMallocLoadFile(path, QV_PATH_FULL));
    if (surfaces == nullptr)
        return;
    SetTrackSurfaceEffects(surfaces, QvGetLastFileSize());
    LogBoth("Determined effects textures to load");
    ReplaceLastThree(path, "shp");
    const void* sun = QvMallocLoadFile(path, QV_PATH_FULL);
    // A missing sun file does not end in an early return: SetSunLight is still called, with null
    // and size zero.
    SetSunLight(sun, sun != nullptr ? QvGetLastFileSize() : 0);
}

void LoadWallLines(char* path)
{
    gpStageWallLines = static_cast<std::uint8_t*>(QvMallocLoadFile(path, QV_PATH_FULL));
    // The division drops a partial record at the end, which is why the whole-record test below has
    // to come before the count is relied on.
    gnNumStageWallLines = gpStageWallLines != nullptr ? QvGetLastFileSize() / kWallLineSize : 0;
    auto* table = reinterpret_cast<WALL_LINE*>(gpStageWallLines);
    // The order matters: the whole-record test uses the size of the last file loaded, and the
    // lines are only read once the table is known to end on a record. Either failure frees the
    // table and clears pointer, count and local alias together, so that nothing below sees freed
    // memory.
    if (table != nullptr &&
        (!HoldsWholeRecords(path, kWallLineSize) || !WallLinesAreSound(table, gnNumStageWallLines))) {
        QvHeapFree(gpStageWallLines);
        gpStageWallLines = nullptr;
        gnNumStageWallLines = 0;
        table = nullptr;
    }
    if (gpStageWallLines != nullptr) {
        QvLog(QvFormatString("\nNumber of wall lines: %d\n", static_cast<int>(gnNumStageWallLines)));
        CountSplitLines(table, gnNumStageWallLines);
    }
    // A lesson without lines has none of the last lesson's to count.
    if (gboInRallySchool)
        CountRallySchoolLines(table, static_cast<int>(gnNumStageWallLines));
    // Without a file, or with a refused one, the stage has no lines: none of the last stage's stay
    // behind in the heap.
    ResetStageLines(table, gnNumStageWallLines);
    // Judged by the count and not the pointer, so that a table without records is handed over as
    // null.
    QvSetTrackWallLines(gnNumStageWallLines != 0 ? gpStageWallLines : nullptr, gnNumStageWallLines);
}

void LoadObjectFile(char* path)
{
    LoadObjectModels(path, kObjectLoadType);
}

void LoadShtFile(char* path)
{
    LoadObjectModels(path, kShtLoadType);
}

// Without the file the horizon lies below the track; a file shorter than the four values was cut
// short.
void LoadHorizonSettings(char* path)
{
    const auto* settings = static_cast<const HORIZON_SETTINGS*>(QvMallocLoadFile(path, QV_PATH_FULL));
    // A file longer than the structure is accepted and only its first 16 bytes are used. The
    // return for a short one comes before any global is touched, so the earlier settings and
    // projection stay in force.
    if (settings != nullptr && QvGetLastFileSize() < sizeof(HORIZON_SETTINGS)) {
        RefuseDamagedStageFile(path);
        return;
    }
    if (settings == nullptr) {
        QvTryBoolFailed("horizon/clip distance e.t.c. data invalid", __LINE__, kSource);
        // Only the height is replaced; the three distances keep the values they had. The height
        // data must already be in place for the lowest point to be this stage's.
        gHorizonSettings.nHorizonHeight = HeldDifference(HeightData_LowestPoint(), kHorizonBelowTrack);
    } else {
        gHorizonSettings = *settings;
        QvLog("horizon height and clip distance loaded");
    }
    // Runs for loaded and fallback settings alike, so that projection, clipping, detail distance
    // and ceilings agree with gHorizonSettings.
    QvSetProjectionMatrix(kProjectionXScale, kProjectionYScale, gHorizonSettings.nTrackClipDistance, kProjectionNear);
    SetClipDistances(gHorizonSettings.nTrackClipDistance, gHorizonSettings.nObjectClipDistance);
    gnFullDetailDistance = gHorizonSettings.nSecondViewDistance;
    gnObjectClipCeiling = gHorizonSettings.nObjectClipDistance;
    gnSecondViewCeiling = gHorizonSettings.nSecondViewDistance;
}

void LoadHorizon(char* path)
{
    // Cleared first, so that each early return below leaves the stage marked as having no horizon
    // model.
    gboHorizonModel = FALSE;
    if (IsBonusBit(37, 7) || IsPlainBackgroundStage()) {
        SetPlainBackground(0, 0, 0);
        return;
    }
    QV_ACTOR* horizon = nullptr;
    // The build can succeed and still give no actor, so both are tested before the actor is used.
    if (!BuildModelFile(path, kHorizonLoadType, 1, &horizon) || horizon == nullptr)
        return;
    gpHorizonActor = horizon;
    horizon->uDrawMask = 3;
    gboHorizonModel = TRUE;
    QvLog("Loaded horizon");
    OutputDebugString("Loaded horizon\n");
}

// The new background material takes the place of the device's own, which goes with it; the
// colour becomes the stage's sky, which the frame is cleared to.
void SetPlainBackground(float red, float green, float blue)
{
    const float plain[3] = {red, green, blue};
    std::uint8_t sky[3];
    for (int c = 0; c < 3; ++c)
        sky[c] = static_cast<std::uint8_t>(std::clamp(plain[c], 0.0f, 1.0f) * 255.0f);
    SetStageSkyColour(sky);
    QV_BACKGROUND_MATERIAL& background = d3d->Mats.BackGround;
    if (d3d->lpD3D == nullptr) {
        QvTryD3DFailed(DDERR_INVALIDOBJECT, __LINE__, kSource);
        return;
    }
    // The old material is released and its pointer cleared before the creation, so that a failed
    // call cannot leave a pointer to a released object.
    if (background.lpD3DMaterial != nullptr) {
        background.lpD3DMaterial->Release();
        background.lpD3DMaterial = nullptr;
    }
    HRESULT result = d3d->lpD3D->CreateMaterial(&background.lpD3DMaterial, nullptr);
    if (result != D3D_OK)
        QvTryD3DFailed(result, __LINE__, kSource);
    if (background.lpD3DMaterial == nullptr)
        return;
    D3DMATERIAL material{};
    material.dwSize = sizeof material;
    material.diffuse = {red, green, blue, 0.0f};
    material.dwRampSize = 1;
    if ((result = background.lpD3DMaterial->SetMaterial(&material)) != D3D_OK)
        QvTryD3DFailed(result, __LINE__, kSource);
    if ((result = background.lpD3DMaterial->GetHandle(d3d->lpD3DDevice, &background.hMaterial)) != D3D_OK)
        QvTryD3DFailed(result, __LINE__, kSource);
    // A missing viewport is turned into an error code, so that it is reported the same way as a
    // failed call.
    const HRESULT set = d3d->lpD3DViewport2 != nullptr ? d3d->lpD3DViewport2->SetBackground(background.hMaterial)
                                                       : DDERR_INVALIDOBJECT;
    if (set != D3D_OK)
        QvTryD3DFailed(set, __LINE__, kSource);
}

BOOL IsPlainBackgroundStage()
{
    // Both conditions must hold, the hardware class and the low video memory; otherwise the stage
    // list is not consulted.
    if (QvGetHardwareClass() != kPlainBackgroundHardware || !gboLowVideoMemory)
        return FALSE;
    const int rally = gpGame_Data->uRallyStage & 0x0F;
    const int stage = gpGame_Data->uRallyStage >> 4;
    for (const RallyStage& plain : kPlainBackgroundStages) {
        if (plain.rally == rally && plain.stage == stage)
            return TRUE;
    }
    return FALSE;
}

void LoadAnimationFile(char* path)
{
    const auto* records = static_cast<const char*>(QvMallocLoadFile(path, QV_PATH_FULL));
    if (records == nullptr || !HoldsWholeRecords(path, kAnimationRecordSize))
        return;
    const std::uint32_t count = QvGetLastFileSize() / kAnimationRecordSize;
    for (std::uint32_t i = 0; i < count; ++i) {
        // A record may fill all 13 bytes without a terminator; the extra zeroed byte ends the name
        // in that case. A 39-byte file thus starts three animations.
        char name[kAnimationRecordSize + 1] = {};
        std::memcpy(name, records + i * kAnimationRecordSize, kAnimationRecordSize);
        QvStartTextureAnimation(name, 0);
    }
}
