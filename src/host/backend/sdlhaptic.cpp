/*
 * Translates DirectInput force-feedback records into SDL haptic effects and plays them on the
 * device behind a joystick id. Opening an id stores its device in gaHaptics; the other calls look
 * it up there and do nothing, or return failure, while the slot is empty. Creating and changing an
 * effect share one translation, which picks the SDL type from the effect's GUID and rescales
 * DirectInput's 0..10000 levels and microseconds to SDL's 16-bit levels and milliseconds. The
 * number that creation returns is SDL's own effect id, which the later calls take.
 */
#include "host/backend/sdlhaptic.h"

#include "host/backend/sdljoystick.h"
#include "host/win32/output.h"
#include "host/winmm/joystick.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace {

constexpr int kConditionAxes = 3;
constexpr std::int64_t kNominal = DI_FFNOMINALMAX;

// Indexed by joystick id. A non-null slot owns its SDL handle until SdlHapticClose.
std::array<SDL_Haptic*, kHostJoysticks> gaHaptics{};

// The range check comes before the indexing, so an id such as -1 gives null.
SDL_Haptic* HapticOf(int joystickId)
{
    return joystickId >= 0 && joystickId < static_cast<int>(kHostJoysticks) ? gaHaptics[joystickId] : nullptr;
}

// SDL has no square wave: a sine is the nearest it renders.
struct SdlKind {
    const GUID* pKind;
    Uint16 uType;
};
const std::array<SdlKind, 11> kSdlKinds{{
    {&GUID_ConstantForce, SDL_HAPTIC_CONSTANT},
    {&GUID_RampForce, SDL_HAPTIC_RAMP},
    {&GUID_Square, SDL_HAPTIC_SINE},
    {&GUID_Sine, SDL_HAPTIC_SINE},
    {&GUID_Triangle, SDL_HAPTIC_TRIANGLE},
    {&GUID_SawtoothUp, SDL_HAPTIC_SAWTOOTHUP},
    {&GUID_SawtoothDown, SDL_HAPTIC_SAWTOOTHDOWN},
    {&GUID_Spring, SDL_HAPTIC_SPRING},
    {&GUID_Damper, SDL_HAPTIC_DAMPER},
    {&GUID_Inertia, SDL_HAPTIC_INERTIA},
    {&GUID_Friction, SDL_HAPTIC_FRICTION},
}};

Uint16 SdlType(const GUID& kind)
{
    for (const SdlKind& k : kSdlKinds) {
        if (*k.pKind == kind)
            return k.uType;
    }
    // No SDL kind is 0, so MakeEffect refuses an unknown GUID in its default case.
    return 0;
}

// A signed level of -10000..10000 under the effect's gain, as SDL's -32767..32767.
Sint16 Level(std::int64_t value, DWORD gain)
{
    // The arithmetic is signed 64-bit, so a negative value keeps its sign beside the unsigned
    // gain. 5000 at gain 5000 becomes 2500, then 8191.
    const std::int64_t scaled = value * gain / kNominal * 32767 / kNominal;
    // Values beyond the nominal range would not fit 16 bits: 20000 at full gain scales to 65534
    // and is held at 32767.
    return static_cast<Sint16>(std::clamp<std::int64_t>(scaled, -32767, 32767));
}

Uint16 UnsignedLevel(DWORD value)
{
    return static_cast<Uint16>(std::min<std::int64_t>(value, kNominal) * 0xFFFF / kNominal);
}

// Rounds down, so 999 microseconds become 0, and holds anything longer than 65535 ms at that
// value.
Uint16 Milliseconds(DWORD microseconds)
{
    return static_cast<Uint16>(std::min<DWORD>(microseconds / 1000, 0xFFFF));
}

// INFINITE has to be caught before the division, which would turn it into a finite 4294967 ms,
// about 72 minutes.
Uint32 Length(DWORD microseconds)
{
    return microseconds == INFINITE ? SDL_HAPTIC_INFINITY : microseconds / 1000;
}

SDL_HapticDirection Direction(const HOST_FF_PARAMETERS& p)
{
    SDL_HapticDirection direction{};
    direction.type = (p.dwFlags & DIEFF_POLAR) ? SDL_HAPTIC_POLAR : SDL_HAPTIC_CARTESIAN;
    // Axes without a given direction stay 0. The limit of 3 is the size of SDL's dir array.
    for (std::size_t axis = 0; axis < p.aDirection.size() && axis < 3; ++axis)
        direction.dir[axis] = p.aDirection[axis];
    return direction;
}

template <typename Record>
Record TypeSpecific(const HOST_FF_PARAMETERS& p, std::size_t index = 0)
{
    // A block too short for the record asked for leaves it all zero instead of reading past the
    // end. Record 1 needs at least two records' worth of bytes.
    Record record{};
    if (p.aTypeSpecific.size() >= (index + 1) * sizeof(Record))
        std::memcpy(&record, p.aTypeSpecific.data() + index * sizeof(Record), sizeof(Record));
    return record;
}

// The parts every kind shares but the condition: timing, trigger, direction and envelope.
template <typename Effect>
void Common(Effect& effect, Uint16 type, const HOST_FF_PARAMETERS& p)
{
    effect.type = type;
    effect.direction = Direction(p);
    effect.length = Length(p.dwDuration);
    // SDL counts trigger buttons from 1 and keeps 0 for none, so DIJOFS_BUTTON0 becomes 1.
    effect.button = p.dwTriggerButton == DIEB_NOTRIGGER ? 0 : static_cast<Uint16>(p.dwTriggerButton - DIJOFS_BUTTON0 + 1);
    effect.interval = Milliseconds(p.dwTriggerRepeatInterval);
    // Without an envelope the attack and fade fields keep the zeros MakeEffect wrote.
    if (!p.boEnvelope)
        return;
    effect.attack_length = Milliseconds(p.envelope.dwAttackTime);
    effect.attack_level = UnsignedLevel(p.envelope.dwAttackLevel);
    effect.fade_length = Milliseconds(p.envelope.dwFadeTime);
    effect.fade_level = UnsignedLevel(p.envelope.dwFadeLevel);
}

bool MakeEffect(const HOST_FF_PARAMETERS& p, SDL_HapticEffect* effect)
{
    // SDL_HapticEffect is a union and the cases fill only some fields, so the whole of it is
    // cleared first.
    std::memset(effect, 0, sizeof *effect);
    const Uint16 type = SdlType(p.guidKind);
    switch (type) {
    case SDL_HAPTIC_CONSTANT:
        Common(effect->constant, type, p);
        effect->constant.level = Level(TypeSpecific<DICONSTANTFORCE>(p).lMagnitude, p.dwGain);
        return true;
    case SDL_HAPTIC_RAMP: {
        Common(effect->ramp, type, p);
        const auto ramp = TypeSpecific<DIRAMPFORCE>(p);
        effect->ramp.start = Level(ramp.lStart, p.dwGain);
        effect->ramp.end = Level(ramp.lEnd, p.dwGain);
        return true;
    }
    case SDL_HAPTIC_SINE:
    case SDL_HAPTIC_TRIANGLE:
    case SDL_HAPTIC_SAWTOOTHUP:
    case SDL_HAPTIC_SAWTOOTHDOWN: {
        Common(effect->periodic, type, p);
        const auto periodic = TypeSpecific<DIPERIODIC>(p);
        effect->periodic.magnitude = Level(periodic.dwMagnitude, p.dwGain);
        effect->periodic.offset = Level(periodic.lOffset, p.dwGain);
        // Whole turns are dropped before the value is narrowed to 16 bits: 45000 hundredths of a
        // degree become 9000.
        effect->periodic.phase = static_cast<Uint16>(periodic.dwPhase % 36000);
        effect->periodic.period = Milliseconds(periodic.dwPeriod);
        return true;
    }
    case SDL_HAPTIC_SPRING:
    case SDL_HAPTIC_DAMPER:
    case SDL_HAPTIC_INERTIA:
    case SDL_HAPTIC_FRICTION: {
        // SDL's condition record has no envelope fields, so Common cannot be used on it.
        SDL_HapticCondition& c = effect->condition;
        c.type = type;
        c.length = Length(p.dwDuration);
        const std::size_t records = p.aTypeSpecific.size() / sizeof(DICONDITION);
        for (std::size_t axis = 0; axis < p.aAxes.size() && axis < kConditionAxes && records > 0; ++axis) {
            // With fewer records than axes the last one is reused, so a single record serves both
            // axes of a stick. The loop's test for records keeps records - 1 from wrapping at
            // zero.
            const auto condition = TypeSpecific<DICONDITION>(p, std::min(axis, records - 1));
            c.right_sat[axis] = UnsignedLevel(condition.dwPositiveSaturation);
            c.left_sat[axis] = UnsignedLevel(condition.dwNegativeSaturation);
            c.right_coeff[axis] = Level(condition.lPositiveCoefficient, p.dwGain);
            c.left_coeff[axis] = Level(condition.lNegativeCoefficient, p.dwGain);
            // A negative dead band is raised to 0 first; cast to DWORD it would become huge and
            // saturate at 65535.
            c.deadband[axis] = UnsignedLevel(static_cast<DWORD>(std::max<LONG>(condition.lDeadBand, 0)));
            // The offset is a position, not a force: passing the nominal maximum as gain keeps the
            // effect's own gain from moving the centre.
            c.center[axis] = Level(condition.lOffset, DI_FFNOMINALMAX);
        }
        return true;
    }
    default:
        return false;
    }
}

// Call it straight after the failing SDL call, before another one can replace the error text.
void Complain(const char* call)
{
    OutputDebugString((std::string(call) + ": " + SDL_GetError() + "\n").c_str());
}

}  // namespace

bool SdlHapticOpen(int joystickId)
{
    if (HapticOf(joystickId))
        return true;
    SDL_Joystick* joystick = SdlJoystickOfId(joystickId);
    // Asking first lets a joystick without force feedback fail quietly, with no debug line.
    if (!joystick || SDL_JoystickIsHaptic(joystick) != SDL_TRUE)
        return false;
    SDL_Haptic* haptic = SDL_HapticOpenFromJoystick(joystick);
    if (!haptic) {
        Complain("SDL_HapticOpenFromJoystick");
        return false;
    }
    gaHaptics[joystickId] = haptic;
    return true;
}

void SdlHapticClose(int joystickId)
{
    if (SDL_Haptic* haptic = HapticOf(joystickId)) {
        SDL_HapticClose(haptic);
        gaHaptics[joystickId] = nullptr;
    }
}

void SdlHapticCloseAll()
{
    for (int id = 0; id < static_cast<int>(kHostJoysticks); ++id)
        SdlHapticClose(id);
}

int SdlHapticCreate(int joystickId, const HOST_FF_PARAMETERS& parameters)
{
    SDL_Haptic* haptic = HapticOf(joystickId);
    SDL_HapticEffect effect;
    // The order matters: the device must exist before it is queried, and MakeEffect must have set
    // the type before it is tested against the device's feature bits.
    if (!haptic || !MakeEffect(parameters, &effect) || !(SDL_HapticQuery(haptic) & effect.type))
        return -1;
    const int id = SDL_HapticNewEffect(haptic, &effect);
    if (id < 0)
        Complain("SDL_HapticNewEffect");
    return id;
}

bool SdlHapticChange(int joystickId, int effect, const HOST_FF_PARAMETERS& parameters)
{
    SDL_Haptic* haptic = HapticOf(joystickId);
    SDL_HapticEffect record;
    return haptic && MakeEffect(parameters, &record) && SDL_HapticUpdateEffect(haptic, effect, &record) == 0;
}

bool SdlHapticRun(int joystickId, int effect, DWORD iterations)
{
    SDL_Haptic* haptic = HapticOf(joystickId);
    // A repeat count, not a time, so it is passed on without Length's division.
    const Uint32 times = iterations == INFINITE ? SDL_HAPTIC_INFINITY : iterations;
    return haptic && SDL_HapticRunEffect(haptic, effect, times) == 0;
}

void SdlHapticStop(int joystickId, int effect)
{
    if (SDL_Haptic* haptic = HapticOf(joystickId))
        SDL_HapticStopEffect(haptic, effect);
}

void SdlHapticDestroy(int joystickId, int effect)
{
    if (SDL_Haptic* haptic = HapticOf(joystickId))
        SDL_HapticDestroyEffect(haptic, effect);
}

void SdlHapticStopAll(int joystickId)
{
    if (SDL_Haptic* haptic = HapticOf(joystickId))
        SDL_HapticStopAll(haptic);
}

void SdlHapticSetGain(int joystickId, DWORD gain)
{
    SDL_Haptic* haptic = HapticOf(joystickId);
    // SDL's gain runs from 0 to 100: 7550 becomes 75, and anything above 10000 becomes 100.
    if (haptic && (SDL_HapticQuery(haptic) & SDL_HAPTIC_GAIN))
        SDL_HapticSetGain(haptic, static_cast<int>(std::min<DWORD>(gain, DI_FFNOMINALMAX) / 100));
}

int SdlHapticStatus(int joystickId, int effect)
{
    SDL_Haptic* haptic = HapticOf(joystickId);
    if (!haptic || !(SDL_HapticQuery(haptic) & SDL_HAPTIC_STATUS))
        return -1;
    return SDL_HapticGetEffectStatus(haptic, effect);
}
