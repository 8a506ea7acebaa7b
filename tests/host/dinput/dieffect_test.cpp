/*
 * Exercises force-feedback effects through the DirectInput interfaces and checks each outcome from
 * two sides: the result code the caller gets, and the record the host keeps of the virtual
 * joystick. The fixture plugs in one joystick, finds it by enumeration and fills in a valid effect
 * record. A test then takes the device exclusively with Take, calls Create or spoils a copy of the
 * record, and reads HostGetFFDevice to see what reached the device.
 */
#include "host/dinput/dinput.h"
#include "host/dinput/ffdevice.h"
#include "host/winmm/joystick.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace {

// Stands in for a window handle and is only passed along; it must not be null, since
// SetCooperativeLevel refuses a null window.
const HWND kWindow = reinterpret_cast<HWND>(std::uintptr_t{0x1000});

// A DirectInput device on a force-feedback joystick, and a well-formed sine on both axes.
class Effects : public testing::Test {
protected:
    void SetUp() override
    {
        // The enumeration below stops at its first match, so a joystick left plugged in could be
        // found instead of this one.
        HostUnplugAllJoysticks();
        mJoystick = HostPlugVirtualJoystick(4, true);
        ASSERT_EQ(DirectInputCreateA(nullptr, DIRECTINPUT_VERSION, &mInput, nullptr), DI_OK);
        DIDEVICEINSTANCEA instance{};
        mInput->EnumDevices(
            DIDEVTYPE_JOYSTICK,
            [](const DIDEVICEINSTANCEA* found, LPVOID record) {
                *static_cast<DIDEVICEINSTANCEA*>(record) = *found;
                return DIENUM_STOP;
            },
            &instance, DIEDFL_FORCEFEEDBACK);
        IDirectInputDeviceA* first = nullptr;
        ASSERT_EQ(mInput->CreateDevice(instance.guidInstance, &first, nullptr), DI_OK);
        ASSERT_EQ(first->QueryInterface(IID_IDirectInputDevice2A, reinterpret_cast<LPVOID*>(&mDevice)), DI_OK);
        // QueryInterface added a reference of its own, so mDevice stays valid and holds the only
        // one left.
        first->Release();

        mEffect.dwSize = DIEFFECT_SIZE;
        mEffect.dwFlags = DIEFF_POLAR | DIEFF_OBJECTOFFSETS;
        mEffect.dwDuration = INFINITE;
        mEffect.dwGain = DI_FFNOMINALMAX;
        mEffect.dwTriggerButton = DIEB_NOTRIGGER;
        mEffect.cAxes = 2;
        // The record points into the fixture's own arrays, so a copy of mEffect shares them.
        mEffect.rgdwAxes = mAxes;
        mEffect.rglDirection = mDirection;
        mEffect.cbTypeSpecificParams = sizeof mPeriodic;
        mEffect.lpvTypeSpecificParams = &mPeriodic;
    }
    void TearDown() override
    {
        // Null when a test has already released the device itself.
        if (mDevice)
            mDevice->Release();
        mInput->Release();
        HostUnplugAllJoysticks();
    }
    // The order matters: Acquire is refused until a data format is set, and effects need the
    // exclusive level.
    void Take()
    {
        ASSERT_EQ(mDevice->SetDataFormat(&c_dfDIJoystick), DI_OK);
        ASSERT_EQ(mDevice->SetCooperativeLevel(kWindow, DISCL_EXCLUSIVE | DISCL_BACKGROUND), DI_OK);
        ASSERT_EQ(mDevice->Acquire(), DI_OK);
    }
    HRESULT Create(IDirectInputEffect** effect) { return mDevice->CreateEffect(GUID_Sine, &mEffect, effect, nullptr); }

    int mJoystick = -1;
    IDirectInputA* mInput = nullptr;
    IDirectInputDevice2A* mDevice = nullptr;
    DWORD mAxes[2] = {DIJOFS_X, DIJOFS_Y};
    // Polar angles are in hundredths of a degree, so 9000 is 90 degrees.
    LONG mDirection[2] = {9000, 0};
    // Magnitude 5000 is half the nominal maximum of 10000; the period of 20000 microseconds gives
    // 50 cycles a second.
    DIPERIODIC mPeriodic{5000, 0, 0, 20000};
    DIEFFECT mEffect{};
};

TEST_F(Effects, OnlyADeviceTakenExclusivelyMakesEffects)
{
    IDirectInputEffect* effect = nullptr;
    EXPECT_EQ(mDevice->Acquire(), DIERR_INVALIDPARAM);
    EXPECT_EQ(mDevice->SetDataFormat(nullptr), DIERR_INVALIDPARAM);
    EXPECT_EQ(mDevice->SetDataFormat(&c_dfDIJoystick), DI_OK);
    // A valid level names exactly one of exclusive and nonexclusive, exactly one of foreground and
    // background, and no other bit; each value here breaks that.
    for (DWORD level : {DWORD{0}, DISCL_EXCLUSIVE, DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_BACKGROUND,
                        DISCL_EXCLUSIVE | DISCL_FOREGROUND | DISCL_BACKGROUND, DISCL_EXCLUSIVE | DISCL_BACKGROUND | 0x10})
        EXPECT_EQ(mDevice->SetCooperativeLevel(kWindow, level), DIERR_INVALIDPARAM) << level;
    EXPECT_EQ(mDevice->SetCooperativeLevel(nullptr, DISCL_EXCLUSIVE | DISCL_BACKGROUND), DIERR_INVALIDPARAM);
    EXPECT_EQ(mDevice->SetCooperativeLevel(kWindow, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
    EXPECT_EQ(mDevice->Acquire(), DI_OK);
    EXPECT_EQ(Create(&effect), DIERR_NOTEXCLUSIVEACQUIRED);
    EXPECT_EQ(effect, nullptr);
    EXPECT_EQ(mDevice->SendForceFeedbackCommand(DISFFC_STOPALL), DIERR_NOTEXCLUSIVEACQUIRED);
    // A nonexclusive Acquire succeeds without opening the force-feedback side.
    EXPECT_EQ(HostGetFFDevice(mJoystick).nOpen, 0);
    EXPECT_EQ(mDevice->Unacquire(), DI_OK);

    Take();
    // Acquiring twice changes nothing, so the open count below stays at 1.
    EXPECT_EQ(mDevice->Acquire(), DI_NOEFFECT);
    EXPECT_EQ(HostGetFFDevice(mJoystick).nOpen, 1);
    EXPECT_EQ(mDevice->SendForceFeedbackCommand(DISFFC_STOPALL | DISFFC_RESET), DIERR_INVALIDPARAM);
    ASSERT_EQ(Create(&effect), DI_OK);
    effect->Release();
}

TEST_F(Effects, MalformedRecordsAreRefused)
{
    Take();
    LONG oneDirection[1] = {0};
    // Offset 8 is neither the X axis at 0 nor the Y axis at 4.
    DWORD badAxis[1] = {8};
    // The attack level of 20000 is twice the nominal maximum.
    DIENVELOPE envelope{sizeof(DIENVELOPE), 20000, 0, 0, 0};
    const std::function<void(DIEFFECT&)> faults[] = {
        [](DIEFFECT& e) { e.dwSize = sizeof(DIEFFECT) + 4; },
        [](DIEFFECT& e) { e.dwGain = DI_FFNOMINALMAX + 1; },
        [](DIEFFECT& e) { e.cAxes = 0; },
        [](DIEFFECT& e) { e.cAxes = 3; },
        [&](DIEFFECT& e) { e.cAxes = 1, e.rgdwAxes = badAxis; },
        [&](DIEFFECT& e) { e.cAxes = 1, e.rgdwAxes = badAxis + 0, e.rglDirection = oneDirection; },
        [](DIEFFECT& e) { e.dwFlags = DIEFF_OBJECTOFFSETS; },
        [](DIEFFECT& e) { e.dwFlags |= DIEFF_CARTESIAN; },
        [](DIEFFECT& e) { e.dwFlags = DIEFF_POLAR | DIEFF_OBJECTIDS; },
        [](DIEFFECT& e) { e.rglDirection = nullptr; },
        [&](DIEFFECT& e) { e.lpEnvelope = &envelope; },
        [](DIEFFECT& e) { e.cbTypeSpecificParams = sizeof(DICONDITION); },
        [](DIEFFECT& e) { e.lpvTypeSpecificParams = nullptr; },
    };
    for (std::size_t n = 0; n < std::size(faults); ++n) {
        // A fresh copy keeps faults from adding up, but its pointers still lead to the fixture's
        // arrays: a fault must replace a pointer, not write through it.
        DIEFFECT record = mEffect;
        faults[n](record);
        IDirectInputEffect* effect = nullptr;
        EXPECT_EQ(mDevice->CreateEffect(GUID_Sine, &record, &effect, nullptr), DIERR_INVALIDPARAM) << n;
        EXPECT_EQ(effect, nullptr);
    }
    IDirectInputEffect* effect = nullptr;
    // The record is valid here and only the effect GUID is unknown, which has its own error code.
    EXPECT_EQ(mDevice->CreateEffect(IID_IDirectInputDevice2A, &mEffect, &effect, nullptr), DIERR_DEVICENOTREG);
    EXPECT_EQ(mDevice->CreateEffect(GUID_Sine, nullptr, &effect, nullptr), DIERR_INVALIDPARAM);
    EXPECT_TRUE(HostGetFFDevice(mJoystick).aEffects.empty());

    // A change is checked against the effect as it stands: one direction for two axes is not.
    ASSERT_EQ(Create(&effect), DI_OK);
    DIEFFECT change{};
    change.dwSize = DIEFFECT_SIZE;
    change.dwFlags = DIEFF_POLAR;
    change.cAxes = 1;
    change.rglDirection = oneDirection;
    EXPECT_EQ(effect->SetParameters(&change, DIEP_DIRECTION), DIERR_INVALIDPARAM);
    EXPECT_EQ(effect->SetParameters(&change, 0x200), DIERR_INVALIDPARAM);
    // Both changes were refused before anything was passed to the device.
    EXPECT_EQ(HostGetFFDevice(mJoystick).aEffects[0].nChanges, 0);
    EXPECT_EQ(effect->Start(0, 0), DIERR_INVALIDPARAM);
    effect->Release();
}

TEST_F(Effects, AnEffectOutlivesItsDevice)
{
    Take();
    IDirectInputEffect* effect = nullptr;
    ASSERT_EQ(Create(&effect), DI_OK);
    ASSERT_EQ(effect->Start(1, 0), DI_OK);
    DWORD status = 0;
    EXPECT_EQ(effect->GetEffectStatus(&status), DI_OK);
    EXPECT_EQ(status, DIEGES_PLAYING);

    // This drops the test's last device reference while the effect is still playing.
    mDevice->Release();
    mDevice = nullptr;
    EXPECT_EQ(HostGetFFDevice(mJoystick).nOpen, 0);
    // The device is closed, yet the effect's entry stays until the effect itself is released.
    ASSERT_EQ(HostGetFFDevice(mJoystick).aEffects.size(), 1u);
    EXPECT_EQ(effect->Start(1, 0), DIERR_NOTEXCLUSIVEACQUIRED);
    EXPECT_EQ(effect->Stop(), DIERR_NOTEXCLUSIVEACQUIRED);
    EXPECT_EQ(effect->GetEffectStatus(&status), DI_OK);
    EXPECT_EQ(status, 0u);
    effect->Release();
    EXPECT_TRUE(HostGetFFDevice(mJoystick).aEffects.empty());
}

}  // namespace
