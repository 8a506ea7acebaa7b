// The movie decoder: its bounds on the sound track, which it decodes whole when the movie opens,
// and its pictures of any size.
#include "host/winmm/avimovie.h"

#include "mkdata/avi.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 25;

std::vector<std::uint8_t> MovieOf(const TempHome& home, const mkdata::AviSpec& spec)
{
    const std::string path = home.Make("movie.avi");
    EXPECT_TRUE(mkdata::WriteAviFile(path, spec));
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> DemoMovie(const TempHome& home)
{
    mkdata::AviSpec spec;
    spec.frames = kFrames;
    return MovieOf(home, spec);
}

std::size_t Find(const std::vector<std::uint8_t>& bytes, const char* tag, std::size_t from)
{
    const auto at = std::search(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), tag, tag + 4);
    return static_cast<std::size_t>(at - bytes.begin());
}

void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

// The movie with its sound stream claiming another rate: in the stream header (its rate over a
// scale of 1) and in the wave format (samples and bytes a second).
std::vector<std::uint8_t> WithSoundRate(std::vector<std::uint8_t> bytes, std::uint32_t rate)
{
    const std::size_t header = Find(bytes, "auds", 0);
    const std::size_t format = Find(bytes, "strf", header);
    EXPECT_LT(format, bytes.size()) << "the demo movie has a sound stream";
    Put32(bytes, header + 20, 1);
    Put32(bytes, header + 24, rate);
    std::uint16_t blockAlign = 0;
    std::memcpy(&blockAlign, bytes.data() + format + 8 + 12, sizeof blockAlign);
    Put32(bytes, format + 8 + 4, rate);
    Put32(bytes, format + 8 + 8, rate * blockAlign);
    return bytes;
}

// A movie of one second whose sound claims one sample a second would become 22,050 times longer
// when resampled (the demo movie asks for gigabytes): it is refused, with the reason on the
// debugger output. A low rate that a real movie might have still plays its whole sound.
TEST(MovieSound, ASoundTrackThatWouldRunPastItsBoundIsRefused)
{
    TempHome home;
    const std::vector<std::uint8_t> movie = DemoMovie(home);
    struct Case {
        std::uint32_t rate;
        bool opens;
    };
    for (const Case c : {Case{1, false}, Case{4, false}, Case{8000, true}}) {
        SCOPED_TRACE(c.rate);
        const std::vector<std::uint8_t> bytes = WithSoundRate(movie, c.rate);
        testing::internal::CaptureStderr();
        HostMoviePtr opened = HostOpenMovie(bytes.data(), bytes.size());
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(opened != nullptr, c.opens);
        EXPECT_EQ(said.find("Movie refused: its sound track runs longer than 600 seconds") != std::string::npos,
                  !c.opens)
            << said;
        if (opened != nullptr) {
            EXPECT_GT(HostMovieSound(*opened).size(), 2u * kHostMovieSoundRate) << "more sound than the pictures last";
        }
    }
}

// Setting up the resampler takes time in proportion to the rate it comes from: a sound track
// that claims a rate beyond any sound's is left out, said on the debugger output, and the
// pictures still play.
TEST(MovieSound, ASoundTrackFasterThanAnySoundIsLeftOut)
{
    TempHome home;
    const std::vector<std::uint8_t> movie = DemoMovie(home);
    for (const std::uint32_t rate : {192000u, 192001u, 50000000u}) {
        SCOPED_TRACE(rate);
        const bool kept = rate <= 192000;
        const std::vector<std::uint8_t> bytes = WithSoundRate(movie, rate);
        testing::internal::CaptureStderr();
        HostMoviePtr opened = HostOpenMovie(bytes.data(), bytes.size());
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(HostMovieFrameCount(*opened), kFrames);
        EXPECT_EQ(HostMovieSound(*opened).empty(), !kept);
        EXPECT_EQ(said.find("Movie sound left out: its rate is above 192000 samples a second") != std::string::npos,
                  !kept)
            << said;
    }
}

// The conversion to the window's pixels works on whole blocks of pixels and would write a
// narrow picture's last row on past its end: a picture of any width up to two blocks comes out
// whole, in the writer's bar colour, and leaves the memory after it alone (the heap's own checks
// would stop the program).
TEST(MoviePictures, APictureOfAnySizeComesOutWhole)
{
    TempHome home;
    for (int width = 1; width <= 34; ++width) {
        for (int height = 1; height <= 3; ++height) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            mkdata::AviSpec spec;
            spec.width = width;
            spec.height = height;
            spec.frames = 1;
            spec.sound = false;
            const std::vector<std::uint8_t> bytes = MovieOf(home, spec);
            HostMoviePtr movie = HostOpenMovie(bytes.data(), bytes.size());
            ASSERT_NE(movie, nullptr);
            HostFrame picture;
            ASSERT_TRUE(HostMoviePictureAt(*movie, 0, &picture));
            EXPECT_EQ(picture.width, width);
            EXPECT_EQ(picture.height, height);
            ASSERT_EQ(picture.pixels.size(), static_cast<std::size_t>(width) * height);
            const std::uint32_t first = picture.pixels.front();
            EXPECT_NEAR(static_cast<int>(first >> 16 & 0xFF), 250, 24);
            EXPECT_NEAR(static_cast<int>(first >> 8 & 0xFF), 220, 24);
            EXPECT_NEAR(static_cast<int>(first & 0xFF), 40, 24);
        }
    }
}

}  // namespace
