/*
 * Plugs virtual joysticks into the host and reads them back through the winmm calls and through
 * DirectInput. The devices belong to the whole program and a new one takes the lowest free id, so
 * the fixture unplugs them all before and after each test; that is what lets tests count on ids
 * starting at 0. Most position queries go through Position, which prepares a fresh request, while
 * tests of bad sizes or untouched fields fill the structure themselves.
 */
#include "host/dinput/dinput.h"
#include "host/win32/registry.h"
#include "host/winmm/joystick.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Joysticks : public testing::Test {
protected:
    void SetUp() override { HostUnplugAllJoysticks(); }
    void TearDown() override { HostUnplugAllJoysticks(); }

    static MMRESULT Position(UINT id, JOYINFOEX* info, DWORD flags)
    {
        *info = JOYINFOEX{};
        // joyGetPosEx checks this size and refuses a structure whose size is wrong.
        info->dwSize = sizeof(JOYINFOEX);
        info->dwFlags = flags;
        return joyGetPosEx(id, info);
    }
};

TEST_F(Joysticks, AVirtualDeviceAnswersWithWhatWasSetAndOnlyTheFieldsAskedFor)
{
    const int id = HostPlugVirtualJoystick(6);
    ASSERT_EQ(id, 0);
    JOYINFOEX info;
    ASSERT_EQ(Position(0, &info, JOY_RETURNX | JOY_RETURNY | JOY_RETURNBUTTONS), JOYERR_NOERROR);
    // A device that has not been set rests at the middle of its 0 to 65535 range.
    EXPECT_EQ(info.dwXpos, 32768u);
    EXPECT_EQ(info.dwYpos, 32768u);

    // X goes to its lowest value and Y to its highest; 0x5 is binary 101, the first and third
    // buttons held.
    HostSetVirtualJoystick(id, 0, 65535, 0x5);
    info = JOYINFOEX{};
    info.dwSize = sizeof info;
    info.dwFlags = JOY_RETURNX;
    // A marker value: if the call wrote Y without being asked, the 7 would be gone.
    info.dwYpos = 7;
    ASSERT_EQ(joyGetPosEx(0, &info), JOYERR_NOERROR);
    EXPECT_EQ(info.dwXpos, 0u);
    EXPECT_EQ(info.dwYpos, 7u) << "Y was not asked for";
    ASSERT_EQ(Position(0, &info, JOY_RETURNALL), JOYERR_NOERROR);
    EXPECT_EQ(info.dwYpos, 65535u);
    EXPECT_EQ(info.dwButtons, 0x5u);
    EXPECT_EQ(info.dwPOV, JOY_POVCENTERED);

    JOYCAPSA caps{};
    ASSERT_EQ(joyGetDevCapsA(0, &caps, sizeof caps), JOYERR_NOERROR);
    EXPECT_EQ(caps.wNumButtons, 6u);
    EXPECT_EQ(caps.wXmax, 65535u);
}

TEST_F(Joysticks, QueriesThatCannotBeAnsweredAreRefused)
{
    HostPlugVirtualJoystick(2);
    JOYINFOEX info{};
    // Four bytes short of the full structure, which is refused even though device 0 is plugged in.
    info.dwSize = sizeof info - 4;
    EXPECT_EQ(joyGetPosEx(0, &info), JOYERR_PARMS);
    EXPECT_EQ(Position(1, &info, JOY_RETURNX), JOYERR_UNPLUGGED);
    // Ids run from 0 to kHostJoysticks - 1, so this is the first one out of range and a bad
    // parameter, whereas the empty slot 1 is merely unplugged.
    EXPECT_EQ(Position(kHostJoysticks, &info, JOY_RETURNX), JOYERR_PARMS);
    EXPECT_EQ(joyGetPosEx(0, nullptr), JOYERR_PARMS);
    JOYCAPSA caps{};
    EXPECT_EQ(joyGetDevCapsA(1, &caps, sizeof caps), JOYERR_UNPLUGGED);
    EXPECT_EQ(joyGetDevCapsA(0, &caps, sizeof caps - 1), JOYERR_PARMS);
    EXPECT_EQ(WinExec("control joy.cpl", 0), static_cast<UINT>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Joysticks, DevicesTakeTheLowestFreeIdAndAtMostSixteenFit)
{
    for (UINT n = 0; n < kHostJoysticks; ++n)
        EXPECT_EQ(HostPlugVirtualJoystick(2), static_cast<int>(n));
    EXPECT_EQ(HostPlugVirtualJoystick(2), -1);
    // Freeing an id in the middle shows that the next device fills the gap.
    HostUnplugJoystick(3);
    JOYINFOEX info;
    EXPECT_EQ(Position(3, &info, JOY_RETURNX), JOYERR_UNPLUGGED);
    EXPECT_EQ(HostPlugVirtualJoystick(2), 3);
}

// DirectInput calls this once for each device it finds. The reference is the vector to fill, and
// DIENUM_CONTINUE asks for the next device.
BOOL Collect(const DIDEVICEINSTANCEA* instance, LPVOID reference)
{
    static_cast<std::vector<DIDEVICEINSTANCEA>*>(reference)->push_back(*instance);
    return DIENUM_CONTINUE;
}

TEST_F(Joysticks, DirectInputEnumeratesInIdOrderAndTellsForceFeedback)
{
    HostPlugVirtualJoystick(4);
    HostPlugVirtualJoystick(8, true);
    IDirectInputA* directInput = nullptr;
    ASSERT_EQ(DirectInputCreateA(nullptr, DIRECTINPUT_VERSION, &directInput, nullptr), DI_OK);
    std::vector<DIDEVICEINSTANCEA> found;
    ASSERT_EQ(directInput->EnumDevices(DIDEVTYPE_JOYSTICK, Collect, &found, DIEDFL_ATTACHEDONLY), DI_OK);
    ASSERT_EQ(found.size(), 2u);

    std::vector<DWORD> flags;
    for (const DIDEVICEINSTANCEA& instance : found) {
        IDirectInputDeviceA* device = nullptr;
        ASSERT_EQ(directInput->CreateDevice(instance.guidInstance, &device, nullptr), DI_OK);
        IDirectInputDevice2A* device2 = nullptr;
        ASSERT_EQ(device->QueryInterface(IID_IDirectInputDevice2A, reinterpret_cast<LPVOID*>(&device2)), DI_OK);
        // QueryInterface took a reference of its own, so the device lives on through device2.
        device->Release();
        DIDEVCAPS caps{};
        caps.dwSize = sizeof caps;
        ASSERT_EQ(device2->GetCapabilities(&caps), DI_OK);
        flags.push_back(caps.dwFlags & DIDC_FORCEFEEDBACK);
        // The flags were pushed just above, so a size of 1 means the first device, with 4 buttons,
        // and 2 the second, with 8.
        EXPECT_EQ(caps.dwButtons, flags.size() == 1 ? 4u : 8u);
        device2->Release();
    }
    EXPECT_EQ(flags, (std::vector<DWORD>{0, DIDC_FORCEFEEDBACK}));

    // Collect appends, so the two earlier devices must go before the filtered count.
    found.clear();
    directInput->EnumDevices(DIDEVTYPE_JOYSTICK, Collect, &found, DIEDFL_FORCEFEEDBACK);
    EXPECT_EQ(found.size(), 1u);
    IDirectInputDeviceA* device = nullptr;
    EXPECT_EQ(directInput->CreateDevice(GUID{}, &device, nullptr), DIERR_DEVICENOTREG);
    EXPECT_EQ(device, nullptr);
    directInput->Release();
}

}  // namespace
