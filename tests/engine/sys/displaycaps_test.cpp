#include "engine/sys/displaycaps.h"

#include "common/engine_services.h"
#include "engine/3d/rendr.h"
#include "host/ddraw/ddraw_fixture.h"
#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Slots = std::vector<std::pair<DWORD, DWORD>>;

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
    EXPECT_EQ(QvGetDeviceVRAM(3), 0u);
    EXPECT_TRUE(QvHas320x24016Bit());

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
    const std::pair<int, int> kCases[] = {{9, 6}, {7, 7}, {0, 0}, {-2, -2}};
    for (auto [set, stored] : kCases) {
        QvSetHardwareClass(set);
        EXPECT_EQ(QvGetHardwareClass(), stored) << set;
    }
    DISPLAYCAPS caps{};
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
    // The device has more than 5 MB of video memory; the z-bufferless and alpha flags are clear.
    struct Case {
        int hardwareClass;
        int low;
        bool allowed[NUM_RESOLUTIONS];
    };
    const Case kCases[] = {
        {0, 0, {true, true, true, true}},   {7, 0, {true, true, true, true}},
        {1, 0, {true, true, true, true}},   {2, 0, {false, false, false, false}},
        {2, 1, {true, false, false, false}}, {3, 0, {false, false, false, false}},
        {4, 1, {true, true, false, false}},  {5, 0, {true, true, false, false}},
        {5, 1, {true, true, true, false}},   {6, 1, {true, false, false, false}},
    };
    for (const Case& c : kCases) {
        QvSetHardwareClass(c.hardwareClass);
        QvSetLowTextureDetail(c.low);
        for (int option = 0; option < NUM_RESOLUTIONS; ++option) {
            EXPECT_EQ(QvIsResolutionAllowed(option) != 0, c.allowed[option]) << c.hardwareClass << "/" << c.low << "/" << option;
        }
        EXPECT_FALSE(QvIsResolutionAllowed(NUM_RESOLUTIONS));
    }
    QvSetHardwareClass(0);
    QvSetLowTextureDetail(0);
}
