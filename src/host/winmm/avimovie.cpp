/*
 * Turns an AVI held in memory into timed pictures and one block of sound. HostOpenMovie lets the
 * demuxer read the bytes through ReadBytes and SeekBytes, and ReadPackets runs through the file
 * once: picture packets are kept compressed with their due times, sound is decoded on the spot.
 * HostMoviePictureAt later feeds the kept packets to the video decoder as the clock passes them,
 * and ToHostFrame converts what comes out. `next` and the decoder's inner state belong together,
 * so HostMovieRewind resets both. The bytes are not copied: they must stay valid while the demuxer
 * can read them.
 */
#include "host/winmm/avimovie.h"

#include "host/win32/output.h"
#include "host/winmm/ffmpeg.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr int kIoBufferSize = 4096;
// Used in two ways: squared it is the decoder's pixel limit (16,777,216), and ToHostFrame holds
// each side to it. A picture of 8192 by 1024 passes the first check and fails the second.
constexpr int kMaxSide = 4096;
// The sound track is decoded whole when the movie opens, resampled to the mixer's rate: a stream
// that claims a rate of a few samples a second would grow thousands of times over. What it may
// take is bounded by a length no movie of the game comes near.
constexpr int kMaxSoundSeconds = 600;
// Counted in single 16-bit values, two for each stereo sample: 600 * 22050 * 2 = 26,460,000, about
// 53 MB.
constexpr std::size_t kMaxSoundValues = std::size_t{kMaxSoundSeconds} * kHostMovieSoundRate * 2;
// Setting up the resampler takes time in proportion to the rate it comes from: a damaged stream
// that claims hundreds of millions of samples a second holds the game for many seconds. No sound
// is recorded faster than this.
constexpr int kMaxSoundRate = 192000;

// ReadBytes and SeekBytes keep position between 0 and size, so size - position cannot wrap.
struct MemoryReader {
    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t position;
};

// Hands out what is left when less than `wanted` remains: 10000 bytes read in blocks of 4096 come
// as 4096, 4096 and 1808, then the end is told by AVERROR_EOF, not by 0.
int ReadBytes(void* opaque, std::uint8_t* buffer, int wanted)
{
    auto* reader = static_cast<MemoryReader*>(opaque);
    const std::size_t left = reader->size - reader->position;
    const std::size_t count = std::min(left, static_cast<std::size_t>(wanted));
    if (count == 0)
        return AVERROR_EOF;
    std::memcpy(buffer, reader->bytes + reader->position, count);
    reader->position += count;
    return static_cast<int>(count);
}

std::int64_t SeekBytes(void* opaque, std::int64_t offset, int whence)
{
    auto* reader = static_cast<MemoryReader*>(opaque);
    // A question about the size, not a move: position stays where it is.
    if (whence == AVSEEK_SIZE)
        return static_cast<std::int64_t>(reader->size);
    std::int64_t base = 0;
    // AVSEEK_FORCE is a flag that may be set on top of the origin, so it is masked off before the
    // comparison.
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        base = static_cast<std::int64_t>(reader->position);
        break;
    case SEEK_END:
        base = static_cast<std::int64_t>(reader->size);
        break;
    default:
        return -1;
    }
    const std::int64_t target = base + offset;
    // The very end is a valid place, where the next read reports the end of the file. A refused
    // seek leaves position unchanged.
    if (target < 0 || target > static_cast<std::int64_t>(reader->size))
        return -1;
    reader->position = static_cast<std::size_t>(target);
    return target;
}

// Owns its packet but does not free it: ~HostMovie does. Copies, such as those the sort makes,
// share the pointer.
struct Picture {
    AVPacket* packet;
    std::int64_t milliseconds;
};

}  // namespace

// Everything one open movie holds. The pointers start as null and are filled step by step, so the
// destructor can clean up after an opening that stopped halfway.
struct HostMovie {
    MemoryReader reader{};
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* converted = nullptr;
    std::vector<Picture> pictures;
    // The first picture not yet sent to the decoder; equal to pictures.size() when all have been.
    std::size_t next = 0;
    std::int64_t lengthMs = 0;
    std::vector<std::int16_t> sound;

    ~HostMovie()
    {
        for (Picture& picture : pictures)
            Ff().av_packet_free(&picture.packet);
        Ff().av_frame_free(&frame);
        Ff().av_frame_free(&converted);
        Ff().sws_freeContext(scaler);
        Ff().avcodec_free_context(&video);
        // Closed before io, which it reads through. A context given its own pb leaves that pb to
        // its owner, so io is freed separately below.
        Ff().avformat_close_input(&format);
        if (io != nullptr) {
            // Taken from io rather than remembered from the opening, as the library may have put
            // another buffer in its place. avio_context_free does not free it.
            Ff().av_freep(&io->buffer);
            Ff().avio_context_free(&io);
        }
    }
};

namespace {

// Gives a decoder opened for the stream, which the caller must free, or null.
AVCodecContext* OpenDecoder(const AVStream* stream)
{
    const AVCodec* codec = Ff().avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr)
        return nullptr;
    AVCodecContext* context = Ff().avcodec_alloc_context3(codec);
    if (context == nullptr)
        return nullptr;
    // Nor may a picture be larger than the player shows.
    context->max_pixels = std::int64_t{kMaxSide} * kMaxSide;
    // avcodec_free_context also sets the pointer to null, so the return below reports the failure.
    if (Ff().avcodec_parameters_to_context(context, stream->codecpar) < 0 ||
        Ff().avcodec_open2(context, codec, nullptr) < 0)
        Ff().avcodec_free_context(&context);
    return context;
}

// Returns false so that SoundTrack::Open can fail with it in one statement. The movie still opens,
// without sound, unlike after RefuseLongSound.
bool LeaveOutFastSound()
{
    OutputDebugString(("Movie sound left out: its rate is above " + std::to_string(kMaxSoundRate) +
                       " samples a second\n")
                          .c_str());
    return false;
}

// The sound track, converted as it is read, into the one format the player hands the mixer.
class SoundTrack {
public:
    bool Open(const AVStream* stream)
    {
        context_ = OpenDecoder(stream);
        if (context_ == nullptr)
            return false;
        if (context_->sample_rate > kMaxSoundRate)
            return LeaveOutFastSound();
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        // The source format is read from the opened decoder, since opening it may be what settles
        // the sample format.
        if (Ff().swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_S16, kHostMovieSoundRate, &context_->ch_layout,
                                     context_->sample_fmt, context_->sample_rate, 0, nullptr) < 0 ||
            Ff().swr_init(resampler_) < 0)
            return false;
        frame_ = Ff().av_frame_alloc();
        return frame_ != nullptr;
    }

    // False when the sound would run past its bound.
    bool Decode(const AVPacket* packet, std::vector<std::int16_t>* out)
    {
        // A packet the decoder refuses is passed over and the track goes on. A null packet marks
        // the end and makes the decoder give up the frames it still holds.
        if (Ff().avcodec_send_packet(context_, packet) < 0)
            return true;
        while (Ff().avcodec_receive_frame(context_, frame_) == 0) {
            // An upper bound in samples per channel, which also counts what the resampler still
            // holds from earlier frames.
            const int room = Ff().swr_get_out_samples(resampler_, frame_->nb_samples);
            if (room <= 0)
                continue;
            // Checked before growing. out never exceeds kMaxSoundValues, so the subtraction cannot
            // wrap.
            if (2 * static_cast<std::size_t>(room) > kMaxSoundValues - out->size())
                return false;
            // Grows by the upper bound, converts straight into the new part, then cuts back to
            // what was made. A frame of 1024 samples at 44100 Hz ends as about 512 stereo samples,
            // 1024 values. A failed conversion counts as 0 and adds nothing.
            const std::size_t start = out->size();
            out->resize(start + 2 * static_cast<std::size_t>(room));
            auto* target = reinterpret_cast<std::uint8_t*>(out->data() + start);
            const int made = Ff().swr_convert(resampler_, &target, room,
                                              const_cast<const std::uint8_t**>(frame_->extended_data),
                                              frame_->nb_samples);
            out->resize(start + 2 * static_cast<std::size_t>(std::max(made, 0)));
        }
        return true;
    }

    ~SoundTrack()
    {
        Ff().av_frame_free(&frame_);
        Ff().swr_free(&resampler_);
        Ff().avcodec_free_context(&context_);
    }

private:
    AVCodecContext* context_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVFrame* frame_ = nullptr;
};

// Stamp 50 in a time base of 1/25 second becomes 2000.
std::int64_t Milliseconds(std::int64_t stamp, AVRational base)
{
    return Ff().av_rescale_q(stamp, base, AVRational{1, 1000});
}

// The false goes back through ReadPackets and makes HostOpenMovie return null.
bool RefuseLongSound()
{
    OutputDebugString(
        ("Movie refused: its sound track runs longer than " + std::to_string(kMaxSoundSeconds) + " seconds\n").c_str());
    return false;
}

// Reads every packet: the pictures' packets are kept for decoding as they fall due, the sound is
// decoded at once.
bool ReadPackets(HostMovie& movie, int videoIndex, int audioIndex)
{
    const AVStream* video = movie.format->streams[videoIndex];
    SoundTrack track;
    // When the track cannot be opened, its packets are skipped below and movie.sound stays empty.
    const bool sound = audioIndex >= 0 && track.Open(movie.format->streams[audioIndex]);
    AVRational rate = video->avg_frame_rate.num > 0 ? video->avg_frame_rate : video->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = AVRational{25, 1};
    // How long one picture lasts, rounded: 40 ms at 25 a second, 33 ms at 30000/1001. Kept at 1 or
    // more, since a very high rate would round to 0 and give unstamped pictures all the same time.
    const std::int64_t frameMs = std::max<std::int64_t>(1, Ff().av_rescale(1000, rate.den, rate.num));
    AVPacket* packet = Ff().av_packet_alloc();
    if (packet == nullptr)
        return false;
    while (Ff().av_read_frame(movie.format, packet) >= 0) {
        if (packet->stream_index == videoIndex) {
            // A packet without either stamp is timed by its place: the third picture at 40 ms each
            // falls due at 80.
            const std::int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            const std::int64_t ms = stamp != AV_NOPTS_VALUE ? Milliseconds(stamp, video->time_base)
                                                              : static_cast<std::int64_t>(movie.pictures.size()) * frameMs;
            // The clone holds its own reference to the data, so the unref at the end of the loop
            // does not take it away. Times before the start are raised to 0.
            movie.pictures.push_back({Ff().av_packet_clone(packet), std::max<std::int64_t>(ms, 0)});
            movie.lengthMs = std::max(movie.lengthMs, ms + frameMs);
        } else if (sound && packet->stream_index == audioIndex && !track.Decode(packet, &movie.sound)) {
            Ff().av_packet_free(&packet);
            return RefuseLongSound();
        }
        Ff().av_packet_unref(packet);
    }
    Ff().av_packet_free(&packet);
    // Brings out the last frames the sound decoder was holding back.
    if (sound && !track.Decode(nullptr, &movie.sound))
        return RefuseLongSound();
    // Two values make one stereo sample: 44100 values are 22050 samples, or 1000 ms. The movie
    // lasts as long as the longer of its pictures and its sound.
    const std::int64_t soundMs = static_cast<std::int64_t>(movie.sound.size() / 2) * 1000 / kHostMovieSoundRate;
    movie.lengthMs = std::max(movie.lengthMs, soundMs);
    // HostMoviePictureAt stops at the first picture that is not yet due, so the times must rise.
    // Pictures with equal times keep their order in the file.
    std::stable_sort(movie.pictures.begin(), movie.pictures.end(),
                     [](const Picture& a, const Picture& b) { return a.milliseconds < b.milliseconds; });
    return !movie.pictures.empty();
}

// The conversion's vector code writes whole blocks of pixels, on past the end of a row narrower
// than a block: it writes into a frame of the libraries' own padded rows, which the picture is
// copied out of, never straight into the caller's pixels.
bool HoldConverted(HostMovie& movie, int width, int height)
{
    // A reference to the movie's own pointer, so that freeing and allocating below change
    // movie.converted itself.
    AVFrame*& converted = movie.converted;
    if (converted != nullptr && converted->width == width && converted->height == height)
        return true;
    Ff().av_frame_free(&converted);
    converted = Ff().av_frame_alloc();
    if (converted == nullptr)
        return false;
    // av_frame_get_buffer works out the rows from these three fields, so they must be set first.
    converted->format = AV_PIX_FMT_BGR0;
    converted->width = width;
    converted->height = height;
    if (Ff().av_frame_get_buffer(converted, 0) < 0) {
        Ff().av_frame_free(&converted);
        return false;
    }
    return true;
}

// Converts movie.frame into tightly packed pixels of the same size. Every check comes before the
// first write to *out, so a refused frame leaves the caller's last picture as it was.
bool ToHostFrame(HostMovie& movie, HostFrame* out)
{
    const AVFrame* frame = movie.frame;
    if (frame->width <= 0 || frame->height <= 0 || frame->width > kMaxSide || frame->height > kMaxSide)
        return false;
    // Gives back the same scaler while size and format stay the same, otherwise frees it and makes
    // another. The result must therefore always replace movie.scaler.
    movie.scaler = Ff().sws_getCachedContext(movie.scaler, frame->width, frame->height,
                                             static_cast<AVPixelFormat>(frame->format), frame->width, frame->height,
                                             AV_PIX_FMT_BGR0, SWS_POINT, nullptr, nullptr, nullptr);
    if (movie.scaler == nullptr || !HoldConverted(movie, frame->width, frame->height))
        return false;
    const AVFrame* converted = movie.converted;
    Ff().sws_scale(movie.scaler, frame->data, frame->linesize, 0, frame->height, converted->data, converted->linesize);
    out->width = frame->width;
    out->height = frame->height;
    out->pixels.resize(static_cast<std::size_t>(frame->width) * frame->height);
    // Copied row by row because a padded row may be longer than width * 4 bytes, while the rows in
    // *out follow each other without a gap.
    for (int y = 0; y < frame->height; ++y)
        std::memcpy(out->pixels.data() + static_cast<std::size_t>(y) * frame->width,
                    converted->data[0] + static_cast<std::ptrdiff_t>(y) * converted->linesize[0],
                    static_cast<std::size_t>(frame->width) * 4);
    return true;
}

// A machine without FFmpeg's libraries plays no movie, and says so once.
bool HaveFfmpeg()
{
    static const bool have = [] {
        std::string why;
        if (OpenFfmpeg(&why) != nullptr)
            return true;
        HostWarn("no movies: " + why);
        return false;
    }();
    return have;
}

}  // namespace

// Defined here, where HostMovie is a complete type; users of the header see only its declaration.
void HostMovieDeleter::operator()(HostMovie* movie) const
{
    delete movie;
}

HostMoviePtr HostOpenMovie(const std::uint8_t* bytes, std::size_t size)
{
    // HaveFfmpeg must come before the first use of Ff(), whose pointers are null until the
    // libraries are open.
    if (bytes == nullptr || size == 0 || !HaveFfmpeg())
        return nullptr;
    // A broken movie is the caller's to report: the libraries' own messages would go to the terminal.
    Ff().av_log_set_level(AV_LOG_QUIET);
    HostMoviePtr movie(new HostMovie);
    // The reader lies inside the heap object, so the address given to io below stays good when the
    // HostMoviePtr is moved.
    movie->reader = {bytes, size, 0};
    auto* buffer = static_cast<std::uint8_t*>(Ff().av_malloc(kIoBufferSize));
    if (buffer == nullptr)
        return nullptr;
    movie->io = Ff().avio_alloc_context(buffer, kIoBufferSize, 0, &movie->reader, ReadBytes, nullptr, SeekBytes);
    if (movie->io == nullptr) {
        // No context has taken the buffer yet, so it is freed by hand. From here on ~HostMovie
        // clears up after each early return.
        Ff().av_free(buffer);
        return nullptr;
    }
    movie->format = Ff().avformat_alloc_context();
    if (movie->format == nullptr)
        return nullptr;
    // Set before opening, so that the demuxer reads through the callbacks and needs no file name.
    movie->format->pb = movie->io;
    const AVInputFormat* avi = Ff().av_find_input_format("avi");
    // On failure this frees the context and sets movie->format to null, which the destructor
    // accepts.
    if (Ff().avformat_open_input(&movie->format, nullptr, avi, nullptr) < 0)
        return nullptr;
    if (Ff().avformat_find_stream_info(movie->format, nullptr) < 0)
        return nullptr;
    const int videoIndex = Ff().av_find_best_stream(movie->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoIndex < 0)
        return nullptr;
    // Negative when there is no sound, which ReadPackets takes as a silent movie.
    const int audioIndex = Ff().av_find_best_stream(movie->format, AVMEDIA_TYPE_AUDIO, -1, videoIndex, nullptr, 0);
    movie->video = OpenDecoder(movie->format->streams[videoIndex]);
    movie->frame = Ff().av_frame_alloc();
    if (movie->video == nullptr || movie->frame == nullptr || !ReadPackets(*movie, videoIndex, audioIndex))
        return nullptr;
    return movie;
}

int HostMovieFrameCount(const HostMovie& movie)
{
    return static_cast<int>(movie.pictures.size());
}

std::int64_t HostMovieLengthMs(const HostMovie& movie)
{
    return movie.lengthMs;
}

// Every packet passed is decoded, since later pictures may build on earlier ones; *out ends up
// with the last. With pictures at 0, 40 and 80 ms and the first already shown, a call for 90
// decodes two and leaves the one of 80. An earlier time decodes nothing: only HostMovieRewind goes
// back.
bool HostMoviePictureAt(HostMovie& movie, std::int64_t milliseconds, HostFrame* out)
{
    bool shown = false;
    while (movie.next < movie.pictures.size() && movie.pictures[movie.next].milliseconds <= milliseconds) {
        // next moves on even when the packet is refused, so a damaged picture is skipped and not
        // tried again.
        if (Ff().avcodec_send_packet(movie.video, movie.pictures[movie.next++].packet) < 0)
            continue;
        // ToHostFrame stands first so that it runs for each frame, even when one has already been
        // shown.
        while (Ff().avcodec_receive_frame(movie.video, movie.frame) == 0)
            shown = ToHostFrame(movie, out) || shown;
    }
    return shown;
}

void HostMovieRewind(HostMovie& movie)
{
    movie.next = 0;
    // Without this the first pictures would be decoded on top of what the decoder remembers from
    // where it stopped.
    Ff().avcodec_flush_buffers(movie.video);
}

// The reference is good only as long as the movie is.
const std::vector<std::int16_t>& HostMovieSound(const HostMovie& movie)
{
    return movie.sound;
}
