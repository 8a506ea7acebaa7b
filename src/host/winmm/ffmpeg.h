// FFmpeg's libraries, opened the first time a movie is read or written. Linked, they and the
// hundred-odd libraries they need would load at every start of the game and of every test
// process, most of which never touch a movie.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <string>

// Every function of the libraries that the movie reader and the demo's movie writer call.
#define QV_FFMPEG_FUNCTIONS(X)                                                                          \
    X(av_find_best_stream) X(av_find_input_format) X(av_frame_alloc) X(av_frame_free)                   \
    X(av_frame_get_buffer) X(av_frame_make_writable) X(av_frame_unref) X(av_free) X(av_freep)           \
    X(av_interleaved_write_frame) X(av_log_set_level) X(av_malloc) X(av_packet_alloc)                   \
    X(av_packet_clone) X(av_packet_free) X(av_packet_rescale_ts) X(av_packet_unref) X(av_read_frame)    \
    X(av_rescale) X(av_rescale_q) X(av_write_trailer) X(avcodec_alloc_context3)                         \
    X(avcodec_find_decoder) X(avcodec_find_encoder) X(avcodec_flush_buffers) X(avcodec_free_context)    \
    X(avcodec_open2) X(avcodec_parameters_from_context) X(avcodec_parameters_to_context)                \
    X(avcodec_receive_frame) X(avcodec_receive_packet) X(avcodec_send_frame) X(avcodec_send_packet)     \
    X(avformat_alloc_context) X(avformat_alloc_output_context2) X(avformat_close_input)                 \
    X(avformat_find_stream_info) X(avformat_free_context) X(avformat_new_stream)                        \
    X(avformat_open_input) X(avformat_write_header) X(avio_alloc_context) X(avio_closep)                \
    X(avio_context_free) X(avio_open) X(sws_freeContext) X(sws_getCachedContext) X(sws_scale)           \
    X(swr_alloc_set_opts2) X(swr_convert) X(swr_free) X(swr_get_out_samples) X(swr_init)

// The functions, each a pointer of its own type under its own name.
struct FfmpegFunctions {
#define QV_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
    QV_FFMPEG_FUNCTIONS(QV_FFMPEG_POINTER)
#undef QV_FFMPEG_POINTER
};

// The libraries' functions, opened once; null when a library or a function is missing, with
// the reason in *why.
const FfmpegFunctions* OpenFfmpeg(std::string* why);

// The functions, for code that runs only after OpenFfmpeg found them.
const FfmpegFunctions& Ff();
