/*
 * Exercises the steps a picture takes from the game's pixel memory to the desktop or to disk:
 * conversion into a HostFrame, placing it in a window, choosing the window's size and writing it
 * out as a BMP. The conversion, letterbox and window cases compare return values with numbers
 * worked out by hand. The dump tests write real files and read them back. FileSizeLimit changes
 * the limit and a signal handler of the whole process, so it must live only around the write that
 * is meant to fail.
 */
#include "host/backend/frame.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

TEST(FrameConversion, EightBitGoesThroughThePaletteAndHonoursThePitch)
{
    std::array<PALETTEENTRY, 256> palette{};
    palette[1] = {0x12, 0x34, 0x56, 0};
    palette[2] = {0xFF, 0x00, 0x80, 0};
    // The 9s are padding past the two visible pixels of each row. Palette entry 9 is zero, so a
    // reader that took the width for the pitch would put black into the result.
    const BYTE pixels[] = {1, 2, 9, 9, 2, 1, 9, 9};  // two rows of 2 with a pitch of 4
    HostFrame frame;
    ASSERT_TRUE(HostConvertFrame(pixels, 4, 2, 2, 8, palette.data(), &frame));
    EXPECT_EQ(frame.pixels, (std::vector<std::uint32_t>{0x123456, 0xFF0080, 0xFF0080, 0x123456}));
}

TEST(FrameConversion, SixteenBitExpandsFiveSixFiveToFullRange)
{
    // The last value has red 16, green 32 and blue 16. Repeating the top bits below gives 16<<3 |
    // 16>>2 = 0x84 for the five-bit channels and 32<<2 | 32>>4 = 0x82 for green.
    const std::uint16_t pixels[] = {0xFFFF, 0xF800, 0x07E0, 0x001F, 0x0000, 0x8410};
    HostFrame frame;
    ASSERT_TRUE(HostConvertFrame(pixels, 12, 6, 1, 16, nullptr, &frame));
    EXPECT_EQ(frame.pixels,
              (std::vector<std::uint32_t>{0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x000000, 0x848284}));
}

TEST(FrameConversion, RefusesFramesItCannotReadSafely)
{
    std::array<PALETTEENTRY, 256> palette{};
    std::vector<BYTE> pixels(64 * 64 * 2);
    struct Case {
        const void* pixels;
        int pitch, width, height, bits;
        const PALETTEENTRY* palette;
    };
    // The second case has a pitch one byte short of its 64 pixels; the third has 64 bytes where 64
    // pixels of 16 bits need 128. A null palette is refused at 8 bits, though the 16-bit
    // conversion above succeeds without one.
    const Case cases[] = {
        {nullptr, 64, 64, 64, 8, palette.data()},     {pixels.data(), 63, 64, 1, 8, palette.data()},
        {pixels.data(), 64, 64, 1, 16, nullptr},      {pixels.data(), 64, 0, 1, 8, palette.data()},
        {pixels.data(), 64, 4097, 1, 8, palette.data()}, {pixels.data(), 64, 64, 1, 8, nullptr},
        {pixels.data(), 128, 64, 1, 24, palette.data()},
    };
    for (const Case& c : cases) {
        HostFrame frame;
        EXPECT_FALSE(HostConvertFrame(c.pixels, c.pitch, c.width, c.height, c.bits, c.palette, &frame))
            << c.pitch << " " << c.width << " " << c.bits;
    }
}

struct BoxCase {
    int windowWidth, windowHeight, frameWidth, frameHeight;
    bool integer;
    HostViewRect expected;
};

class Letterbox : public testing::TestWithParam<BoxCase> {};

TEST_P(Letterbox, KeepsFourToThree)
{
    const BoxCase& c = GetParam();
    // Scaled, 1920x1080 is limited by its height: 1080 * 4 / 3 = 1440 wide, leaving (1920 - 1440)
    // / 2 = 240 at each side. In integer mode the factor is whole, 2 for 640x480 and 4 for
    // 320x240, but never under 1, so a 600x400 window gets a negative origin and crops the frame
    // evenly.
    HostViewRect view = HostLetterbox(c.windowWidth, c.windowHeight, c.frameWidth, c.frameHeight, c.integer);
    EXPECT_EQ(view.x, c.expected.x);
    EXPECT_EQ(view.y, c.expected.y);
    EXPECT_EQ(view.width, c.expected.width);
    EXPECT_EQ(view.height, c.expected.height);
}

INSTANTIATE_TEST_SUITE_P(Windows, Letterbox,
                         testing::Values(BoxCase{640, 480, 640, 480, false, {0, 0, 640, 480}},
                                         BoxCase{1920, 1080, 640, 480, false, {240, 0, 1440, 1080}},
                                         BoxCase{800, 1000, 320, 240, false, {0, 200, 800, 600}},
                                         BoxCase{1920, 1080, 640, 480, true, {320, 60, 1280, 960}},
                                         BoxCase{1920, 1080, 320, 240, true, {320, 60, 1280, 960}},
                                         BoxCase{600, 400, 640, 480, true, {-20, -40, 640, 480}}));

// The window wants 960x720 for a 640x480 frame; the rooms are what desktops leave its client
// area inside their panels and the window's own frame.
TEST(WindowFit, ShrinksToTheDesktopKeepingFourToThree)
{
    // Fractions are dropped: a room 710 high gives 710 * 4 / 3 = 946 wide. Integer mode keeps the
    // wanted 960x720 where it fits, else falls to the 640x480 frame, even in a smaller room. An
    // empty room sets no limit.
    const struct {
        HostSize room;
        HostSize scaled, integer;
    } cases[] = {
        {{1920, 1050}, {960, 720}, {960, 720}},  {{1366, 738}, {960, 720}, {960, 720}},
        {{1366, 710}, {946, 710}, {640, 480}},   {{800, 600}, {800, 600}, {640, 480}},
        {{800, 570}, {760, 570}, {640, 480}},    {{640, 480}, {640, 480}, {640, 480}},
        {{620, 440}, {586, 440}, {640, 480}},    {{400, 300}, {400, 300}, {640, 480}},
        {{0, 0}, {960, 720}, {960, 720}},
    };
    for (const auto& c : cases) {
        for (const bool integer : {false, true}) {
            const HostSize size = HostFitWindow({960, 720}, c.room, {640, 480}, integer);
            const HostSize& expected = integer ? c.integer : c.scaled;
            EXPECT_EQ(size.width, expected.width) << c.room.width << "x" << c.room.height << " integer " << integer;
            EXPECT_EQ(size.height, expected.height) << c.room.width << "x" << c.room.height << " integer " << integer;
        }
    }
}

TEST(FrameDump, WritesBottomUpTwentyFourBitRowsPaddedToFourBytes)
{
    HostFrame frame{3, 2, {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112}};
    std::string path = (std::filesystem::temp_directory_path() / "qv_frame_test.bmp").string();
    ASSERT_TRUE(HostWriteBmp(path, frame));
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Removed before the first assertion on the contents, since a failing ASSERT returns at once
    // and would leave the file behind.
    std::remove(path.c_str());
    // Three pixels take 9 bytes, padded to 12; two rows after the 54 header bytes make 78.
    ASSERT_EQ(bytes.size(), 54u + 2 * 12);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(bytes[2], 78);
    EXPECT_EQ(bytes[10], 54);
    EXPECT_EQ(bytes[18], 3);
    EXPECT_EQ(bytes[22], 2);
    EXPECT_EQ(bytes[28], 24);
    // The bottom row is stored first, each pixel as blue, green, red.
    const std::vector<unsigned char> firstStoredRow(bytes.begin() + 54, bytes.begin() + 66);
    EXPECT_EQ(firstStoredRow,
              (std::vector<unsigned char>{0x0C, 0x0B, 0x0A, 0x0F, 0x0E, 0x0D, 0x12, 0x11, 0x10, 0, 0, 0}));
    EXPECT_EQ(bytes[66], 0x03);
    EXPECT_EQ(bytes[68], 0x01);
}

// Files of this process stop growing past the limit while it lives, as on a disk that is full.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &mOld);
        // The default action of SIGXFSZ ends the process; ignored, it lets the oversized write
        // fail with an error instead.
        mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit drops. Keeping the hard one lets an unprivileged process raise the
        // soft limit again in the destructor.
        const rlimit limit = {bytes, mOld.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit goes back before the handler, so no write can meet the low limit with the
        // signal's old action in force.
        setrlimit(RLIMIT_FSIZE, &mOld);
        std::signal(SIGXFSZ, mOldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit mOld{};
    void (*mOldHandler)(int) = nullptr;
};

// A frame dumped where the disk fills half-way is refused, and the frame dumped there before is
// left whole, with nothing half-written beside it.
TEST(FrameDump, ADumpCutShortLeavesTheEarlierFrameWhole)
{
    TempHome folder;
    const std::string path = folder.Make("frame.bmp");
    ASSERT_TRUE(HostWriteBmp(path, HostFrame{1, 1, {0x010203}}));
    const std::string earlier = folder.Read("frame.bmp");
    {
        // The 64x64 frame needs 54 + 64 * 192 = 12342 bytes, so the write breaks off after the
        // header and some rows; the earlier 58-byte file fitted easily.
        FileSizeLimit limit(1024);
        EXPECT_FALSE(HostWriteBmp(path, HostFrame{64, 64, std::vector<std::uint32_t>(64 * 64, 0x808080)}));
    }
    const std::string now = folder.Read("frame.bmp");
    EXPECT_TRUE(now == earlier) << "the earlier frame's " << earlier.size() << " bytes are now " << now.size();
    // One entry means frame.bmp alone; a leftover temporary file would make it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()),
              1);
}

}  // namespace
