#include "mkdata/rallystages.h"

#include "game/car/surfaces.h"
#include "game/flow/stagecond.h"
#include "common/stagetable.h"

#include <numbers>
#include <string>

namespace mkdata {

namespace {

constexpr std::int32_t kOne = 65536;
constexpr int kStageSlots = 7;
constexpr double kMetresPerTenthKm = 100.0;
constexpr double kShortLength = 400.0;

// The road surface of each surface-mix kind of the table, 1 to 14.
constexpr std::uint8_t kMixSurfaces[14] = {
    DRY_TARMAC,           DRY_DUSTY_GREY_GRAVEL_ROAD, DUSTY_TARMAC,
    DRY_GREY_GRAVEL_ROAD,  DRY_DUSTY_RED_GRAVEL, WET_GREY_GRAVEL_ROAD,       DRY_MUD1,
    WET_MUD2,              WET_MUD1,             MEDIUM_SNOW_ON_ROAD,        LIGHT_SNOW_ON_ROAD,
    LIGHT_SNOW_ON_ICE,     INDONESIA_WET_MUD,    ICE,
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

// Fast gravel through green hills; rocky tracks in the heat; narrow mountain passes under snow;
// red dust and long straights; snow and ice in the forests; twisting coast roads; mud in the
// jungle; gravel and mud in narrow forests; and the secret rally's quarries.
// Trees cost the renderer most of a stage's frame: at most two stand beside each side of a
// stretch of road between markers.
constexpr RallyStyle kStyles[kRallyCount + 1] = {
    {38, 520, 0.0, 10, 170, 8.0,
     {{78, 140, 52}, {130, 120, 90}, {92, 84, 58}, {86, 140, 60}, {36, 96, 44}, {92, 156, 58}, {120, 96, 70}, 0.6, 2,
      0.0, 0.8, 2.4, DRY_GRASS1}},
    {22, 300, 0.8, 6, 120, 7.0,
     {{176, 160, 96}, {186, 160, 112}, {150, 120, 84}, {170, 150, 100}, {70, 96, 52}, {120, 130, 70}, {110, 96, 80},
      0.3, 2, 0.35, 1.6, 2.0, DRY_YELLOW_GRASS}},
    {22, 260, 0.0, 6, 95, 6.0,
     {{210, 214, 222}, {180, 180, 186}, {160, 160, 170}, {200, 206, 216}, {34, 70, 44}, {60, 90, 60}, {90, 80, 70},
      0.85, 2, 0.15, 2.2, 2.6, LIGHT_SNOW_ON_GRASS}},
    {40, 1200, 4.0, 0, 1, 9.0,
     {{168, 110, 64}, {190, 120, 70}, {150, 90, 56}, {180, 116, 70}, {96, 110, 60}, {130, 140, 80}, {220, 210, 190},
      0.1, 1, 0.3, kSunAhead, kLowSun, SCRUB}},
    {30, 480, 1.5, 6, 170, 7.0,
     {{236, 240, 248}, {214, 220, 232}, {196, 204, 220}, {226, 232, 242}, {30, 66, 44}, {200, 206, 214},
      {222, 218, 204}, 0.85, 2, 0.0, 1.2, 2.9, MEDIUM_SNOW_ON_GRASS}},
    {17, 200, 0.0, 5, 80, 6.5,
     {{104, 128, 64}, {150, 140, 110}, {130, 120, 100}, {110, 130, 80}, {50, 90, 50}, {90, 120, 60}, {100, 90, 80},
      0.4, 2, 0.3, 2.0, 2.2, DRY_GRASS2}},
    {22, 280, 0.5, 6, 110, 6.0,
     {{46, 120, 40}, {100, 80, 50}, {80, 60, 40}, {40, 110, 46}, {30, 100, 40}, {40, 140, 50}, {110, 90, 60}, 0.2, 2,
      0.0, 1.0, 2.5, WET_GRASS1}},
    {24, 340, 1.0, 7, 130, 6.0,
     {{70, 120, 50}, {110, 100, 70}, {84, 72, 48}, {80, 120, 64}, {28, 80, 40}, {80, 130, 50}, {200, 196, 184}, 0.3, 1,
      0.0, 0.5, 2.7, WET_GRASS2}},
    {28, 480, 2.0, 5, 150, 8.0,
     {{140, 136, 126}, {160, 154, 140}, {120, 116, 108}, {150, 146, 136}, {60, 90, 60}, {100, 120, 80},
      {120, 110, 100}, 0.3, 1, 0.6, 0.8, 2.4, QUARRY}},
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
        shape.halfWidth = Fixed(kTwoLaneHalfWidth);
        const DemoStageShape* track = TestTrack(shape);
        podiums.push_back(track != nullptr ? *track : shape);
    }
    return podiums;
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
