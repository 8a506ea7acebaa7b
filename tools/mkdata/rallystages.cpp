#include "mkdata/rallystages.h"

#include "game/car/surfaces.h"
#include "game/flow/stagecond.h"
#include "common/stagetable.h"

#include <algorithm>
#include <numbers>
#include <string>

namespace mkdata {

namespace {

constexpr std::int32_t kOne = 65536;
constexpr int kStageSlots = 7;
constexpr double kMetresPerTenthKm = 100.0;
constexpr double kShortLength = 400.0;

// The road surface of each surface-mix kind of the table, 1 to 14: the ground the stage
// information's words for the kind name ("TARMAC", "GRAVEL", "WET TARMAC", "FAST GRAVEL",
// "ROCKY GRAVEL", "WET GRAVEL", "DIRT", "SAND", "MUD", "PACKED SNOW", "ICE", "SNOW", "GRASS",
// "COBBLES").
constexpr std::uint8_t kMixSurfaces[14] = {
    DRY_TARMAC, DRY_DUSTY_GREY_GRAVEL_ROAD, WET_TARMAC, DRY_GREY_GRAVEL_ROAD, DUSTY_ROCKY_RED_GRAVEL,
    WET_GREY_GRAVEL_ROAD, DRY_MUD1, TRACK_SAND, WET_MUD1, PACKED_DEEP_SNOW, ICE, LIGHT_SNOW_ON_ROAD,
    WET_GRASS2, COBBLE_STONES,
};

// A rally's kind of road: the swing (amplitude and wavelength in units, sharpened into straights
// by the straightness), a second, shorter swing, and the road's half width; and its look.
struct RallyStyle {
    double amplitude;
    double wavelength;
    double straightness;
    double amplitude2;
    double wavelength2;
    double halfWidth;
    RallyLook look;
};

constexpr double kSunAhead = std::numbers::pi / 2 - 0.26;
constexpr double kLowSun = std::numbers::pi - 0.2;

// Fast gravel through green fields under the snowy peaks of the south; rocky ochre tracks in
// the heat below brown mountains; narrow mountain passes of grey stone and snow under an alpine
// sky; red earth, dry scrub and long straights to low red ranges under a dusty sky; snow and ice
// among dark conifers under a pale cold sky; twisting roads through the maquis below grey
// granite mountains; red mud in the jungle below green volcanic hills in a humid haze; gravel
// and mud through wet green fields under a grey sky; and the secret rally's quarries.
// Trees cost the renderer most of a stage's frame: at most two stand beside each side of a
// stretch of road between markers.
constexpr RallyStyle kStyles[kRallyCount + 1] = {
    {38, 520, 0.0, 10, 170, 8.0,
     {.grass = {78, 140, 52}, .verge = {130, 120, 90}, .bank = {92, 84, 58}, .earth = {150, 140, 120}, .earthShare = 0.2,
      .rock = {120, 118, 110}, .needles = {36, 96, 44}, .leaves = {92, 156, 58}, .bark = {120, 96, 70}, .pineShare = 0.6,
      .treesPerSide = 2, .rockShare = 0.0, .sunAzimuth = 0.8, .sunDownward = 2.4, .ground = DRY_GRASS1,
      .horizon = {{60, 124, 236}, {200, 224, 242}, {86, 140, 60}, {40, 96, 48}, {74, 118, 78}, 0.5, 0.15}}},
    {22, 300, 0.8, 6, 120, 7.0,
     {.grass = {176, 160, 96}, .verge = {196, 172, 114}, .bank = {160, 126, 84}, .earth = {204, 166, 104},
      .earthShare = 0.6, .rock = {196, 186, 164}, .needles = {70, 96, 52}, .leaves = {124, 132, 74},
      .bark = {110, 96, 80}, .pineShare = 0.3, .treesPerSide = 2, .rockShare = 0.35, .sunAzimuth = 1.6,
      .sunDownward = 2.0, .ground = DRY_YELLOW_GRASS,
      .horizon = {{40, 112, 244}, {236, 226, 204}, {180, 154, 102}, {92, 104, 60}, {156, 130, 96}, 0.55, 0.0}}},
    {22, 260, 0.0, 6, 95, 6.0,
     {.grass = {204, 208, 214}, .verge = {150, 150, 156}, .bank = {120, 120, 126}, .earth = {112, 112, 118},
      .earthShare = 0.3, .rock = {142, 142, 148}, .needles = {34, 70, 44}, .leaves = {60, 90, 60}, .bark = {90, 80, 70},
      .pineShare = 0.85, .treesPerSide = 2, .rockShare = 0.15, .sunAzimuth = 2.2, .sunDownward = 2.6,
      .ground = LIGHT_SNOW_ON_GRASS,
      .horizon = {{30, 92, 214}, {206, 216, 234}, {160, 160, 164}, {40, 70, 50}, {118, 120, 132}, 0.6, 0.4}}},
    {40, 1200, 4.0, 0, 1, 9.0,
     {.grass = {124, 110, 62}, .verge = {168, 108, 64}, .bank = {140, 96, 60}, .earth = {198, 104, 56},
      .earthShare = 0.4, .rock = {172, 92, 60}, .needles = {96, 110, 60}, .leaves = {130, 140, 80},
      .bark = {220, 210, 190}, .pineShare = 0.1, .treesPerSide = 1, .rockShare = 0.3, .sunAzimuth = kSunAhead,
      .sunDownward = kLowSun, .ground = SCRUB,
      .horizon = {{30, 100, 236}, {232, 212, 184}, {124, 110, 62}, {110, 116, 66}, {164, 96, 70}, 0.22, 0.0}}},
    {30, 480, 1.5, 6, 170, 7.0,
     {.grass = {236, 240, 248}, .verge = {214, 220, 232}, .bank = {196, 204, 220}, .earth = {214, 220, 232},
      .earthShare = 0.0, .rock = {88, 90, 96}, .needles = {24, 56, 38}, .leaves = {200, 206, 214},
      .bark = {222, 218, 204}, .pineShare = 0.85, .treesPerSide = 2, .rockShare = 0.0, .sunAzimuth = 1.2,
      .sunDownward = 2.9, .ground = MEDIUM_SNOW_ON_GRASS,
      .horizon = {{110, 150, 216}, {214, 224, 238}, {226, 232, 240}, {26, 52, 38}, {150, 160, 178}, 0.3, 0.5}}},
    {17, 200, 0.0, 5, 80, 6.5,
     {.grass = {104, 128, 64}, .verge = {150, 140, 110}, .bank = {130, 120, 100}, .earth = {104, 104, 108},
      .earthShare = 0.25, .rock = {172, 168, 160}, .needles = {44, 84, 48}, .leaves = {90, 120, 60},
      .bark = {100, 90, 80}, .pineShare = 0.4, .treesPerSide = 2, .rockShare = 0.3, .sunAzimuth = 2.0,
      .sunDownward = 2.2, .ground = DRY_GRASS2,
      .horizon = {{40, 112, 232}, {214, 226, 238}, {110, 130, 70}, {60, 90, 50}, {128, 128, 122}, 0.6, 0.0}}},
    {22, 280, 0.5, 6, 110, 6.0,
     {.grass = {46, 120, 40}, .verge = {100, 80, 50}, .bank = {80, 60, 40}, .earth = {152, 88, 48}, .earthShare = 0.3,
      .rock = {90, 86, 72}, .needles = {20, 90, 40}, .leaves = {40, 150, 50}, .bark = {110, 90, 60}, .pineShare = 0.2,
      .treesPerSide = 2, .rockShare = 0.0, .sunAzimuth = 1.0, .sunDownward = 2.5, .ground = WET_GRASS1,
      .horizon = {{70, 132, 212}, {212, 230, 220}, {40, 120, 46}, {24, 92, 36}, {52, 112, 62}, 0.55, 0.0}}},
    {24, 340, 1.0, 7, 130, 6.0,
     {.grass = {70, 120, 50}, .verge = {110, 100, 70}, .bank = {84, 72, 48}, .earth = {100, 86, 64}, .earthShare = 0.25,
      .rock = {110, 108, 100}, .needles = {28, 80, 40}, .leaves = {80, 130, 50}, .bark = {200, 196, 184},
      .pineShare = 0.3, .treesPerSide = 1, .rockShare = 0.0, .sunAzimuth = 0.5, .sunDownward = 2.7,
      .ground = WET_GRASS2,
      .horizon = {{112, 140, 188}, {204, 210, 216}, {80, 124, 64}, {40, 84, 44}, {86, 110, 82}, 0.35, 0.0}}},
    {28, 480, 2.0, 5, 150, 8.0,
     {.grass = {140, 136, 126}, .verge = {160, 154, 140}, .bank = {120, 116, 108}, .earth = {150, 146, 136},
      .earthShare = 0.3, .rock = {150, 146, 140}, .needles = {60, 90, 60}, .leaves = {100, 120, 80},
      .bark = {120, 110, 100}, .pineShare = 0.3, .treesPerSide = 1, .rockShare = 0.6, .sunAzimuth = 0.8,
      .sunDownward = 2.4, .ground = QUARRY,
      .horizon = {{50, 112, 232}, {210, 214, 214}, {150, 146, 136}, {70, 90, 60}, {140, 134, 124}, 0.45, 0.0}}},
};

// What stands along each rally's barriers: farm fences in the green fields, straw bales on the
// tarmac rallies and in the quarries, tape on the others.
constexpr BarrierLook kBarriers[kRallyCount + 1] = {
    BarrierLook::Fence, BarrierLook::Tape, BarrierLook::Bales, BarrierLook::Tape,  BarrierLook::Tape,
    BarrierLook::Bales, BarrierLook::Tape, BarrierLook::Fence, BarrierLook::Bales,
};

// Two cars side by side need a wide road, and a recorded opponent a straight one.
constexpr double kTwoLaneHalfWidth = 12.0;
constexpr const char* kSecretBases[kSecretStageCount] = {"SECRET/DANGER/DANGER", "SECRET/MILEHIGH/MILEHIGH",
                                                         "SECRET/KORVAL/KORVAL", "SECRET/TROUT/TROUT"};
constexpr int kOrdinarySecretStage = 2;

std::int32_t Fixed(double value)
{
    return static_cast<std::int32_t>(value * kOne);
}

bool SideBySide(int rally, int stage)
{
    return rally == kSecretRally ? stage != kOrdinarySecretStage : stage == kSuperSpecialStageIndex;
}

// The mix of the table entry in block rows: whole shares, the first part taking what is left.
std::array<SurfaceShare, kSurfaceParts> MixOf(const STAGE_CONDITION& entry)
{
    std::array<SurfaceShare, kSurfaceParts> mix{};
    for (int i = 0; i < kMixParts; ++i) {
        const int kind = entry.auSurfaces[i] & 0x0F;
        if (kind == 0)
            break;
        mix[static_cast<std::size_t>(i)] = {kMixSurfaces[kind - 1], static_cast<std::uint8_t>(entry.auSurfaces[i] >> 4)};
    }
    return mix;
}

DemoStageShape ShapeOf(int rally, int stage, const STAGE_CONDITION& entry)
{
    const RallyStyle& style = kStyles[rally];
    // The stages of one rally differ in the size, length and phase of their bends.
    const double size = 0.8 + 0.15 * (stage % 3);
    const double stretch = 0.85 + 0.1 * ((stage + 1) % 3);
    DemoStageShape shape{rally == kSecretRally ? "SECRET" : kRallyFolders[rally], stage, 0, Fixed(style.amplitude * size),
                         Fixed(style.wavelength * stretch), 0};
    if (rally == kSecretRally)
        shape.base = kSecretBases[stage];
    shape.halfWidth = Fixed(style.halfWidth);
    shape.straightness = style.straightness;
    shape.amplitude2 = Fixed(style.amplitude2);
    shape.wavelength2 = Fixed(style.wavelength2 * stretch);
    shape.phase = 1.7 * stage;
    if (SideBySide(rally, stage)) {
        shape.amplitude = 0;
        shape.amplitude2 = 0;
        shape.halfWidth = Fixed(kTwoLaneHalfWidth);
    }
    shape.mix = MixOf(entry);
    shape.surface = shape.mix[0].surface;
    shape.look = &style.look;
    shape.barrier = kBarriers[rally];
    shape.paceNotes = true;
    shape.night = entry.uTimeOfDay == kTimeOfDayNight;
    return shape;
}

// The test track of a stage, where there is one.
const DemoStageShape* TestTrack(const DemoStageShape& shape)
{
    for (const DemoStageShape& track : DemoStageShapes()) {
        if (track.base == nullptr && shape.base == nullptr && std::string(track.country) == shape.country &&
            track.stage == shape.stage)
            return &track;
    }
    return nullptr;
}

}  // namespace

std::vector<RallyStage> RallyStageShapes(StageLengths lengths)
{
    std::vector<RallyStage> stages;
    for (int rally = 0; rally <= kSecretRally; ++rally) {
        for (int stage = 0; stage < kStageSlots; ++stage) {
            const STAGE_CONDITION* entry = StageTableEntry(rally, stage);
            if (entry == nullptr)
                continue;
            DemoStageShape shape = ShapeOf(rally, stage, *entry);
            const DemoStageShape* track = lengths == StageLengths::Short ? TestTrack(shape) : nullptr;
            if (track != nullptr)
                shape = *track;
            else
                shape.length = ExtentForRoadLength(
                    shape, lengths == StageLengths::Short ? kShortLength : entry->uLength * kMetresPerTenthKm);
            stages.push_back({rally, stage, shape});
        }
    }
    return stages;
}

std::vector<DemoStageShape> PodiumStageShapes()
{
    std::vector<DemoStageShape> podiums;
    for (int rally = 0; rally < kRallyCount; ++rally) {
        DemoStageShape shape{kRallyFolders[rally], kPodiumStageIndex, 240 * kOne, 0, 200 * kOne, DRY_TARMAC};
        shape.fixedScenery = true;
        shape.look = &kStyles[rally].look;
        shape.barrier = kBarriers[rally];
        shape.halfWidth = Fixed(kTwoLaneHalfWidth);
        const DemoStageShape* track = TestTrack(shape);
        podiums.push_back(track != nullptr ? *track : shape);
    }
    return podiums;
}

std::uint8_t MixKindSurface(int kind)
{
    return kMixSurfaces[std::clamp(kind, 1, static_cast<int>(std::size(kMixSurfaces))) - 1];
}

const RallyLook& RallyLookOf(int rally)
{
    return kStyles[std::clamp(rally, 0, kSecretRally)].look;
}

std::vector<DemoStageShape> AllStageShapes(StageLengths lengths)
{
    std::vector<DemoStageShape> shapes;
    for (const RallyStage& stage : RallyStageShapes(lengths))
        shapes.push_back(stage.shape);
    for (const DemoStageShape& podium : PodiumStageShapes())
        shapes.push_back(podium);
    return shapes;
}

}  // namespace mkdata
