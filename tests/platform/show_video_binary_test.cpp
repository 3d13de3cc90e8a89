// The show's recorded run (the "show_runs" fixture) as a video player's library sees it:
// FFmpeg opens the AVI and decodes 1280x720 frames, about one for every 2 s of the show.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include <string>

TEST(ShowVideoBinaryTest, FfmpegReadsTheShowsVideo) {
    const std::string path = std::string(VELMORA_SHOW_RUNS) + "/run1/show.avi";
    AVFormatContext* format = nullptr;
    ASSERT_EQ(avformat_open_input(&format, path.c_str(), nullptr, nullptr), 0) << path;
    ASSERT_GE(avformat_find_stream_info(format, nullptr), 0);
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    ASSERT_GE(stream, 0);
    const AVCodecParameters* par = format->streams[stream]->codecpar;
    EXPECT_EQ(par->width, 1280);
    EXPECT_EQ(par->height, 720);
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    ASSERT_NE(codec, nullptr);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    ASSERT_NE(decoder, nullptr);
    ASSERT_GE(avcodec_parameters_to_context(decoder, par), 0);
    ASSERT_GE(avcodec_open2(decoder, codec, nullptr), 0);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int decoded = 0, wrong_size = 0;
    auto drain = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            ++decoded;
            wrong_size += frame->width != 1280 || frame->height != 720;
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(decoder, packet) == 0) drain();
        av_packet_unref(packet);
    }
    avcodec_send_packet(decoder, nullptr);
    drain();
    // The "end" cue at 511.2 s stops the show: 256 kept frames of 2 s each, give or take one.
    EXPECT_GE(decoded, 255);
    EXPECT_LE(decoded, 257);
    EXPECT_EQ(wrong_size, 0);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
}
