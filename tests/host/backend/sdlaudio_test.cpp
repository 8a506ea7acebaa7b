#include "host/backend/sdlaudio.h"

#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

struct Source {
    std::atomic<int> fills{0};
};

void CountFill(void* user, std::uint8_t*, int)
{
    ++static_cast<Source*>(user)->fills;
}

// SDL's dummy driver has one device and refuses to open it twice, as many sound cards do: the
// mixer's sessions (a screen's and a movie's at once) are sources of the program's one device,
// each filled while it is not paused, and none after it has gone.
TEST(SdlAudio, SessionsShareTheProgramsOneDevice)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Source screen;
    Source movie;
    const std::uint32_t first = SdlOpenAudio(22050, CountFill, &screen);
    const std::uint32_t second = SdlOpenAudio(22050, CountFill, &movie);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u) << "a second source while the first is open";
    EXPECT_NE(first, second);
    EXPECT_EQ(SdlOpenAudio(44100, CountFill, &movie), 0u) << "the device plays at its first source's rate";

    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(screen.fills + movie.fills, 0) << "a new source is paused";
    SdlPauseAudio(first, false);
    SdlPauseAudio(second, false);
    EXPECT_TRUE(WaitFor([&] { return screen.fills > 0 && movie.fills > 0; }));

    SdlCloseAudio(first);
    const int filled = screen.fills;
    const int movieFilled = movie.fills;
    EXPECT_TRUE(WaitFor([&] { return movie.fills > movieFilled + 2; })) << "the device plays on for the other";
    EXPECT_EQ(screen.fills, filled);
    SdlCloseAudio(second);

    Source later;
    const std::uint32_t third = SdlOpenAudio(22050, CountFill, &later);
    ASSERT_NE(third, 0u) << "the device stays for the next screen";
    SdlPauseAudio(third, false);
    EXPECT_TRUE(WaitFor([&] { return later.fills > 0; }));
    SdlCloseAudio(third);
}

}  // namespace
