/*
 * Encodes generated pictures and a tone with FFmpeg's libraries, reached through Ff(), and muxes
 * them into one AVI file. WriteAviFile allocates the muxer, lets OpenEncoder add a stream for each
 * encoder, opens the file and writes the header, which needs those streams; then come all the
 * pictures, the sound if wanted, and the trailer. Pictures and sound both pass through Send, which
 * encodes a frame and hands the finished packets to the muxer. A Writer holds the shared FFmpeg
 * objects across these steps and frees them however far the work came.
 */
#include "mkdata/avi.h"

#include "mkdata/fon.h"
#include "mkdata/wav.h"

#include "host/winmm/ffmpeg.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <cstdio>
#include <vector>

namespace mkdata {

namespace {

constexpr int kSoundRate = 22050;
constexpr int kSoundChunk = 1024;

// The objects of one file being written, released in any state.
struct Writer {
    // The destructor relies on these nulls: a step that failed or never ran leaves its pointer
    // null, and FFmpeg's free calls accept that.
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;

    ~Writer()
    {
        Ff().av_packet_free(&packet);
        Ff().av_frame_free(&frame);
        Ff().avcodec_free_context(&video);
        Ff().avcodec_free_context(&audio);
        // The file handle hangs on the format context, so it is closed before the context is
        // freed.
        if (format != nullptr && format->pb != nullptr)
            Ff().avio_closep(&format->pb);
        Ff().avformat_free_context(format);
    }
};

// Returns an opened encoder that the caller owns, or null with the context already freed. The new
// stream belongs to w.format and goes with it.
AVCodecContext* OpenEncoder(Writer& w, AVCodecID id, AVStream** stream, void (*configure)(AVCodecContext*, const AviSpec&),
                            const AviSpec& spec)
{
    const AVCodec* codec = Ff().avcodec_find_encoder(id);
    if (codec == nullptr)
        return nullptr;
    AVCodecContext* context = Ff().avcodec_alloc_context3(codec);
    if (context == nullptr)
        return nullptr;
    configure(context, spec);
    // Some containers keep the codec's headers apart from the packets; the encoder must learn this
    // before avcodec_open2.
    if (w.format->oformat->flags & AVFMT_GLOBALHEADER)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    *stream = Ff().avformat_new_stream(w.format, nullptr);
    // The parameters are copied only after opening, because opening may fill in further ones.
    if (*stream == nullptr || Ff().avcodec_open2(context, codec, nullptr) < 0 ||
        Ff().avcodec_parameters_from_context((*stream)->codecpar, context) < 0) {
        Ff().avcodec_free_context(&context);
        return nullptr;
    }
    (*stream)->time_base = context->time_base;
    return context;
}

void ConfigureVideo(AVCodecContext* c, const AviSpec& spec)
{
    c->width = spec.width;
    c->height = spec.height;
    // One tick is one picture, so WritePictures can use the picture's number as its timestamp.
    c->time_base = AVRational{1, spec.framesPerSecond};
    c->framerate = AVRational{spec.framesPerSecond, 1};
    c->pix_fmt = AV_PIX_FMT_YUVJ420P;
    c->gop_size = 1;
}

void ConfigureAudio(AVCodecContext* c, const AviSpec&)
{
    c->sample_fmt = AV_SAMPLE_FMT_S16;
    c->sample_rate = kSoundRate;
    c->ch_layout = AV_CHANNEL_LAYOUT_MONO;
    // One tick is one sample, so WriteSound can use a sample's index as its timestamp.
    c->time_base = AVRational{1, kSoundRate};
}

// Encodes one frame and writes each packet that is ready; a null frame flushes the encoder at the
// end of its stream.
bool Send(Writer& w, AVCodecContext* context, AVStream* stream, const AVFrame* frame)
{
    if (Ff().avcodec_send_frame(context, frame) < 0)
        return false;
    for (;;) {
        const int result = Ff().avcodec_receive_packet(context, w.packet);
        // Wanting more input and being fully flushed both end the drain normally; other negative
        // results are errors.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0)
            return false;
        // Writing the header may change the stream's time base, so timestamps are converted from
        // the encoder's ticks here.
        Ff().av_packet_rescale_ts(w.packet, context->time_base, stream->time_base);
        w.packet->stream_index = stream->index;
        // This call takes over the packet's data and leaves the packet blank, ready for the next
        // round.
        if (Ff().av_interleaved_write_frame(w.format, w.packet) < 0)
            return false;
    }
}

// Full-range YUV of an RGB colour.
void Yuv(const std::uint8_t rgb[3], std::uint8_t* y, std::uint8_t* u, std::uint8_t* v)
{
    // The results are truncated, not rounded: pure blue gives a U of 255.5, which must stay 255 to
    // fit a byte. The default ground 40, 90, 160 becomes 83, 171, 97.
    const double r = rgb[0], g = rgb[1], b = rgb[2];
    *y = static_cast<std::uint8_t>(0.299 * r + 0.587 * g + 0.114 * b);
    *u = static_cast<std::uint8_t>(128 - 0.168736 * r - 0.331264 * g + 0.5 * b);
    *v = static_cast<std::uint8_t>(128 + 0.5 * r - 0.418688 * g - 0.081312 * b);
}

// The caption's words, and the rows of its lines, where the bar does not cross.
struct Caption {
    // One flag a pixel, row by row from the top; bottom is the first row below the last line.
    std::vector<bool> words;
    int top;
    int bottom;
};

// Lines start on even pixels, so that every glyph pixel of an even scale fills whole blocks of
// the halved colour planes.
Caption MakeCaption(const AviSpec& spec)
{
    Caption caption{std::vector<bool>(static_cast<std::size_t>(spec.width) * spec.height, false), 0, 0};
    const int lineHeight = (kDemoGlyphRows + 3) * spec.captionScale;
    // The mask applies to the whole halved difference, as & binds more loosely than the division.
    // A caption without lines gives top equal to bottom, so no rows are kept from the bar.
    caption.top = (spec.height - static_cast<int>(spec.caption.size()) * lineHeight) / 2 & ~1;
    int y = caption.top;
    for (const std::string& line : spec.caption) {
        const int x = (spec.width - DemoTextWidth(line, spec.captionScale)) / 2 & ~1;
        PaintDemoText(line, x, y, spec.captionScale, [&](int px, int py) {
            // A caption too big for the picture starts at negative positions; without this test a
            // pixel left of the edge would mark the row above.
            if (px >= 0 && py >= 0 && px < spec.width && py < spec.height)
                caption.words[static_cast<std::size_t>(py) * spec.width + px] = true;
        });
        y += lineHeight;
    }
    caption.bottom = y;
    return caption;
}

bool WritePictures(Writer& w, const AviSpec& spec)
{
    const std::uint8_t bar[3] = {250, 220, 40};
    const std::uint8_t white[3] = {255, 255, 255};
    std::uint8_t groundY, groundU, groundV, barY, barU, barV, inkY, inkU, inkV;
    Yuv(spec.ground, &groundY, &groundU, &groundV);
    Yuv(bar, &barY, &barU, &barV);
    Yuv(white, &inkY, &inkU, &inkV);
    const Caption caption = MakeCaption(spec);
    w.frame->format = AV_PIX_FMT_YUVJ420P;
    w.frame->width = spec.width;
    w.frame->height = spec.height;
    if (Ff().av_frame_get_buffer(w.frame, 0) < 0)
        return false;
    for (int n = 0; n < spec.frames; ++n) {
        // The encoder may still hold the last picture's buffer, so the frame gets one of its own
        // before it is painted again.
        if (Ff().av_frame_make_writable(w.frame) < 0)
            return false;
        // The 8-pixel bar goes from edge to edge: with 64 pixels and 25 pictures it stands at 0
        // first, at 28 in picture 12 and at 56 in the last. A single picture would divide by zero.
        const int barX = spec.frames > 1 ? n * (spec.width - 8) / (spec.frames - 1) : 0;
        for (int y = 0; y < spec.height; ++y) {
            for (int x = 0; x < spec.width; ++x) {
                const bool inWords = caption.words[static_cast<std::size_t>(y) * spec.width + x];
                const bool inBar = x >= barX && x < barX + 8 && (y < caption.top || y >= caption.bottom);
                w.frame->data[0][y * w.frame->linesize[0] + x] = inWords ? inkY : inBar ? barY : groundY;
                // The colour planes have half the width and height, so the top left pixel of each
                // 2 by 2 block decides its colour.
                if (y % 2 == 0 && x % 2 == 0) {
                    std::uint8_t* u = &w.frame->data[1][y / 2 * w.frame->linesize[1] + x / 2];
                    std::uint8_t* v = &w.frame->data[2][y / 2 * w.frame->linesize[2] + x / 2];
                    *u = inWords ? inkU : inBar ? barU : groundU;
                    *v = inWords ? inkV : inBar ? barV : groundV;
                }
            }
        }
        w.frame->pts = n;
        if (!Send(w, w.video, w.videoStream, w.frame))
            return false;
    }
    return Send(w, w.video, w.videoStream, nullptr);
}

bool WriteSound(Writer& w, const AviSpec& spec)
{
    // The tone lasts as long as the pictures do: 25 pictures at 25 a second make one second.
    const double seconds = static_cast<double>(spec.frames) / spec.framesPerSecond;
    const std::vector<std::int16_t> tone = MakeTone(kSoundRate, 330, 440, seconds, 0.4);
    AVFrame* frame = Ff().av_frame_alloc();
    if (frame == nullptr)
        return false;
    bool ok = true;
    for (std::size_t at = 0; ok && at < tone.size(); at += kSoundChunk) {
        // The last chunk may be shorter: 22050 samples make 21 full chunks and one of 546.
        const int count = static_cast<int>(std::min<std::size_t>(kSoundChunk, tone.size() - at));
        // av_frame_get_buffer sizes the buffer from these fields, and av_frame_unref below resets
        // them, so they are set again for each chunk.
        frame->nb_samples = count;
        frame->format = AV_SAMPLE_FMT_S16;
        frame->sample_rate = kSoundRate;
        frame->ch_layout = AV_CHANNEL_LAYOUT_MONO;
        ok = Ff().av_frame_get_buffer(frame, 0) >= 0;
        if (ok) {
            std::copy(tone.begin() + static_cast<std::ptrdiff_t>(at), tone.begin() + static_cast<std::ptrdiff_t>(at) + count,
                      reinterpret_cast<std::int16_t*>(frame->data[0]));
            frame->pts = static_cast<std::int64_t>(at);
            ok = Send(w, w.audio, w.audioStream, frame);
        }
        Ff().av_frame_unref(frame);
    }
    Ff().av_frame_free(&frame);
    return ok && Send(w, w.audio, w.audioStream, nullptr);
}

}  // namespace

bool WriteAviFile(const std::string& path, const AviSpec& spec)
{
    std::string why;
    if (OpenFfmpeg(&why) == nullptr) {
        std::fprintf(stderr, "mkdata: can't write the movie %s: %s\n", path.c_str(), why.c_str());
        return false;
    }
    Ff().av_log_set_level(AV_LOG_ERROR);
    // Declared after OpenFfmpeg has succeeded, since its destructor calls through Ff().
    Writer w;
    bool ok = Ff().avformat_alloc_output_context2(&w.format, nullptr, "avi", path.c_str()) >= 0 && w.format != nullptr;
    if (ok)
        w.video = OpenEncoder(w, AV_CODEC_ID_MJPEG, &w.videoStream, ConfigureVideo, spec);
    if (ok && spec.sound)
        w.audio = OpenEncoder(w, AV_CODEC_ID_PCM_S16LE, &w.audioStream, ConfigureAudio, spec);
    ok = ok && w.video != nullptr && (!spec.sound || w.audio != nullptr);
    w.frame = Ff().av_frame_alloc();
    w.packet = Ff().av_packet_alloc();
    // The chain stops at the first failure, so the trailer is written only after the header and
    // all the data.
    ok = ok && w.frame != nullptr && w.packet != nullptr &&
         Ff().avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
         Ff().avformat_write_header(w.format, nullptr) >= 0 && WritePictures(w, spec) &&
         (!spec.sound || WriteSound(w, spec)) && Ff().av_write_trailer(w.format) >= 0;
    if (!ok)
        std::fprintf(stderr, "mkdata: can't write the movie %s\n", path.c_str());
    return ok;
}

}  // namespace mkdata
