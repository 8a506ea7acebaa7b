/*
 * Checks how display devices and their Direct3D devices are enumerated, and which of the four
 * resolutions are then offered. Some tests run GetDisplayCapabilities on the test window and ask
 * about the device it found. Others pass hand-made modes, device descriptions or memory figures
 * straight to the functions and callbacks, to reach cases this machine does not have. Hardware
 * class, chosen device and texture detail are global settings, so the tests that change them set
 * them back to 0 at the end.
 */
#include "engine/sys/displaycaps.h"

#include "common/engine_services.h"
#include "engine/3d/rendr.h"
#include "host/ddraw/ddraw_fixture.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Slots = std::vector<std::pair<DWORD, DWORD>>;

// Returns the slots as pairs, which compare directly with the expected list. The exact flag is
// needed for the call but is not passed on.
Slots FillSlots(const std::vector<MODE_SLOT>& modes, DWORD* count)
{
    MODE_SLOT slots[NUM_RESOLUTIONS] = {};
    bool exact = false;
    *count = QvFillModeSlots(modes.data(), static_cast<int>(modes.size()), slots, 8, &exact);
    Slots result;
    for (const MODE_SLOT& slot : slots) {
        result.emplace_back(slot.Width, slot.Height);
    }
    return result;
}

}  // namespace

TEST(DisplayModeSlots, ExactResolutionsTakeTheirSlotsAndTheRestFallBack)
{
    struct Case {
        std::vector<MODE_SLOT> modes;
        Slots slots;
        DWORD count;
    };
    // In the first case 512x384 is missing and its slot shows 640x480 instead. The count covers
    // modes that match a slot's resolution, repeats included: 640x480 three times gives 3. In the
    // last case 400x300 and 640x400 match no slot, so six modes give 4.
    const Case kCases[] = {
        {{{320, 240}, {640, 480}, {800, 600}}, {{320, 240}, {640, 480}, {640, 480}, {800, 600}}, 3},
        {{{640, 480}, {640, 480}, {640, 480}}, {{640, 480}, {640, 480}, {640, 480}, {640, 480}}, 3},
        {{{512, 384}}, {{512, 384}, {512, 384}, {512, 384}, {512, 384}}, 1},
        {{}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, 0},
        {{{320, 240}, {400, 300}, {512, 384}, {640, 400}, {640, 480}, {800, 600}},
         {{320, 240}, {512, 384}, {640, 480}, {800, 600}},
         4},
    };
    for (const Case& c : kCases) {
        DWORD count = 99;
        EXPECT_EQ(FillSlots(c.modes, &count), c.slots) << c.modes.size();
        EXPECT_EQ(count, c.count) << c.modes.size();
    }
}

TEST(DisplayCapabilities, TheDeviceIsEnumeratedOnceAndTheSettingIsCopiedIn)
{
    QvSetDisplayDevice(0);
    DISPLAYCAPS caps{};
    ASSERT_TRUE(GetDisplayCapabilities(&caps, TestWindow()));
    ASSERT_EQ(caps.uNumDevices, 1u);
    EXPECT_EQ(QvGetNumDisplayDevices(), 1);
    const DEVICECAPS& device = caps.aDevices[0];
    EXPECT_EQ(device.lpGuid, nullptr);
    EXPECT_EQ(device.uNum8BitModes, 4u);
    EXPECT_EQ(device.uNum16BitModes, 4u);
    EXPECT_EQ(device.a8BitModes[1].Width, 512u);
    EXPECT_EQ(device.a16BitModes[3].Height, 600u);
    // The video memory figure is a power of two at or above the reported total and the desktop.
    EXPECT_EQ(device.uVideoMemory & (device.uVideoMemory - 1), 0u);
    EXPECT_GE(device.uVideoMemory, QvGetDeviceVRAM(0));
    EXPECT_GT(QvGetDeviceVRAM(0), 5242880u);
    // Only one device was found, so index 3 has no memory to report and answers 0.
    EXPECT_EQ(QvGetDeviceVRAM(3), 0u);
    EXPECT_TRUE(QvHas320x24016Bit());

    // The setting is copied into the new record as it stands, although device 0 is the only one
    // found. The device facts are the same as in the first record.
    QvSetDisplayDevice(1);
    DISPLAYCAPS again{};
    ASSERT_TRUE(GetDisplayCapabilities(&again, TestWindow()));
    EXPECT_EQ(again.uChosenDisplayDevice, 1u);
    EXPECT_EQ(again.uChosenDevice, 1u);
    EXPECT_EQ(again.aDevices[0].uVideoMemory, device.uVideoMemory);
    QvSetDisplayDevice(0);
}

TEST(DisplayCapabilities, ANullRecordIsRefused)
{
    ReportCapture reports;
    EXPECT_FALSE(GetDisplayCapabilities(nullptr, TestWindow()));
    EXPECT_TRUE(reports.Has("GetDisplayCapabilities() : NULL DISPLAYCAPS Pointer"));
}

TEST(HardwareClass, AboveSevenIsStoredAsSixAndANegativeOneAllowsNoResolution)
{
    // 7 is a class of its own and is kept, while 9 becomes 6. A negative class is stored unchanged
    // and takes effect only when a resolution is asked for.
    const std::pair<int, int> kCases[] = {{9, 6}, {7, 7}, {0, 0}, {-2, -2}};
    for (auto [set, stored] : kCases) {
        QvSetHardwareClass(set);
        EXPECT_EQ(QvGetHardwareClass(), stored) << set;
    }
    DISPLAYCAPS caps{};
    // Fills in the device facts first, so the refusal below is owed to the negative class.
    GetDisplayCapabilities(&caps, TestWindow());
    QvSetHardwareClass(-2);
    EXPECT_FALSE(QvIsResolutionAllowed(0));
    QvSetHardwareClass(0);
}

TEST(HardwareClass, ResolutionsAllowedByClassAndTextureDetail)
{
    DISPLAYCAPS caps{};
    GetDisplayCapabilities(&caps, TestWindow());
    QvSetDisplayDevice(0);
    // The device has more than 5 MB of video memory; its hardware device is no tile renderer and
    // has alpha textures.
    struct Case {
        int hardwareClass;
        int low;
        bool allowed[NUM_RESOLUTIONS];
    };
    // Columns are class, low texture detail, and the answer for options 0 to 3. Class 2 shows the
    // effect of detail: nothing is allowed with full textures, and only the smallest mode with low
    // ones. Class 4 with low detail stops after the second mode, whereas class 5 allows all four
    // at either setting.
    const Case kCases[] = {
        {0, 0, {true, true, true, true}},   {7, 0, {true, true, true, true}},
        {1, 0, {true, true, true, true}},   {2, 0, {false, false, false, false}},
        {2, 1, {true, false, false, false}}, {3, 0, {false, false, false, false}},
        {4, 1, {true, true, false, false}},  {5, 0, {true, true, true, true}},
        {5, 1, {true, true, true, true}},    {6, 1, {true, false, false, false}},
    };
    for (const Case& c : kCases) {
        QvSetHardwareClass(c.hardwareClass);
        QvSetLowTextureDetail(c.low);
        for (int option = 0; option < NUM_RESOLUTIONS; ++option) {
            EXPECT_EQ(QvIsResolutionAllowed(option) != 0, c.allowed[option]) << c.hardwareClass << "/" << c.low << "/" << option;
        }
        // One past the last slot is refused, even for the classes that allow all four.
        EXPECT_FALSE(QvIsResolutionAllowed(NUM_RESOLUTIONS));
    }
    QvSetHardwareClass(0);
    QvSetLowTextureDetail(0);
}

namespace {

// A description with nothing but its size set, for a device without any capability.
D3DDEVICEDESC NoDevice()
{
    D3DDEVICEDESC desc{};
    desc.dwSize = sizeof(desc);
    return desc;
}

// Hands one device to the callback as Direct3D's enumeration would, with an empty emulation half,
// and returns the rating it leaves. The record is not cleared, so repeated calls on it show what a
// later device overwrites and what it keeps.
DWORD Rate(DEVICECAPS* device, D3DDEVICEDESC hardware)
{
    char text[] = "device";
    D3DDEVICEDESC emulation = NoDevice();
    EXPECT_EQ(Enum3DDevicesCallback(nullptr, text, text, &hardware, &emulation, device), D3DENUMRET_OK);
    return device->uRating;
}

}  // namespace

TEST(DisplayCapabilities, TheDriversHardwareDeviceSetsTheFlagsAndItsRampDeviceTheRating)
{
    DISPLAYCAPS caps{};
    ASSERT_TRUE(GetDisplayCapabilities(&caps, TestWindow()));
    const DEVICECAPS& device = caps.aDevices[0];
    EXPECT_EQ(QvHas3DHardware(), 1);
    EXPECT_TRUE(device.boTextureMapping);
    EXPECT_TRUE(device.boBilinear);
    EXPECT_TRUE(device.boTexturesInVideo);
    EXPECT_FALSE(device.boTexturesInSystem);
    EXPECT_TRUE(device.boZBuffer);
    EXPECT_EQ(device.uZBufferDepth, 16u);
    // The ramp device is enumerated after the hardware one and has the last word on the rating.
    EXPECT_EQ(device.uRating, 0u);
}

TEST(DisplayCapabilities, EachDirect3DDeviceOverwritesTheRatingWhileFlagsOnlyAccumulate)
{
    D3DDEVICEDESC everything = HardwareDeviceDescription();
    // Mip-linear filtering and textures in system memory, added to the plain hardware description,
    // raise the rating from 4 to 6.
    everything.dpcTriCaps.dwTextureFilterCaps |= D3DPTFILTERCAPS_LINEARMIPLINEAR;
    everything.dwDevCaps |= D3DDEVCAPS_TEXTURESYSTEMMEMORY;
    D3DDEVICEDESC deepZ = HardwareDeviceDescription();
    deepZ.dpcTriCaps.dwTextureFilterCaps = D3DPTFILTERCAPS_NEAREST;
    deepZ.dwDeviceZBufferBitDepth = DDBD_24 | DDBD_32;
    D3DDEVICEDESC untextured = HardwareDeviceDescription();
    // Linear filtering without a mipmapped mode does not count as texture mapping: the rating is 0
    // and not even the bilinear flag is set.
    untextured.dpcTriCaps.dwTextureFilterCaps = D3DPTFILTERCAPS_LINEAR;

    DEVICECAPS device{};
    EXPECT_EQ(Rate(&device, HardwareDeviceDescription()), 4u);
    // The empty description pulls the rating from 4 down to 0, yet the flags set by the first
    // device remain.
    EXPECT_EQ(Rate(&device, NoDevice()), 0u);
    EXPECT_TRUE(device.boTextureMapping);
    EXPECT_TRUE(device.boBilinear);
    EXPECT_EQ(Rate(&device, everything), 6u);
    EXPECT_TRUE(device.boTexturesInSystem);

    // A new record is needed, because flags never go back to false on one that has seen a better
    // device.
    DEVICECAPS plain{};
    EXPECT_EQ(Rate(&plain, untextured), 0u);
    EXPECT_FALSE(plain.boTextureMapping);
    EXPECT_FALSE(plain.boBilinear);
    // Nearest filtering rates 3 where the plain hardware description gets 4, and leaves the
    // bilinear flag off.
    EXPECT_EQ(Rate(&plain, deepZ), 3u);
    // Depths of 24 and 32 bits are both offered, and 24 is the one recorded.
    EXPECT_EQ(plain.uZBufferDepth, 24u);
    EXPECT_FALSE(plain.boBilinear);

    D3DDEVICEDESC noZ = HardwareDeviceDescription();
    noZ.dwDeviceZBufferBitDepth = 0;
    DEVICECAPS flat{};
    ReportCapture reports;
    // A missing z-buffer is reported and costs one point against the plain description's 4; the
    // device is still rated.
    EXPECT_EQ(Rate(&flat, noZ), 3u);
    EXPECT_FALSE(flat.boZBuffer);
    EXPECT_TRUE(reports.Has("Boh? This 3d-card has no z-buffer."));
}

TEST(DisplayCapabilities, DevicesAreStoredInEnumerationOrderAndAFourthIsRefused)
{
    // A fresh enumeration: the record holds no device yet, whatever an earlier one found.
    DISPLAYCAPS caps{};
    GUID second = {2, 0, 0, {}};
    GUID third = {3, 0, 0, {}};
    GUID fourth = {4, 0, 0, {}};
    char text[] = "card";
    EXPECT_TRUE(DDEnumCallBack(nullptr, text, text, &caps));
    EXPECT_TRUE(DDEnumCallBack(&second, text, text, &caps));
    EXPECT_TRUE(DDEnumCallBack(&third, text, text, &caps));
    ReportCapture reports;
    // Returning false also tells DirectDraw to stop enumerating.
    EXPECT_FALSE(DDEnumCallBack(&fourth, text, text, &caps));
    EXPECT_TRUE(reports.Has("Found more than 3 display devices!"));
    EXPECT_EQ(caps.uNumDevices, 3u);
    EXPECT_EQ(caps.aDevices[0].lpGuid, nullptr);
    // The pointer refers to the record's own copy of the GUID, since the caller's need not outlive
    // the callback. A plain copy of the whole record would therefore still point into the
    // original. The first device keeps its null pointer, which DirectDraw takes as the primary
    // display.
    ASSERT_EQ(caps.aDevices[1].lpGuid, &caps.aDevices[1].Guid);
    EXPECT_EQ(caps.aDevices[1].Guid.Data1, 2u);
    EXPECT_EQ(caps.aDevices[2].Guid.Data1, 3u);
}

namespace {

// Four megabytes of shared memory, a 640x480 desktop of 16 bits and the 640x480 mode, on a
// class that weighs memory; each case changes what it names.
QV_VRAM_FACTS SharedFourMegabytes()
{
    QV_VRAM_FACTS facts{};
    facts.nHardwareClass = 5;
    // The main and texture figures are equal here; the cases named split raise only the main one,
    // to 8388608. The desktop takes 640 * 480 * 2 = 614400 bytes.
    facts.uMainMemory = 4194304;
    facts.uTextureMemory = 4194304;
    facts.uDesktopBytes = 614400;
    facts.Mode = {640, 480};
    return facts;
}

}  // namespace

TEST(TextureMemory, TheDisplaySurfacesAndTheTextureEstimateMustFit)
{
    struct Case {
        const char* name;
        // Edits a fresh copy of the shared facts, so no case sees another's changes. The lambdas
        // capture nothing, which is what lets them convert to this plain pointer.
        void (*change)(QV_VRAM_FACTS&);
        int option;
        bool fits;
    };
    const Case kCases[] = {
        {"shared, full textures", [](QV_VRAM_FACTS&) {}, 2, false},
        {"shared, low detail", [](QV_VRAM_FACTS& f) { f.boLowTextureDetail = true; }, 2, true},
        {"palettised textures need half", [](QV_VRAM_FACTS& f) { f.boPalettisedTextures = true; }, 2, true},
        {"class 3 never uses the palettised estimate",
         [](QV_VRAM_FACTS& f) {
             f.boPalettisedTextures = true;
             // The same palettised textures fit on class 5 in the case above; the class alone
             // turns the answer round.
             f.nHardwareClass = 3;
         },
         2, false},
        {"class 6 always fits", [](QV_VRAM_FACTS& f) { f.nHardwareClass = 6; }, 2, true},
        {"class 0 800x600 needs more than 5 MB",
         [](QV_VRAM_FACTS& f) {
             f.nHardwareClass = 0;
             // Exactly 5 * 1048576 bytes is refused and one byte more, in the next case, is
             // accepted, so the limit itself is excluded.
             f.uMainMemory = 5242880;
         },
         3, false},
        {"class 0 800x600 with more", [](QV_VRAM_FACTS& f) { f.nHardwareClass = 0; f.uMainMemory = 5242881; }, 3, true},
        {"class 0 smaller modes always", [](QV_VRAM_FACTS& f) { f.nHardwareClass = 0; f.uMainMemory = 0; }, 2, true},
        {"split, textures do not fit",
         [](QV_VRAM_FACTS& f) { f.uMainMemory = 8388608; },
         2, false},
        {"split, low detail 800x600",
         [](QV_VRAM_FACTS& f) {
             f.uMainMemory = 8388608;
             f.boLowTextureDetail = true;
             f.Mode = {800, 600};
         },
         3, true},
        {"a tile renderer shares its texture memory",
         [](QV_VRAM_FACTS& f) {
             f.uMainMemory = 8388608;
             f.boLowTextureDetail = true;
             // The one difference from the case before, and enough to make the same low-detail
             // 800x600 mode no longer fit.
             f.boZBufferless = true;
             f.Mode = {800, 600};
         },
         3, false},
        {"less memory than the margin",
         [](QV_VRAM_FACTS& f) {
             // With nothing to subtract the surfaces and the margin from, the answer must be a
             // plain no rather than a wrapped-around large number.
             f.uMainMemory = f.uTextureMemory = 0;
             f.uDesktopBytes = 0;
         },
         0, false},
    };
    for (const Case& c : kCases) {
        QV_VRAM_FACTS facts = SharedFourMegabytes();
        c.change(facts);
        EXPECT_EQ(QvTextureMemoryFits(facts, c.option) != 0, c.fits) << c.name;
    }
}

TEST(TextureMemory, TheMachinesDeviceFitsEveryModeAndAnOptionBeyondTheFourDoesNot)
{
    DISPLAYCAPS caps{};
    ASSERT_TRUE(GetDisplayCapabilities(&caps, TestWindow()));
    QvSetDisplayDevice(0);
    // The two classes are judged differently: class 0 only asks for more than 5 MB at 800x600,
    // while class 5 weighs the surfaces and the texture estimate.
    for (int hardwareClass : {0, 5}) {
        QvSetHardwareClass(hardwareClass);
        for (int option = 0; option < NUM_RESOLUTIONS; ++option) {
            EXPECT_TRUE(QvEnoughTextureMemory(option)) << hardwareClass << "/" << option;
        }
        EXPECT_FALSE(QvEnoughTextureMemory(NUM_RESOLUTIONS));
        // -1 picks the highest mode when the display is set up, but here it is simply out of
        // range.
        EXPECT_FALSE(QvEnoughTextureMemory(-1));
    }
    QvSetHardwareClass(0);
}
