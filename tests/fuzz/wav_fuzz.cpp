// Sound files: the mixer's reading of a wave file, and a sample loaded, played and streamed by
// the sound module. The first byte picks the sample format asked for; the rest is the file.
#include "fuzz/support.h"

#include "engine/sys/qsnd.h"
#include "host/mixer/wavefile.h"

#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    WAVE_FILE_LAYOUT layout{};
    ReadWaveLayout(std::span<const std::uint8_t>(data + 1, size - 1), &layout);
    fuzz::Round round;
    const std::string path = fuzz::Place("input.wav", data + 1, size - 1);
    QvInitQSound();
    QvOpenQChannel(0);
    const int rates[] = {11025, 22050, 44100, 8000};
    const int sample = QvLoadQSample(path.c_str(), rates[data[0] & 3], data[0] & 4 ? 16 : 8, (data[0] >> 3) & 1);
    if (sample >= 0)
        QvPlayQSampleEx(sample, 0, 0, data[0] >> 4, 0, 0, 0);
    QvSetUpQStream(path.c_str());
    return 0;
}
