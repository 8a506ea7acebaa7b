/*
 * Resamples, loops and mixes voices into 16-bit stereo. MixStart checks a region and sets up a
 * voice, whose position is a 32.32 fixed-point frame number. MixRender adds each voice to a block
 * of 32-bit sums through AddVoice and then clips them, while MixAdvance covers the same distance
 * without sound. Both step through Move, so looping and ending follow one set of rules. A voice is
 * playing while its source pointer is set, and the source must stay alive for that long.
 */
#include "host/mixer/mixcore.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int kFractionBits = 32;
constexpr int kDegreesInCircle = 360;
// Frames are mixed into a block of 32-bit sums, then clipped to 16 bits.
constexpr int kBlockFrames = 256;
// An advance is taken in parts so that frames x step stays within 64 bits.
constexpr std::uint64_t kAdvanceChunk = std::uint64_t{1} << 24;

std::uint64_t Fixed(std::uint32_t frames)
{
    return std::uint64_t{frames} << kFractionBits;
}

// The distance a voice moves per output frame. A 22050 Hz wave at an output rate of 44100 steps by
// half a frame, 2^31.
std::uint64_t StepOf(const MIX_VOICE& voice, int outputRate)
{
    const int frequency = voice.nFrequency > 0 ? voice.nFrequency : voice.pSource->nRate;
    return (static_cast<std::uint64_t>(frequency) << kFractionBits) / static_cast<std::uint64_t>(outputRate);
}

// Moves a playing voice on by a distance in 32.32 frames: each pass over the loop's end takes
// the voice back by the loop's length while repeats are left; the end silences it.
void Move(MIX_VOICE& voice, std::uint64_t distance)
{
    std::uint64_t position = voice.uPosition + distance;
    const std::uint64_t loopEnd = Fixed(voice.nLoopEnd);
    // For a loop from 100 to 200 and a position of 450, wraps is (450 - 200) / 100 + 1 = 3 and the
    // voice lands on 150. With 2 repeats left it goes back twice, to 250, and plays on from there.
    // MixStart keeps the loop at least one frame long, so the division has no zero divisor.
    if (voice.nLoopsLeft != 0 && position >= loopEnd) {
        const std::uint64_t length = loopEnd - Fixed(voice.nLoopStart);
        std::uint64_t wraps = (position - loopEnd) / length + 1;
        // The negative value for looping for ever is left as it is, so it doesn't run out.
        if (voice.nLoopsLeft > 0) {
            wraps = std::min(wraps, static_cast<std::uint64_t>(voice.nLoopsLeft));
            voice.nLoopsLeft -= static_cast<std::int64_t>(wraps);
        }
        position -= wraps * length;
    }
    if (position >= Fixed(voice.nEnd)) {
        MixStop(voice);
        return;
    }
    voice.uPosition = position;
}

// Brings both formats to the signed 16-bit range. An 8-bit 128 is silence, 0 becomes -32768 and
// 255 becomes 32512.
int SampleAt(const MIX_SOURCE& source, std::uint32_t frame, int channel)
{
    const int bytes = source.nBits / 8;
    const std::uint8_t* at =
        source.pData + (static_cast<std::size_t>(frame) * source.nChannels + channel) * static_cast<std::size_t>(bytes);
    if (bytes == 1)
        return (at[0] - 128) * 256;
    return static_cast<std::int16_t>(at[0] | at[1] << 8);
}

// The frame that follows in the play, which the sample between the two is taken towards.
std::uint32_t NextFrame(const MIX_VOICE& voice, std::uint32_t frame)
{
    // While repeats are left, the loop's last frame leads into its first, which keeps the join
    // smooth. At the end of the play the last frame leads into itself, so nothing past the end is
    // read.
    if (voice.nLoopsLeft != 0 && frame + 1 >= voice.nLoopEnd)
        return voice.nLoopStart;
    return frame + 1 < voice.nEnd ? frame + 1 : frame;
}

void AddVoice(MIX_VOICE& voice, int outputRate, std::int32_t* mix, int frames)
{
    if (!MixIsPlaying(voice))
        return;
    const MIX_SOURCE& source = *voice.pSource;
    const std::uint64_t step = StepOf(voice, outputRate);
    const int gains[2] = {voice.nLeftGain, voice.nRightGain};
    // Move can silence the voice halfway; the rest of the block then gets nothing from it.
    for (int f = 0; f < frames && MixIsPlaying(voice); ++f) {
        const auto frame = static_cast<std::uint32_t>(voice.uPosition >> kFractionBits);
        const std::uint32_t next = NextFrame(voice, frame);
        // The top 16 bits of the fraction are enough to blend by: from 100 towards 300 at 32768
        // gives 200.
        const std::int64_t fraction = (voice.uPosition >> 16) & 0xFFFF;
        for (int side = 0; side < 2; ++side) {
            // A mono wave feeds its one channel to both sides.
            const int channel = source.nChannels == 2 ? side : 0;
            const std::int64_t from = SampleAt(source, frame, channel);
            const std::int64_t to = SampleAt(source, next, channel);
            const std::int64_t sample = from + (to - from) * fraction / 65536;
            mix[2 * f + side] += static_cast<std::int32_t>(sample * voice.nVolume / kMixFullVolume * gains[side] /
                                                           kMixUnityGain);
        }
        Move(voice, step);
    }
}

}  // namespace

void MixStart(MIX_VOICE& voice, const MIX_SOURCE* source, int loops, const MIX_REGION& region)
{
    // Stopping first means each early return below leaves the voice silent rather than on its old
    // sound.
    MixStop(voice);
    if (source == nullptr || source->nFrames == 0)
        return;
    const std::uint32_t end = region.nEnd == 0 || region.nEnd > source->nFrames ? source->nFrames : region.nEnd;
    if (region.nStart >= end)
        return;
    voice.nEnd = end;
    voice.nLoopEnd = region.nLoopEnd == 0 || region.nLoopEnd > end ? end : region.nLoopEnd;
    // A loop start that isn't before the loop end falls back to frame 0, which keeps the length
    // Move divides by above zero.
    voice.nLoopStart = region.nLoopStart < voice.nLoopEnd ? region.nLoopStart : 0;
    voice.nLoopsLeft = loops < 0 ? kMixLoopForever : loops;
    voice.uPosition = Fixed(region.nStart);
    // Setting the source is what makes the voice play, once the region has been accepted.
    voice.pSource = source;
}

// Volume, gains and frequency stay for the next play.
void MixStop(MIX_VOICE& voice)
{
    voice.pSource = nullptr;
}

bool MixIsPlaying(const MIX_VOICE& voice)
{
    return voice.pSource != nullptr;
}

void MixSetPan(MIX_VOICE& voice, int azimuth)
{
    // Turns down the ear away from the sound and leaves the near one whole. At 30 degrees the sine
    // is 0.5, so left gets 16384 and right 32768; at -90 or 270 right gets 0.
    const double pan = std::sin((azimuth % kDegreesInCircle) * std::numbers::pi / 180.0);
    voice.nLeftGain = pan > 0 ? static_cast<int>(std::lround((1.0 - pan) * kMixUnityGain)) : kMixUnityGain;
    voice.nRightGain = pan < 0 ? static_cast<int>(std::lround((1.0 + pan) * kMixUnityGain)) : kMixUnityGain;
}

void MixAdvance(MIX_VOICE* voices, int count, std::uint64_t frames, int outputRate)
{
    for (int i = 0; i < count; ++i) {
        MIX_VOICE& voice = voices[i];
        if (!MixIsPlaying(voice))
            continue;
        const std::uint64_t step = StepOf(voice, outputRate);
        for (std::uint64_t left = frames; left > 0 && MixIsPlaying(voice);) {
            // At the limits the header gives, a step is about 131 frames and a part about 2.2 *
            // 10^9, which with a position below 2^30 stays under the 2^32 whole frames that fit.
            const std::uint64_t part = std::min(left, kAdvanceChunk);
            Move(voice, part * step);
            left -= part;
        }
    }
}

void MixRender(MIX_VOICE* voices, int count, int outputRate, std::int16_t* stereo, int frames)
{
    for (int done = 0; done < frames; done += kBlockFrames) {
        const int block = std::min(kBlockFrames, frames - done);
        std::int32_t mix[2 * kBlockFrames] = {};
        for (int i = 0; i < count; ++i)
            AddVoice(voices[i], outputRate, mix, block);
        // Clipping waits until every voice is in: two at 30000 sum to 60000 and come out as 32767.
        // Without a playing voice the output is zeros.
        for (int k = 0; k < 2 * block; ++k)
            stereo[2 * done + k] = static_cast<std::int16_t>(std::clamp(mix[k], -32768, 32767));
    }
}
