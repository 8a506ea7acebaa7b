/*
 * Drives the force-feedback module against a simulated DirectInput host: a test plugs in virtual
 * joysticks, makes Qv calls, then reads back the host's record of the device and its effects. The
 * module keeps its device and effect table between calls, so the fixture starts with no joysticks
 * and a main window set, and ends by running the registered destructors before unplugging. Effects
 * can be created once Start() or QvSearchControllers() has set the device up. An effect is known
 * in two ways, by the module's number and by its index in the host's list, and the two drift apart
 * after a refused creation.
 */
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/ffeed.h"
#include "engine/sys/input.h"
#include "engine/sys/main.h"
#include "host/dinput/ffdevice.h"
#include "host/winmm/joystick.h"
#include "support/report_capture.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Setup needs a non-null main window: with ghMainWindow null, QvInitForceFeedback() returns false
// even when a force-feedback joystick is plugged in.
const HWND kWindow = reinterpret_cast<HWND>(std::uintptr_t{0x1000});

// Copies typed records into raw bytes so they compare directly with the type-specific block the
// host stores. The length is compared too, so a block for one axis doesn't match a block for two.
template <typename Record>
std::vector<BYTE> Bytes(std::initializer_list<Record> records)
{
    std::vector<BYTE> bytes(records.size() * sizeof(Record));
    std::memcpy(bytes.data(), records.begin(), bytes.size());
    return bytes;
}

// The coefficient comes first in the arguments but the offset comes first in the record. One
// coefficient serves both sides of the axis, with saturation at 10000 and no dead band:
// Condition(4000, 10) gives {10, 4000, 4000, 10000, 10000, 0}.
DICONDITION Condition(LONG coefficient, LONG offset)
{
    return {offset, coefficient, coefficient, 10000, 10000, 0};
}

class ForceFeedback : public testing::Test {
protected:
    void SetUp() override
    {
        // With nothing plugged in, joystick numbers start from 0, which the first test relies on
        // when it expects its second joystick to be number 1.
        HostUnplugAllJoysticks();
        ghMainWindow = kWindow;
    }
    void TearDown() override
    {
        // The module lets go of its device in a registered destructor, so this runs while the
        // joystick is still plugged in.
        QvCallAllDestructors();
        ghMainWindow = nullptr;
        HostUnplugAllJoysticks();
    }

    // A force-feedback joystick, set up.
    void Start()
    {
        mJoystick = HostPlugVirtualJoystick(4, true);
        // A failed ASSERT here leaves Start() but not the test that called it, which carries on
        // with the failure recorded.
        ASSERT_TRUE(QvInitForceFeedback());
    }
    // Returns a copy of the host's record at this moment, so a test has to call it again to see
    // what a later Qv call did.
    HOST_FF_DEVICE Device() const { return HostGetFFDevice(mJoystick); }
    // The index is the position in the host's list, not the module's effect number. Past the end
    // it gives a blank record, so a missing effect shows as a failed expectation instead of a read
    // out of bounds.
    HOST_FF_EFFECT Effect(std::size_t index) const
    {
        const HOST_FF_DEVICE device = Device();
        return index < device.aEffects.size() ? device.aEffects[index] : HOST_FF_EFFECT{};
    }

    // Stays -1 until a joystick is plugged in. A test that doesn't call Start() has to set it
    // before using Device() or Effect().
    int mJoystick = -1;
};

TEST_F(ForceFeedback, SetUpTakesTheFirstForceFeedbackJoystickAndStopsItsEffects)
{
    HostPlugVirtualJoystick(4);
    Start();
    const int second = HostPlugVirtualJoystick(4, true);
    ReportCapture reports;
    // Lists the registered destructors as reports, which lets the test see that setup registered
    // its own.
    QvDumpDestructors();
    EXPECT_TRUE(reports.Has("(Force Feedback Destructor)"));
    // The plain joystick took number 0, so setup had to pass over it to reach the force-feedback
    // one.
    EXPECT_EQ(mJoystick, 1);
    EXPECT_EQ(Device().nOpen, 1);
    EXPECT_EQ(Device().dwLastCommand, DISFFC_STOPALL);
    EXPECT_EQ(HostGetFFDevice(0).nOpen, 0);
    EXPECT_EQ(HostGetFFDevice(second).nOpen, 0);
}

TEST_F(ForceFeedback, TheControllerSearchSetsItUp)
{
    HostPlugVirtualJoystick(4);
    // Start() isn't used here because it would call QvInitForceFeedback() itself, and the point is
    // that the controller search does so.
    mJoystick = HostPlugVirtualJoystick(4, true);
    QvSearchControllers(2);
    EXPECT_TRUE(QvHasForceFeedback());
    EXPECT_EQ(Device().nOpen, 1);
}

TEST_F(ForceFeedback, WithoutADeviceEveryCallIsAHarmlessNoOp)
{
    // Setup is refused for two separate reasons: first the one joystick has no force feedback,
    // then a suitable one is present but there is no main window.
    const int plain = HostPlugVirtualJoystick(4);
    ReportCapture reports;
    EXPECT_FALSE(QvInitForceFeedback());
    HostPlugVirtualJoystick(4, true);
    ghMainWindow = nullptr;
    EXPECT_FALSE(QvInitForceFeedback());

    // The numbers are one below the table, its first entry, and one past its end, since the table
    // holds ten effects.
    for (int n : {-1, 0, 10}) {
        QvStartEffect(n);
        QvStopEffect(n);
        EXPECT_EQ(QvSetEffectGain(n, 5000), E_INVALIDARG);
        EXPECT_EQ(QvSetEffectDirection(n, 9000), E_INVALIDARG);
        EXPECT_EQ(QvSetEffectDuration(n, 1000), E_INVALIDARG);
        EXPECT_EQ(QvSetEffectSamplePeriod(n, 1000), E_INVALIDARG);
        EXPECT_EQ(QvSetEffectGainAndDirection(n, 5000, 9000), E_INVALIDARG);
        EXPECT_EQ(QvSetEffectTiming(n, 5000, 1000), E_INVALIDARG);
        EXPECT_EQ(QvSetEffectTypeParams(n, 5000), E_INVALIDARG);
    }
    QvStopAllEffects();
    QvDeleteAllEffects();
    EXPECT_EQ(QvSetForceFeedbackGain(5000), E_INVALIDARG);
    EXPECT_EQ(QvCreatePeriodicEffect(1, 1000, 1000, 0, 5000, 0, 0, 0, 0, 0, -1), E_INVALIDARG);
    EXPECT_EQ(QvCreateConstantForceEffect(1000, 0, 5000, 0, 0, 0, 0, -1), E_INVALIDARG);
    EXPECT_EQ(QvCreateRampEffect(1000, 0, 0, 5000, 0, 0, 0, 0, -1), E_INVALIDARG);
    EXPECT_EQ(QvCreateSpringEffect(1000, 5000, 0, 0, 0, -1), E_INVALIDARG);
    EXPECT_EQ(QvCreateAdjustableSpringEffect(1000, 5000, 0, -1), E_INVALIDARG);
    // Calling the destructor with nothing to release still succeeds.
    EXPECT_EQ(ForceFeedbackDestructor(), TRUE);
    // Even -1 and 10 are silent here. The same numbers are reported as out of range once a device
    // is set up, so the check for a device comes before the range report.
    EXPECT_EQ(reports.Count(), 0);

    // A failed setup must not leave a destructor registered.
    QvDumpDestructors();
    EXPECT_FALSE(reports.Has("Force Feedback Destructor"));
    EXPECT_EQ(HostGetFFDevice(plain).nOpen, 0);
}

TEST_F(ForceFeedback, CreateDeviceRefusesMissingArgumentsAndAnEmptyEnumeration)
{
    IDirectInputA* input = nullptr;
    IDirectInputDevice2A* device = nullptr;
    EXPECT_EQ(QvCreateForceFeedbackDevice(nullptr, &input, &device), E_INVALIDARG);
    EXPECT_EQ(QvCreateForceFeedbackDevice(kWindow, nullptr, &device), E_INVALIDARG);
    EXPECT_EQ(QvCreateForceFeedbackDevice(kWindow, &input, nullptr), E_INVALIDARG);
    // A joystick without force feedback doesn't count, so the enumeration comes back empty. Both
    // output pointers stay null, which leaves the caller nothing to release.
    HostPlugVirtualJoystick(4);
    EXPECT_EQ(QvCreateForceFeedbackDevice(kWindow, &input, &device), DIERR_DEVICENOTREG);
    EXPECT_EQ(input, nullptr);
    EXPECT_EQ(device, nullptr);
}

TEST_F(ForceFeedback, TheEnumerationCallbackCopiesTheFirstJoystickWhole)
{
    DIDEVICEINSTANCEA other{};
    other.dwDevType = 2;
    DIDEVICEINSTANCEA joystick{};
    // The low byte of dwDevType is the device type, 4 for a joystick, and the next byte is a
    // subtype. A callback comparing the whole value with 4 would miss this one.
    joystick.dwDevType = 0x0104;
    std::strcpy(joystick.tszProductName, "Wheel");
    DIDEVICEINSTANCEA record{};
    // With no record to fill there is nothing to search for, so the enumeration is stopped at
    // once.
    EXPECT_EQ(EnumForceFeedbackDevicesCallback(&joystick, nullptr), DIENUM_STOP);
    EXPECT_EQ(EnumForceFeedbackDevicesCallback(&other, &record), DIENUM_CONTINUE);
    EXPECT_EQ(record.dwDevType, 0u);
    EXPECT_EQ(EnumForceFeedbackDevicesCallback(&joystick, &record), DIENUM_STOP);
    // Comparing the whole structure shows that the product name and the other fields came across,
    // not just the type.
    EXPECT_EQ(std::memcmp(&record, &joystick, sizeof record), 0);
}

// One creation call and the record the host should then hold. The axes, direction and
// type-specific block vary in length together, because a condition can act on one axis or on two.
struct KindCase {
    const char* name;
    std::function<HRESULT()> create;
    const GUID* kind;
    DWORD flags;
    std::vector<DWORD> axes;
    std::vector<LONG> direction;
    bool envelope;
    std::vector<BYTE> typeSpecific;
    // The host's form of the trigger button: an offset into the joystick state, where the buttons
    // start at byte 48, so button 2 becomes 50. A button argument of -1 becomes DIEB_NOTRIGGER.
    DWORD trigger;
};

TEST_F(ForceFeedback, EachKindIsMadeWithItsRecord)
{
    Start();
    // Periodic, constant and ramp effects give their direction as one polar angle, followed by a
    // zero. Conditions use Cartesian directions, here zero on each axis they act on.
    constexpr DWORD kPolar = DIEFF_POLAR | DIEFF_OBJECTOFFSETS;
    constexpr DWORD kCartesian = DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS;
    const std::vector<DWORD> xy{DIJOFS_X, DIJOFS_Y};
    const std::vector<DWORD> x{DIJOFS_X};
    const std::vector<DWORD> y{DIJOFS_Y};
    // The arguments all differ, so two that were swapped on the way to the device would show up in
    // the checks below.
    auto periodic = [](int kind) {
        return [kind] { return QvCreatePeriodicEffect(kind, 500000, 20000, 4500, 6000, -100, 1000, 2000, 3000, 4000, -1); };
    };
    // Kinds 2, 4 and 6 reuse the waveforms of 1, 3 and 5 with a shifted phase, in hundredths of a
    // degree: 9000, a quarter turn, makes a cosine of a sine, and 18000 turns a square or triangle
    // over.
    auto wave = [](DWORD phase) { return Bytes<DIPERIODIC>({{6000, -100, phase, 20000}}); };
    // In the conditions with two coefficients, a zero one drops its axis along with that axis's
    // offset: 4000 and 0 leave X alone, 0 and 3000 leave Y alone. When both are zero, both axes
    // are kept. The adjustable kinds act on X alone.
    const KindCase cases[] = {
        {"sine", periodic(1), &GUID_Sine, kPolar, xy, {4500, 0}, true, wave(0), DIEB_NOTRIGGER},
        {"cosine", periodic(2), &GUID_Sine, kPolar, xy, {4500, 0}, true, wave(9000), DIEB_NOTRIGGER},
        {"square", periodic(3), &GUID_Square, kPolar, xy, {4500, 0}, true, wave(0), DIEB_NOTRIGGER},
        {"square turned", periodic(4), &GUID_Square, kPolar, xy, {4500, 0}, true, wave(18000), DIEB_NOTRIGGER},
        {"triangle", periodic(5), &GUID_Triangle, kPolar, xy, {4500, 0}, true, wave(0), DIEB_NOTRIGGER},
        {"triangle turned", periodic(6), &GUID_Triangle, kPolar, xy, {4500, 0}, true, wave(18000), DIEB_NOTRIGGER},
        {"sawtooth up", periodic(7), &GUID_SawtoothUp, kPolar, xy, {4500, 0}, true, wave(0), DIEB_NOTRIGGER},
        {"sawtooth down", periodic(8), &GUID_SawtoothDown, kPolar, xy, {4500, 0}, true, wave(0), DIEB_NOTRIGGER},
        {"constant", [] { return QvCreateConstantForceEffect(500000, 27000, -7000, 1000, 2000, 3000, 4000, 2); },
         &GUID_ConstantForce, kPolar, xy, {27000, 0}, true, Bytes<DICONSTANTFORCE>({{-7000}}), 48 + 2},
        {"ramp", [] { return QvCreateRampEffect(500000, 18000, -3000, 3000, 1000, 2000, 3000, 4000, -1); },
         &GUID_RampForce, kPolar, xy, {18000, 0}, true, Bytes<DIRAMPFORCE>({{-3000, 3000}}), DIEB_NOTRIGGER},
        {"spring on both axes", [] { return QvCreateSpringEffect(500000, 4000, 10, 3000, 20, -1); }, &GUID_Spring,
         kCartesian, xy, {0, 0}, false, Bytes({Condition(4000, 10), Condition(3000, 20)}), DIEB_NOTRIGGER},
        {"spring on X", [] { return QvCreateSpringEffect(500000, 4000, 10, 0, 20, -1); }, &GUID_Spring, kCartesian, x,
         {0}, false, Bytes({Condition(4000, 10)}), DIEB_NOTRIGGER},
        {"inertia on Y", [] { return QvCreateInertiaEffect(500000, 0, 10, 3000, 20, 0); }, &GUID_Inertia, kCartesian,
         y, {0}, false, Bytes({Condition(3000, 20)}), 48},
        {"damper without coefficients", [] { return QvCreateDamperEffect(500000, 0, 10, 0, 20, -1); }, &GUID_Damper,
         kCartesian, xy, {0, 0}, false, Bytes({Condition(0, 10), Condition(0, 20)}), DIEB_NOTRIGGER},
        {"friction", [] { return QvCreateFrictionEffect(500000, 4000, 3000, -1); }, &GUID_Friction, kCartesian, xy,
         {0, 0}, false, Bytes({Condition(4000, 0), Condition(3000, 0)}), DIEB_NOTRIGGER},
        {"adjustable spring", [] { return QvCreateAdjustableSpringEffect(500000, 4000, 300, -1); }, &GUID_Spring,
         kCartesian, x, {0}, false, Bytes({Condition(4000, 300)}), DIEB_NOTRIGGER},
        {"adjustable damper", [] { return QvCreateAdjustableDamperEffect(500000, 4000, 300, -1); }, &GUID_Damper,
         kCartesian, x, {0}, false, Bytes({Condition(4000, 300)}), DIEB_NOTRIGGER},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        // There are 17 cases and room for ten effects, so the table has to be emptied as the loop
        // goes. It also puts the new effect at index 0.
        QvDeleteAllEffects();
        ASSERT_EQ(c.create(), DI_OK);
        ASSERT_EQ(Device().aEffects.size(), 1u);
        const HOST_FF_PARAMETERS p = Effect(0).parameters;
        EXPECT_TRUE(p.guidKind == *c.kind);
        EXPECT_EQ(p.dwFlags, c.flags);
        EXPECT_EQ(p.dwDuration, 500000u);
        // The creation calls take neither a sample period nor a gain, so these two values are the
        // module's own. The 20000 given to the periodic kinds is the period of the wave.
        EXPECT_EQ(p.dwSamplePeriod, 10000u);
        EXPECT_EQ(p.dwGain, 10000u);
        EXPECT_EQ(p.dwTriggerButton, c.trigger);
        EXPECT_EQ(p.dwTriggerRepeatInterval, 0u);
        EXPECT_EQ(p.aAxes, c.axes);
        EXPECT_EQ(p.aDirection, c.direction);
        EXPECT_EQ(p.boEnvelope, c.envelope);
        // Conditions are sent without an envelope, so its fields mean nothing for them.
        if (c.envelope) {
            EXPECT_EQ(p.envelope.dwAttackTime, 1000u);
            EXPECT_EQ(p.envelope.dwAttackLevel, 2000u);
            EXPECT_EQ(p.envelope.dwFadeTime, 3000u);
            EXPECT_EQ(p.envelope.dwFadeLevel, 4000u);
        }
        EXPECT_EQ(p.aTypeSpecific, c.typeSpecific);
    }
}

TEST_F(ForceFeedback, NumbersAreNeverReusedUntilAllAreDeleted)
{
    Start();
    ReportCapture reports;
    EXPECT_EQ(QvCreatePeriodicEffect(1, 1000, 1000, 0, 5000, 0, 0, 0, 0, 0, -1), DI_OK);
    // Refused by the device (an attack level past full) and by the module (no such kind).
    EXPECT_EQ(QvCreateConstantForceEffect(1000, 0, 5000, 0, 20000, 0, 0, -1), DIERR_INVALIDPARAM);
    EXPECT_EQ(QvCreatePeriodicEffect(9, 1000, 1000, 0, 5000, 0, 0, 0, 0, 0, -1), E_INVALIDARG);
    EXPECT_EQ(QvCreateConditionEffect(15, 1000, 100, 0, 0, 0, -1), E_INVALIDARG);
    EXPECT_EQ(QvCreateConstantForceEffect(1000, 0, 5000, 0, 0, 0, 0, -1), DI_OK);
    EXPECT_TRUE(reports.Has("QvCreatePeriodicEffect - Error - Unknown effect kind 9"));
    EXPECT_TRUE(reports.Has("QvCreateConditionEffect - Error - Unknown effect kind 15"));
    // The two refusals by the module are reported. The one by the device comes back as an error
    // code alone.
    EXPECT_EQ(reports.Count(), 2);

    // The five calls used up numbers 0 to 4, though just the first and the last made an effect.
    // Number 4 is therefore index 1 in the host's list.
    ASSERT_EQ(Device().aEffects.size(), 2u);
    for (int empty : {1, 2, 3}) {
        QvStartEffect(empty);
        EXPECT_EQ(QvSetEffectGain(empty, 100), E_INVALIDARG) << empty;
    }
    EXPECT_EQ(QvSetEffectGain(4, 2500), DI_OK);
    EXPECT_TRUE(Effect(1).parameters.guidKind == GUID_ConstantForce);
    EXPECT_EQ(Effect(1).parameters.dwGain, 2500u);
    // Starting the empty numbers must not have started a neighbouring effect.
    EXPECT_EQ(Effect(0).nStarts + Effect(1).nStarts, 0);

    // Emptying the table also sets the numbering back, so the ramp made next is number 0.
    QvDeleteAllEffects();
    EXPECT_TRUE(Device().aEffects.empty());
    EXPECT_EQ(QvCreateRampEffect(1000, 0, 0, 5000, 0, 0, 0, 0, -1), DI_OK);
    EXPECT_EQ(QvSetEffectGain(0, 1500), DI_OK);
    EXPECT_EQ(Effect(0).parameters.dwGain, 1500u);
}

TEST_F(ForceFeedback, AFullTableRefusesTheNextEffectWithAReport)
{
    Start();
    // The first spring has a coefficient of 0 on both axes, which still makes an effect and takes
    // a place.
    for (int n = 0; n < QV_MAX_EFFECTS; ++n)
        ASSERT_EQ(QvCreateSpringEffect(1000, 100 * n, 0, 0, 0, -1), DI_OK);
    ReportCapture reports;
    EXPECT_EQ(QvCreateAdjustableSpringEffect(1000, 5000, 0, -1), E_INVALIDARG);
    // The report names the function behind the adjustable kinds, not the one the test called.
    EXPECT_TRUE(reports.Has("QvCreateAdjustableConditionEffect - Error - No room for effect 10"));
    EXPECT_EQ(Device().aEffects.size(), 10u);
    // Number 9 is in range and in use, but it is a plain spring, so this fails because the effect
    // isn't adjustable.
    EXPECT_EQ(QvSetEffectTypeParams(9, 5000), E_INVALIDARG);
}

TEST_F(ForceFeedback, NumbersOutsideTheTableAreReported)
{
    Start();
    // Gives the last check a real effect to watch: a bad number that was clamped to 0 would touch
    // this one.
    ASSERT_EQ(QvCreateAdjustableSpringEffect(1000, 5000, 0, -1), DI_OK);
    struct Operation {
        const char* name;
        std::function<void(int)> call;
    };
    const Operation operations[] = {
        {"QvStartEffect", [](int n) { QvStartEffect(n); }},
        {"QvStopEffect", [](int n) { QvStopEffect(n); }},
        {"QvSetEffectGain", [](int n) { EXPECT_EQ(QvSetEffectGain(n, 1), E_INVALIDARG); }},
        {"QvSetEffectDirection", [](int n) { EXPECT_EQ(QvSetEffectDirection(n, 1), E_INVALIDARG); }},
        {"QvSetEffectDuration", [](int n) { EXPECT_EQ(QvSetEffectDuration(n, 1), E_INVALIDARG); }},
        {"QvSetEffectSamplePeriod", [](int n) { EXPECT_EQ(QvSetEffectSamplePeriod(n, 1), E_INVALIDARG); }},
        {"QvSetEffectGainAndDirection", [](int n) { EXPECT_EQ(QvSetEffectGainAndDirection(n, 1, 1), E_INVALIDARG); }},
        {"QvSetEffectTiming", [](int n) { EXPECT_EQ(QvSetEffectTiming(n, 1, 1), E_INVALIDARG); }},
        {"QvSetEffectTypeParams", [](int n) { EXPECT_EQ(QvSetEffectTypeParams(n, 1), E_INVALIDARG); }},
    };
    for (const Operation& operation : operations) {
        for (int n : {-1, QV_MAX_EFFECTS, 1000000}) {
            // A fresh capture for each call keeps the report of an earlier number from satisfying
            // this check.
            ReportCapture reports;
            operation.call(n);
            EXPECT_TRUE(reports.Has(std::string(operation.name) + " - Error - Effect " + std::to_string(n) + " out of range"))
                << operation.name << " " << n;
        }
    }
    const HOST_FF_EFFECT effect = Effect(0);
    EXPECT_EQ(effect.nChanges + effect.nStarts + effect.nStops, 0);
}

TEST_F(ForceFeedback, StartingAPlayingEffectDoesNotRestartIt)
{
    Start();
    // A duration of -1 reaches the device as INFINITE, so the effect can't run out between the two
    // starts.
    ASSERT_EQ(QvCreateConstantForceEffect(-1, 0, 5000, 0, 0, 0, 0, -1), DI_OK);
    EXPECT_EQ(Effect(0).parameters.dwDuration, INFINITE);
    QvStartEffect(0);
    QvStartEffect(0);
    EXPECT_EQ(Effect(0).nStarts, 1);
    EXPECT_EQ(Effect(0).dwIterations, 1u);
    EXPECT_TRUE(Effect(0).boPlaying);
    QvStopEffect(0);
    EXPECT_EQ(Effect(0).nStops, 1);
    EXPECT_FALSE(Effect(0).boPlaying);
    QvStartEffect(0);
    EXPECT_EQ(Effect(0).nStarts, 2);

    // Stopping everything costs one command to the device instead of a stop for each effect.
    const int commands = Device().nCommands;
    QvStopAllEffects();
    EXPECT_EQ(Device().nCommands, commands + 1);
    EXPECT_EQ(Device().dwLastCommand, DISFFC_STOPALL);
    EXPECT_FALSE(Effect(0).boPlaying);
    // The module has to notice that the device-wide stop ended this effect; if it still took it
    // for playing, this start would be swallowed.
    QvStartEffect(0);
    EXPECT_EQ(Effect(0).nStarts, 3);
}

TEST_F(ForceFeedback, ChangesReachTheDevice)
{
    Start();
    ASSERT_EQ(QvCreatePeriodicEffect(1, 1000000, 20000, 0, 5000, 0, 0, 0, 0, 0, -1), DI_OK);
    struct Change {
        const char* name;
        std::function<HRESULT()> change;
        DWORD flags;
        DWORD gain, duration, period;
        LONG angle;
    };
    // The rows build on one another: each lists the full state after its change, so their order
    // matters. QvSetEffectTiming() sets the gain and the sample period and leaves the duration at
    // 250000 from an earlier row.
    const Change changes[] = {
        {"gain", [] { return QvSetEffectGain(0, 4000); }, DIEP_GAIN, 4000, 1000000, 10000, 0},
        {"direction", [] { return QvSetEffectDirection(0, 9000); }, DIEP_DIRECTION, 4000, 1000000, 10000, 9000},
        {"duration", [] { return QvSetEffectDuration(0, 250000); }, DIEP_DURATION, 4000, 250000, 10000, 9000},
        {"sample period", [] { return QvSetEffectSamplePeriod(0, 5000); }, DIEP_SAMPLEPERIOD, 4000, 250000, 5000, 9000},
        {"gain and direction", [] { return QvSetEffectGainAndDirection(0, 7000, 27000); }, DIEP_GAIN | DIEP_DIRECTION,
         7000, 250000, 5000, 27000},
        {"timing", [] { return QvSetEffectTiming(0, 3000, 2000); }, DIEP_GAIN | DIEP_SAMPLEPERIOD, 3000, 250000, 2000,
         27000},
    };
    int count = 0;
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.change(), DI_OK);
        const HOST_FF_EFFECT effect = Effect(0);
        // A call that changes two settings still reaches the device as one change, carrying both
        // flags.
        EXPECT_EQ(effect.nChanges, ++count);
        EXPECT_EQ(effect.dwLastChange, c.flags);
        EXPECT_EQ(effect.parameters.dwGain, c.gain);
        EXPECT_EQ(effect.parameters.dwDuration, c.duration);
        EXPECT_EQ(effect.parameters.dwSamplePeriod, c.period);
        EXPECT_EQ(effect.parameters.aDirection, (std::vector<LONG>{c.angle, 0}));
        EXPECT_EQ(effect.parameters.dwFlags, DIEFF_POLAR | DIEFF_OBJECTOFFSETS);
        // The last 20000 is the period of the wave and must survive the changes of sample period.
        EXPECT_EQ(effect.parameters.aTypeSpecific, Bytes<DIPERIODIC>({{5000, 0, 0, 20000}}));
    }
    // 10000 is full gain, so 10001 is the first value refused. The effect keeps the 3000 set by
    // the last row.
    EXPECT_EQ(QvSetEffectGain(0, 10001), DIERR_INVALIDPARAM);
    EXPECT_EQ(Effect(0).parameters.dwGain, 3000u);

    EXPECT_EQ(QvSetForceFeedbackGain(6000), DI_OK);
    EXPECT_EQ(Device().dwGain, 6000u);
    EXPECT_EQ(QvSetForceFeedbackGain(10001), DIERR_INVALIDPARAM);
    EXPECT_EQ(Device().dwGain, 6000u);
}

TEST_F(ForceFeedback, TypeParamsChangeOnlyAnAdjustableCondition)
{
    Start();
    ASSERT_EQ(QvCreateAdjustableSpringEffect(-1, 4000, 300, -1), DI_OK);
    ASSERT_EQ(QvCreateSpringEffect(-1, 4000, 300, 0, 0, -1), DI_OK);
    EXPECT_EQ(QvSetEffectTypeParams(0, 8000), DI_OK);
    EXPECT_EQ(Effect(0).dwLastChange, DIEP_TYPESPECIFICPARAMS);
    // The condition is written anew from the coefficient, so the offset of 300 given at creation
    // becomes 0.
    EXPECT_EQ(Effect(0).parameters.aTypeSpecific, Bytes({Condition(8000, 0)}));
    EXPECT_EQ(Effect(0).parameters.aAxes, std::vector<DWORD>{DIJOFS_X});

    EXPECT_EQ(QvSetEffectTypeParams(1, 8000), E_INVALIDARG);
    // The refusal comes from the module, before anything is sent to the device.
    EXPECT_EQ(Effect(1).nChanges, 0);
    // A plain spring made under a number an adjustable one had is not adjustable.
    QvDeleteAllEffects();
    ASSERT_EQ(QvCreateSpringEffect(-1, 4000, 300, 0, 0, -1), DI_OK);
    EXPECT_EQ(QvSetEffectTypeParams(0, 8000), E_INVALIDARG);
    EXPECT_EQ(Effect(0).parameters.aTypeSpecific, Bytes({Condition(4000, 300)}));
}

TEST_F(ForceFeedback, TheCleanUpReleasesEverythingEveryTime)
{
    TempHome home;
    // The count at the end is taken from the log file, so logging is switched on and the log
    // opened before the device is set up.
    setenv("QV_LOG", "1", 1);
    ASSERT_EQ(QvOpenLog("c:\\error.txt"), 1);
    Start();
    ASSERT_EQ(QvCreatePeriodicEffect(1, 1000, 1000, 0, 5000, 0, 0, 0, 0, 0, -1), DI_OK);
    ASSERT_EQ(QvCreateSpringEffect(1000, 5000, 0, 0, 0, -1), DI_OK);
    QvStartEffect(0);
    QvCallAllDestructors();
    EXPECT_EQ(Device().nOpen, 0);
    EXPECT_TRUE(Device().aEffects.empty());
    // After the clean-up the calls behave as they do when no device was ever set up.
    QvStartEffect(0);
    EXPECT_EQ(QvSetEffectGain(0, 100), E_INVALIDARG);
    EXPECT_EQ(QvCreateSpringEffect(1000, 5000, 0, 0, 0, -1), E_INVALIDARG);
    EXPECT_EQ(ForceFeedbackDestructor(), TRUE);

    // Set up again after a clean-up, the device is released by the next one.
    ASSERT_TRUE(QvInitForceFeedback());
    ASSERT_EQ(QvCreateSpringEffect(1000, 5000, 0, 0, 0, -1), DI_OK);
    EXPECT_EQ(Device().nOpen, 1);
    QvCallAllDestructors();
    EXPECT_EQ(Device().nOpen, 0);
    EXPECT_TRUE(Device().aEffects.empty());

    QvCloseLog();
    unsetenv("QV_LOG");
    const std::string log = home.Read("c/error.txt");
    // Three runs: the first clean-up, the direct call with nothing left to release, and the
    // clean-up after setting up again. The log is closed by then, so the run in TearDown() isn't
    // among them.
    EXPECT_EQ(ReportCapture::Count(log, "Force Feedback Destructor done"), 3) << log;
}

TEST_F(ForceFeedback, SettingUpTwiceReportsAndLetsGoOfTheFirstDevice)
{
    Start();
    ASSERT_EQ(QvCreateSpringEffect(1000, 5000, 0, 0, 0, -1), DI_OK);
    ReportCapture reports;
    EXPECT_TRUE(QvInitForceFeedback());
    EXPECT_TRUE(reports.Has("Force feedback already initialized !"));
    // Had the first device been kept open, this would be 2.
    EXPECT_EQ(Device().nOpen, 1);
    EXPECT_TRUE(Device().aEffects.empty());
    EXPECT_EQ(QvCreateSpringEffect(1000, 5000, 0, 0, 0, -1), DI_OK);
    // The numbering starts over with the new device, so the spring just made is number 0.
    EXPECT_EQ(QvSetEffectGain(0, 100), DI_OK);
}

}  // namespace
