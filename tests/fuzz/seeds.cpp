// Writes every fuzz target's first inputs, made with the data writers, into the folder named on
// the command line: one folder a target, one small file a seed.
#include "common/gameinfo.h"
#include "engine/3d/c3d.h"
#include "engine/sys/input.h"
#include "engine/sys/play.h"
#include "fuzz/course.h"
#include "fuzz/session.h"
#include "game/flow/netmsg.h"
#include "game/flow/replay.h"
#include "host/dplay/dpnet.h"
#include "host/win32/registry.h"
#include "mkdata/avi.h"
#include "mkdata/bmp.h"
#include "mkdata/c3d.h"
#include "mkdata/cardata.h"
#include "mkdata/fon.h"
#include "mkdata/hpc.h"
#include "mkdata/language.h"
#include "mkdata/pal.h"
#include "mkdata/qvpr.h"
#include "mkdata/saveslot.h"
#include "mkdata/settings.h"
#include "mkdata/stage.h"
#include "mkdata/tim.h"
#include "mkdata/wav.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::int32_t kOne = 65536;
constexpr std::uint8_t kRed[4] = {200, 10, 10, 255};

std::filesystem::path gFolder;
// Starts true and can only turn false: each write ands its result in, and main turns the final
// value into the exit code.
bool gWritten = true;

void Seed(const char* target, const std::string& name, const Bytes& bytes)
{
    const std::filesystem::path folder = gFolder / target;
    std::filesystem::create_directories(folder);
    // The write stands left of && so that it still runs after an earlier failure; with the
    // operands swapped, one failed seed would keep the later ones from being written.
    gWritten = mkdata::WriteBytes((folder / name).string(), bytes) && gWritten;
}

// Puts a target's option bytes ahead of its file. The values are taken as they are: a prefix of
// {4} is one byte holding 4, not four bytes.
Bytes Prefixed(std::initializer_list<std::uint8_t> prefix, const Bytes& bytes)
{
    Bytes out(prefix);
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

// Copies the record's memory as it lies, padding included, so Record must be trivially copyable.
// The length is exactly sizeof record, which the network readers insist on.
template <typename Record>
Bytes BytesOf(const Record& record)
{
    Bytes out(sizeof record);
    std::memcpy(out.data(), &record, sizeof record);
    return out;
}

// Ramps red and green together from 0 to 255 with blue at 0. Sixteen colours give steps of 255 /
// 15 = 17, so colour 3 is 51. The count must be at least 2, or the division is by zero.
std::vector<PALETTEENTRY> Greys(int count)
{
    std::vector<PALETTEENTRY> colours;
    for (int i = 0; i < count; ++i)
        colours.push_back({static_cast<BYTE>(i * 255 / (count - 1)), static_cast<BYTE>(i * 255 / (count - 1)), 0, 0});
    return colours;
}

// Gives one byte a pixel, row by row. The wrap at levels keeps each value a valid index into a
// palette of that many colours; a 4 by 4 picture runs from 0 to 3 + 3 = 6.
Bytes Checker(int width, int height, int levels)
{
    Bytes pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(static_cast<std::uint8_t>((x + y) % levels));
    return pixels;
}

void Models()
{
    C3dModelSpec box;
    box.textures = {{"WALL", mkdata::MakeBmp(4, 4, 8, Greys(256), Checker(4, 4, 256))},
                    {"FLAG", MakeC3dAnimation({{0, 2}, {0, 3}})}};
    box.shapes.push_back(MakeC3dBox("BOX", QV_VECTOR{kOne, kOne, kOne}, 0, kRed));
    C3dObjectSpec object;
    object.matrix = C3dPlacement(0, 0, 0);
    object.levels = {0};
    box.objects.push_back(object);
    Seed("c3d_fuzz", "scenery", Prefixed({QV_C3D_SCENERY, 3}, WriteC3d(box)));
    Seed("c3d_fuzz", "car", Prefixed({QV_C3D_CAR, 0}, WriteC3d(box)));
    Seed("c3d_fuzz", "track", Prefixed({QV_C3D_TRACK_DAY, 4}, WriteC3d(MakeTrackC3d(2, 2, 10 * kOne))));
}

void Images()
{
    const Bytes bmp8 = mkdata::MakeBmp(4, 4, 8, Greys(256), Checker(4, 4, 256));
    const Bytes bmp4 = mkdata::MakeBmp(8, 2, 4, Greys(16), Checker(8, 2, 16));
    // Pixels of 24 bits take three bytes each, so a picture 3 wide needs rows of 9 values.
    const Bytes bmp24 = mkdata::MakeBmp(3, 2, 24, {}, Checker(9, 2, 256));
    const Bytes tim8 = mkdata::MakeTim(4, 4, 8, Greys(256), Checker(4, 4, 256));
    const Bytes tim4 = mkdata::MakeTim(8, 2, 4, Greys(16), Checker(8, 2, 16));
    // The image target reads bit 0 as an 8-bit display instead of a 16-bit one, bit 1 as a texture
    // instead of a surface, and shifts the rest down by two as flags. So 0 is a surface on 16 bits
    // and 1 a surface on 8.
    Seed("image_fuzz", "bmp8", Prefixed({0}, bmp8));
    Seed("image_fuzz", "bmp8-on-8", Prefixed({1}, bmp8));
    Seed("image_fuzz", "bmp4", Prefixed({0x41}, bmp4));
    Seed("image_fuzz", "bmp24", Prefixed({0}, bmp24));
    Seed("image_fuzz", "bmp-texture", Prefixed({2}, bmp8));
    Seed("image_fuzz", "tim8", Prefixed({1}, tim8));
    // 6 has bit 1 set, for a texture, and 6 >> 2 = 1, whose low bit makes the target read a TIM;
    // the 2 used for the BMP texture leaves that bit clear.
    Seed("image_fuzz", "tim4-texture", Prefixed({6}, tim4));
}

void Fonts()
{
    const Bytes font = mkdata::MakeDemoFont(1, 1, PALETTEENTRY{255, 255, 255, 0});
    Seed("fon_fuzz", "surface", Prefixed({0}, font));
    Seed("fon_fuzz", "texture", Prefixed({1}, font));
}

void Palettes()
{
    std::array<PALETTEENTRY, 256> entries{};
    for (int i = 0; i < 256; ++i)
        entries[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 7, 0};
    Seed("pal_fuzz", "ramp", mkdata::MakePal(entries));
}

void Sounds()
{
    const Bytes wave = mkdata::MakeWav(11025, mkdata::MakeTone(11025, 440.0, 440.0, 0.01, 0.5));
    Seed("wav_fuzz", "tone", Prefixed({4}, wave));
    Seed("wav_fuzz", "tone-8bit", Prefixed({0x10}, wave));
}

void Texts()
{
    const std::string text = mkdata::MakeLanguageText({"ONE", "TWO^LINES", ""});
    // The target asks for 1 + 4 * 1 = 5 strings, two more than the file holds, so numbers past the
    // last text are tried as well.
    Seed("language_fuzz", "three", Prefixed({1}, Bytes(text.begin(), text.end())));
    const Bytes plain = {'D', 'A', 'T', 'A', 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    Seed("qvpr_fuzz", "packed", mkdata::MakeQvpr(plain));
    Seed("qvpr_fuzz", "plain", plain);
}

void StageFiles()
{
    // The height is x / 8, so the ground is 2 units up at x = 16. The step of 16 * kOne equals the
    // 1 << 20 between the points of the target's lattice.
    const mkdata::HpcMesh mesh = mkdata::HpcGridMesh(
        0, 0, 4, 4, 16 * kOne, [](std::int32_t x, std::int32_t) { return x / 8; }, [](int c, int) { return c % 2; });
    Seed("hpc_fuzz", "grid", mkdata::HpcBytes(mkdata::HpcBuild(mesh, 2)));

    // After its two ends a line takes parameter, block, kind and a last number. The target's car
    // moves 16 units in x and 8 in z a step, so its first step passes x = 8 at z = 4, within the
    // second line's length.
    const mkdata::WallLineSpec walls[] = {{{0, 0, 0}, {0, 0, 40 * kOne}}, {{8 * kOne, 0, 0}, {8 * kOne, 0, 40 * kOne}, 0, 0, 2, 1}};
    Seed("dat_fuzz", "two", mkdata::MakeWallLineFile(walls));

    Seed("ars_fuzz", "plain", mkdata::MakeHorizonSettingsFile({-5 * kOne, 150 * kOne, 200 * kOne, 100 * kOne}));

    const TRACK_CAMERA cameras[] = {{0, 2 * kOne, 10 * kOne, 0, 0, 0}, {5 * kOne, kOne, 30 * kOne, 2, 0, 1},
                                    {-5 * kOne, kOne, 60 * kOne, 4, 0, 0}};
    Seed("tsc_fuzz", "three", mkdata::MakeTrackCameraFile(cameras));

    // The target loads the file twice, with the reversed bit clear and then set, so both sets are
    // filled; positions after the first two stay zero.
    CAR_START_SET sets[2] = {};
    for (CAR_START_SET& set : sets) {
        set.avPosition[0] = {kOne, 0, 0};
        set.avPosition[1] = {-kOne, 0, 0};
    }
    Seed("csp_fuzz", "both", mkdata::MakeStartPositionFile(sets));

    std::vector<CATS_EYE> markers(9);
    for (std::size_t i = 0; i < markers.size(); ++i) {
        markers[i].nZ = static_cast<std::int32_t>(i) * 2 * kOne;
        markers[i].nDirZ = kOne;
        markers[i].uNumber = static_cast<std::uint16_t>(i);
        markers[i].uSplit = 1;
    }
    SPLIT_TARGETS targets{};
    targets.uFastest = 600;
    targets.uSlowest = 1200;
    const Bytes cat = mkdata::MakeCatsEyeFile(markers);
    // Two files share this input, so its first two bytes give the marker file's length, low byte
    // first: 300 would be 44 and 1. The length must stay below 65536.
    Bytes withTargets = Prefixed({static_cast<std::uint8_t>(cat.size()), static_cast<std::uint8_t>(cat.size() >> 8)}, cat);
    const Bytes split = mkdata::MakeSplitTargetFile(targets);
    withTargets.insert(withTargets.end(), split.begin(), split.end());
    Seed("cat_fuzz", "nine", withTargets);

    const std::string names[] = {"water", "flag"};
    Seed("anm_fuzz", "two", mkdata::MakeAnimationFile(names));

    const std::uint8_t colour[3] = {250, 240, 200};
    Seed("shp_fuzz", "evening", mkdata::MakeSunFile(colour, 0.8, 2.4));

    mkdata::DemoStageShape course{"NZ", 0, 120 * kOne, 0, 200 * kOne, 0};
    course.obstacleCourse = true;
    const std::string regions = mkdata::MakeDirtRegionText();
    Seed("region_fuzz", "four", Bytes(regions.begin(), regions.end()));

    // The target takes bit 0 as the tick rate and the rest as the number of ticks: 40 and 41 both
    // run 20 ticks, and 41 runs them with gboFiftyHertz set.
    Seed("moj_fuzz", "course", Prefixed({40}, mkdata::MakeMovingSceneryFile(mkdata::MakeCourseScenery(course))));
    Seed("moj_fuzz", "course-fast", Prefixed({41}, mkdata::MakeMovingSceneryFile(mkdata::MakeCourseScenery(course))));

    mkdata::DemoStageShape lesson{"", 0, 120 * kOne, 0, 200 * kOne, 0};
    lesson.schoolLines = 3;
    // The high nibble of 0x28 gives 1 + 2 = 3 lines, matching schoolLines. The low nibble, 8,
    // gives level 0 and task 8 >> 2 = 2, and a task of 2 or more is not looping.
    Seed("rsf_fuzz", "single-pass", Prefixed({0x28}, mkdata::MakeSchoolReferenceFile(lesson, 900, 20 * kOne)));
    lesson.schoolStop = true;
    Seed("rsf_fuzz", "stop-point", Prefixed({0x20}, mkdata::MakeSchoolReferenceFile(lesson, 900, 20 * kOne)));
}

// A short road up the course fuzz target's track between two barriers, crossed by event lines of
// every kind (three of them the school's), with roadside scenery, a straw bale, cones and a dummy
// standing for two posts; then the same road as a lesson, looping and single pass.
void Course()
{
    using mkdata::WallLineSpec;
    std::vector<WallLineSpec> lines;
    // A line is filed under the block of its middle, and a line across the road under each block
    // it crosses, as stacked copies.
    auto add = [&lines](QV_VECTOR end0, QV_VECTOR end1, std::int8_t kind, std::int32_t parameter = 0) {
        // Files the line under the block of each end. When both ends give the same block, the
        // check on the last entry drops the second copy; a line whose ends lie in two blocks stays
        // in both. Blocks between the ends are not tried, so no line may span more than two.
        for (const std::int32_t x : {end0.x, end1.x}) {
            // Each z is halved before the sum, so that adding two large values cannot overflow.
            const std::int32_t block = fuzz::CourseBlock(x, end0.z / 2 + end1.z / 2);
            if (lines.empty() || lines.back().block != block || lines.back().end0.x != end0.x ||
                lines.back().end0.z != end0.z)
                lines.push_back({end0, end1, parameter, block, kind, 0});
        }
    };
    // Each row's barriers begin where the row before ended, so they run on without a gap from z =
    // -8 units.
    for (int row = 0; row < fuzz::kCourseRows; ++row) {
        const std::int32_t low = row * fuzz::kCourseBlockSize - 8 * kOne;
        const std::int32_t high = low + fuzz::kCourseBlockSize;
        add({12 * kOne, -5 * kOne, high}, {12 * kOne, 5 * kOne, low}, 2);
        add({36 * kOne, -5 * kOne, low}, {36 * kOne, 5 * kOne, high}, mkdata::kWallSparkBarrier);
        add({40 * kOne, -5 * kOne, low}, {40 * kOne, 5 * kOne, high}, 6);
    }
    const std::int8_t across[] = {mkdata::kWallCoDriverCall, mkdata::kWallSchoolLine, mkdata::kWallSplitLine,
                                  mkdata::kWallSchoolLine, 7, mkdata::kWallSchoolLine, 21, 22};
    // The lines stand 5 units apart from z = 2 to 37, which puts the three school lines at 7, 17
    // and 27. Only a line of kind 0 gets a parameter.
    for (std::size_t k = 0; k < std::size(across); ++k) {
        const std::int32_t z = static_cast<std::int32_t>(2 + 5 * k) * kOne;
        add({12 * kOne, -5 * kOne, z}, {36 * kOne, 5 * kOne, z}, across[k], across[k] == 0 ? 0x105 : 0);
    }
    const Bytes walls = mkdata::MakeWallLineFile(lines);

    constexpr std::uint32_t kNeverMovable = 1u << 29;
    constexpr std::uint32_t kKnockable = 2u << 16;
    constexpr std::uint32_t kCone = (3u << 16) | (1u << 31) | (1u << 30) | (1u << 28) | 1;
    C3dModelSpec scenery;
    // The calls to place name shapes by their position in this list: 0 the post, 1 the bale, 2 the
    // cone. A shape added anywhere but at the end shifts them.
    scenery.shapes.push_back(MakeC3dBox("POST", QV_VECTOR{kOne / 4, 2 * kOne, kOne / 4}, -1, kRed));
    scenery.shapes.push_back(MakeC3dBox("BALE", QV_VECTOR{kOne, kOne / 2, kOne}, -1, kRed));
    scenery.shapes.push_back(MakeC3dBox("CONE", QV_VECTOR{kOne / 4, kOne / 2, kOne / 4}, -1, kRed));
    auto place = [&scenery](std::int16_t parent, std::uint16_t shape, std::uint32_t id, std::int32_t x, std::int32_t z) {
        C3dObjectSpec object;
        object.parent = parent;
        object.matrix = C3dPlacement(x, 0, z);
        object.id = id;
        object.drawFlag = 1;
        // With QV_C3D_NO_SHAPE the list of levels stays empty, and the object serves here only as
        // a parent.
        if (shape != QV_C3D_NO_SHAPE)
            object.levels = {shape};
        scenery.objects.push_back(object);
    };
    place(-1, 0, kNeverMovable | 3, 10 * kOne, 8 * kOne);
    place(-1, 1, 8, 38 * kOne, 14 * kOne);
    place(-1, 1, kKnockable | 8, 24 * kOne, 20 * kOne);
    for (const std::int32_t x : {22, 24, 26})
        place(-1, 2, kCone, x * kOne, 30 * kOne);
    place(-1, QV_C3D_NO_SHAPE, kNeverMovable, 10 * kOne, 40 * kOne);
    // Taken straight after the dummy is placed, while it is the last object, because the posts
    // need its index as their parent. Their positions are offsets from it: with the dummy at z =
    // 40 they stand at 39 and 41.
    const auto dummy = static_cast<std::int16_t>(scenery.objects.size() - 1);
    place(dummy, 0, kNeverMovable | 3, 0, -kOne);
    place(dummy, 0, kNeverMovable | 3, 0, kOne);
    const Bytes objects = WriteC3d(scenery);

    mkdata::DemoStageShape lesson{"", 0, 120 * kOne, 0, 200 * kOne, 0};
    lesson.schoolLines = 3;
    const Bytes reference = mkdata::MakeSchoolReferenceFile(lesson, 900, 20 * kOne);
    for (const std::uint8_t flags :
         {std::uint8_t{0}, fuzz::kCourseInSchool, std::uint8_t{fuzz::kCourseInSchool | fuzz::kCourseLooping}}) {
        // Flags, then the lengths of the walls and of the objects in two bytes each, low byte
        // first. The reference run comes last, so it needs no length, and is added only for the
        // school inputs.
        Bytes input = {flags, static_cast<std::uint8_t>(walls.size()), static_cast<std::uint8_t>(walls.size() >> 8),
                       static_cast<std::uint8_t>(objects.size()), static_cast<std::uint8_t>(objects.size() >> 8)};
        input.insert(input.end(), walls.begin(), walls.end());
        input.insert(input.end(), objects.begin(), objects.end());
        if (flags != 0)
            input.insert(input.end(), reference.begin(), reference.end());
        Seed("course_fuzz", "flags" + std::to_string(flags), input);
    }
}

// Movies are written by FFmpeg's libraries straight into their file.
void Movies()
{
    // The movie writer takes a path instead of giving back bytes, so Seed cannot be used; its
    // folder making and its && order are repeated here.
    const std::filesystem::path folder = gFolder / "avi_fuzz";
    std::filesystem::create_directories(folder);
    // One spec serves all three files and keeps its changes, so the narrow movie also has four
    // frames and no sound.
    mkdata::AviSpec spec;
    spec.frames = 4;
    gWritten = mkdata::WriteAviFile((folder / "tone").string(), spec) && gWritten;
    spec.sound = false;
    gWritten = mkdata::WriteAviFile((folder / "silent").string(), spec) && gWritten;
    // Narrower than the blocks of pixels that the conversion to the window's pixels works on.
    spec.width = 6;
    spec.height = 2;
    gWritten = mkdata::WriteAviFile((folder / "narrow").string(), spec) && gWritten;
}

void Records()
{
    GAME_INFO info{};
    InitialiseGameInfo(&info);
    Seed("settings_fuzz", "defaults", BytesOf(info));
    GAME_INFO played{};
    if (MakeTestSettings({"mode=championship", "skill=2", "name=DRIVER", "car=13", "record=90,180,270,360,450,540,630,720",
                          "school=2,4"},
                         &played))
        Seed("settings_fuzz", "played", BytesOf(played));

    REPLAY_HEADER header{};
    header.nMaxScenes = 1;
    header.nMaxFrames = 4;
    header.nScenes = 1;
    const REPLAY_FRAME_STATESAVE frames[] = {{{0, 1, 3, 0}}, {{0, 2, 1, 0}}};
    const std::int16_t counts[] = {2};
    Seed("replay_fuzz", "short", mkdata::MakeReplayFile(header, frames, counts));

    Seed("control_fuzz", "empty", Bytes(CONTROL_FILE_SIZE, 0));

    const std::string registry = "Language = 0\nHardware = 5\nCD Path = d:\\\n";
    Seed("registry_fuzz", "plain", Bytes(registry.begin(), registry.end()));
    const std::string written = "; edited by hand\r\nCDPath = e:\\\r\n\r\nHDPath = c:\\qvrally\\\r\n";
    Seed("registry_fuzz", "edited", Bytes(written.begin(), written.end()));

    // Files are named by length, here line16, line12 and line0, so two lines of equal length would
    // land in one file.
    for (const std::string line : {"d:\\mine\\hill.c3d", "-a b c d e f", ""})
        Seed("cmdline_fuzz", "line" + std::to_string(line.size()), Bytes(line.begin(), line.end()));
}

// The first byte picks the width of the display the slot is listed on; then the slot's file.
void SavedGames()
{
    Seed("saveslot_fuzz", "championship", Prefixed({0}, mkdata::SaveSlotBytes(mkdata::SavedChampionship(5, 3, 2, 11, "RESUMED"))));
    SaveSlotRecord special = mkdata::SavedChampionship(3, 2, 0, 13, "ELEVENCHARS");
    special.Game.uMode = static_cast<BYTE>(GAME_MODE_CHAMPIONSHIP | (2 << MODE_ARRANGEMENT_SHIFT) | MODE_SUPER_SPECIAL_EVENT);
    special.Game.aPlayers[1].uCarType = 4;
    Seed("saveslot_fuzz", "two-players-narrow", Prefixed({1}, mkdata::SaveSlotBytes(special)));
}

void NetworkRecords()
{
    DPMSG_SETSESSIONDESC message{DPSYS_SETSESSIONDESC, {}};
    message.dpDesc.dwSize = DPSESSIONDESC2_SIZE;
    // The name follows the structure as plain characters with a closing zero, so the message is
    // six bytes longer than the structure, whose own pointers stay null.
    Bytes desc = BytesOf(message);
    for (char c : std::string("RALLY"))
        desc.push_back(static_cast<std::uint8_t>(c));
    desc.push_back(0);
    Seed("link_fuzz", "session", desc);

    Seed("dplay_fuzz", "query", BytesOf(WireQuery{kWireMagic, WIRE_QUERY, {}}));
    Seed("dplay_fuzz", "answer", BytesOf(WireAnswer{kWireMagic, WIRE_ANSWER, {}, 2300, 0}));
    Seed("dplay_fuzz", "player", BytesOf(WirePlayer{WIRE_PLAYER_ADDED, 7, 1, 0, 2, 1, 0, "short", "long"}));
    Seed("dplay_fuzz", "data", BytesOf(WireData{WIRE_DATA, 7, 8, 0}));
    Seed("dplay_fuzz", "machine", BytesOf(WireMachine{WIRE_MACHINE_KNOWN, 2, 0x0100007F, 2301, 0}));
    Seed("dplay_fuzz", "probe", BytesOf(WireProbe{WIRE_PROBE}));

    NetChatMsg chat{NET_MSG_CHAT, "HOST:HELLO"};
    Seed("racemsg_fuzz", "chat", BytesOf(chat));
    CarStateMessage state{NET_MSG_CAR_STATE, {}};
    Seed("racemsg_fuzz", "state", BytesOf(state));
    // The numbers have sixteen fraction bits: 1 << 15 is a half and 1 << 14 a quarter. The last
    // two vectors are unit length and at right angles.
    const NET_CAR_STATE moving{{120 << 16, 2 << 16, -40 << 16}, {1 << 15, 0, 1 << 14}, {0, 12, 0}, 0,
                               {{1 << 16, 0, 0}, {0, 1 << 16, 0}}};
    Seed("racemsg_fuzz", "paused", BytesOf(CarStatePausedMessage{NET_MSG_CAR_STATE_PAUSED, {}, moving}));
    Seed("racemsg_fuzz", "marker", BytesOf(CarStateSplitMessage{NET_MSG_CAR_STATE_SPLIT, moving, 42, 3150}));
    Seed("racemsg_fuzz", "split", BytesOf(NetSplitTimeMsg{NET_MSG_SPLIT_TIME, 3, {}, 4567}));
    Seed("racemsg_fuzz", "start", BytesOf(NetStateMsg{NET_MSG_START, {}}));
}

// The session fuzz target's scripts: each step who sends where, then the record (see session.h).
using Step = std::pair<std::uint8_t, Bytes>;

// Each step is a byte of who and where, a byte of length, then the record. There is no count or
// end mark, so scripts can be joined end to end. A record must stay within 255 bytes: one of 260
// would be given length 4, and the rest would be taken for further steps.
Bytes Script(std::initializer_list<Step> steps)
{
    Bytes script;
    for (const Step& step : steps) {
        script.push_back(step.first);
        script.push_back(static_cast<std::uint8_t>(step.second.size()));
        script.insert(script.end(), step.second.begin(), step.second.end());
    }
    return script;
}

Bytes PlayerBytes(std::uint32_t kind, DPID id = 0, DPID next = 0)
{
    return BytesOf(WirePlayer{kind, id, 1, DP_OK, 2, 1, next, "STR", "STRANGER"});
}

Bytes DataBytes(const std::string& body)
{
    Bytes data = BytesOf(WireData{WIRE_DATA, 0, DPID_ALLPLAYERS, DPSEND_GUARANTEED});
    data.insert(data.end(), body.begin(), body.end());
    return data;
}

// A stranger joins and creates its player, sends messages, rejoins, asks and tells of machines,
// players and the session, and sends records of every kind to the host and the joined machine;
// or it hosts a session of its own and answers a machine's join, truthfully or not, and tells it
// of players of every id.
void Sessions()
{
    using fuzz::kStepHosting;
    using fuzz::kStepOwnIds;
    using fuzz::kStepSession;
    using fuzz::kStepToJoiner;
    // Joined into a step's first byte to name the second stranger; steps without it come from the
    // first.
    const std::uint8_t second = 1;
    const Bytes join = BytesOf(WireJoin{WIRE_JOIN, {}, {}, 0});
    const Bytes rejoin = BytesOf(WireJoin{WIRE_REJOIN, {}, {}, 0});
    const Bytes create = PlayerBytes(WIRE_CREATE_PLAYER);
    const Bytes probe = BytesOf(WireProbe{WIRE_PROBE});
    const Bytes probeAnswer = BytesOf(WireProbe{WIRE_PROBE_ANSWER});
    const Bytes machine = BytesOf(WireMachine{WIRE_MACHINE_KNOWN, 2, 0x0100007F, 2301, 0});
    const Bytes machineGone = BytesOf(WireMachine{WIRE_MACHINE_REMOVED, 1, 0x0100007F, 2301, 0});
    const Bytes desc = BytesOf(WireSessionDesc{WIRE_SESSION_DESC, {{}, {}, DPSESSION_MIGRATEHOST, 8, 3, "TAKEN"}});
    const Step joined{kStepSession, join};
    const Step player{0, create};
    Seed("session_fuzz", "join-player-data", Script({joined, player, {kStepOwnIds, DataBytes("HELLO")}}));
    Seed("session_fuzz", "empty-data", Script({joined, player, {kStepOwnIds, DataBytes("")}}));
    Seed("session_fuzz", "rejoin-known",
         Script({joined, player, {kStepToJoiner | kStepSession | kStepOwnIds, rejoin}, {kStepOwnIds, DataBytes("X")}}));
    Seed("session_fuzz", "rejoin-stranger",
         Script({{kStepToJoiner | kStepSession, rejoin}, {second | kStepSession, rejoin}}));
    Seed("session_fuzz", "probe", Script({joined, {0, probe}, {kStepToJoiner, probe}, {kStepToJoiner, probeAnswer}}));
    Seed("session_fuzz", "machine", Script({joined, {0, machine}, {0, machineGone}, {kStepToJoiner, machine}}));
    Seed("session_fuzz", "session-desc", Script({joined, {0, desc}, {kStepToJoiner, desc}}));
    Seed("session_fuzz", "destroy", Script({joined, player, {kStepOwnIds, PlayerBytes(WIRE_DESTROY_PLAYER)}, player}));
    Seed("session_fuzz", "two-strangers",
         Script({joined, player, {second | kStepSession, join}, {second, create}, {kStepOwnIds, DataBytes("ONE")},
                 {second | kStepOwnIds, DataBytes("TWO")}}));
    // 0xFFFFFFFF is the largest id, so the one after it wraps to 0, which the second record gives
    // as its next id.
    Seed("session_fuzz", "wrapping-ids",
         Script({joined, {0, PlayerBytes(WIRE_PLAYER_ADDED, 0xFFFFFFFF, 0xFFFFFFFF)},
                 {kStepToJoiner, PlayerBytes(WIRE_PLAYER_KNOWN, 0xFFFFFFFF, 0)}}));
    // One record of each kind, shared by the host, joiner and hosting scripts. They are sent in
    // this order, so a later record meets whatever state the earlier ones left.
    const Bytes kinds[] = {BytesOf(WireQuery{kWireMagic, WIRE_QUERY, {}}),
                           BytesOf(WireAnswer{kWireMagic, WIRE_ANSWER, {}, 2300, 0}),
                           join,
                           BytesOf(WireJoinAnswer{WIRE_JOIN_ANSWER, DP_OK, {}, 5, 0}),
                           create,
                           PlayerBytes(WIRE_CREATE_ANSWER, 9),
                           PlayerBytes(WIRE_PLAYER_ADDED, 9, 10),
                           PlayerBytes(WIRE_PLAYER_KNOWN, 9, 10),
                           PlayerBytes(WIRE_DESTROY_PLAYER, 1),
                           PlayerBytes(WIRE_PLAYER_REMOVED, 2),
                           desc,
                           DataBytes("BODY"),
                           machine,
                           machineGone,
                           rejoin,
                           probe,
                           probeAnswer};
    for (const std::uint8_t where : {std::uint8_t{0}, kStepToJoiner}) {
        Bytes script = Script({joined});
        for (const Bytes& record : kinds) {
            const Bytes step = Script({{static_cast<std::uint8_t>(where | kStepSession | kStepOwnIds), record}});
            script.insert(script.end(), step.begin(), step.end());
        }
        Seed("session_fuzz", where == 0 ? "every-kind-at-host" : "every-kind-at-joiner", script);
    }

    // The two numbers are the machine given to the joiner and the machine that is host.
    const auto answer = [](HRESULT result, DWORD machine, DWORD host) {
        return BytesOf(WireJoinAnswer{WIRE_JOIN_ANSWER, result, {{}, {}, DPSESSION_MIGRATEHOST, 8, 2, "STRANGE"},
                                      machine, host});
    };
    const auto hostPlayer = [](std::uint32_t kind, DPID id, DWORD machine) {
        return BytesOf(WirePlayer{kind, id, 0, DP_OK, 2, machine, id + 1, "HST", "HOST"});
    };
    const Step answered{kStepHosting, answer(DP_OK, 1, 0)};
    Seed("session_fuzz", "hosting-join",
         Script({{kStepHosting, hostPlayer(WIRE_PLAYER_KNOWN, 1, 0)}, {kStepHosting, machine}, answered,
                 {kStepHosting, hostPlayer(WIRE_PLAYER_ADDED, 4, 2)}, {kStepHosting, DataBytes("HELLO")}}));
    // Player 2 is said to be on machine 1, the number the answer then gives to the joiner itself.
    Seed("session_fuzz", "hosting-player-on-the-joiner",
         Script({{kStepHosting, hostPlayer(WIRE_PLAYER_KNOWN, 1, 0)}, {kStepHosting, hostPlayer(WIRE_PLAYER_KNOWN, 2, 1)},
                 answered}));
    // Machine and host are both 1, so the answer calls the joining machine its own host.
    Seed("session_fuzz", "hosting-joiner-named-host",
         Script({{kStepHosting, hostPlayer(WIRE_PLAYER_KNOWN, 1, 0)}, {kStepHosting, answer(DP_OK, 1, 1)}}));
    Seed("session_fuzz", "hosting-refused", Script({{kStepHosting, answer(DPERR_NONEWPLAYERS, 0, 0)}}));
    Bytes everyId = Script({answered});
    // Ids at the edges: 0 and the first two in use, the last below kPlayerIdLimit, the limit
    // itself, and the largest number, whose next id wraps to 0. Each is added and then removed.
    for (const DPID id : {DPID{0}, DPID{1}, DPID{2}, kPlayerIdLimit - 1, kPlayerIdLimit, ~DPID{0}}) {
        for (const std::uint32_t kind : {WIRE_PLAYER_ADDED, WIRE_PLAYER_REMOVED}) {
            const Bytes step = Script({{static_cast<std::uint8_t>(kStepHosting | kStepOwnIds), hostPlayer(kind, id, 0)}});
            everyId.insert(everyId.end(), step.begin(), step.end());
        }
    }
    Seed("session_fuzz", "hosting-players-of-every-id", everyId);
    Bytes everyKind = Script({answered});
    for (const Bytes& record : kinds) {
        const Bytes step = Script({{kStepHosting, record}});
        everyKind.insert(everyKind.end(), step.begin(), step.end());
    }
    Seed("session_fuzz", "hosting-every-kind", everyKind);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    // Must be set before the first writer runs, since each path is built from it. The writers
    // share only this and gWritten, so their order among themselves is free.
    gFolder = argv[1];
    Models();
    Images();
    Fonts();
    Palettes();
    Sounds();
    Texts();
    StageFiles();
    Records();
    SavedGames();
    NetworkRecords();
    Sessions();
    Course();
    Movies();
    return gWritten ? 0 : 1;
}
