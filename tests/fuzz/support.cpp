/*
 * Gives the whole fuzz process one temporary home folder, one pair of heaps, the trig tables and a
 * window, then resets engine state around an input. LLVMFuzzerInitialize does the one-off part;
 * after it a target makes a Round, places its input as a file and calls the engine. The Round's
 * constructor takes a mark on the destructor list, and its destructor unwinds to that mark and
 * empties both heaps, so no heap pointer may be kept past the round.
 */
#include "fuzz/support.h"

#include "common/gamedata.h"
#include "engine/3d/3dinit.h"
#include "engine/3d/ff.h"
#include "engine/sys/destruct.h"
#include "engine/sys/display.h"
#include "engine/sys/displaycaps.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "frontend/layers.h"
#include "host/win32/path.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Small enough to be wiped quickly after every input, large enough for any seed's data.
constexpr DWORD kHeapSize = 8u << 20;
constexpr DWORD kTempHeapSize = 2u << 20;

std::filesystem::path gHome;
GAME_DATA gGameData;

LRESULT WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

// Does no work: the round needs an entry on the destructor list only for the mark that adding it
// returns.
int Nothing()
{
    return 1;
}

void RemoveHome()
{
    // Taking an error code keeps a failed removal from throwing while the process exits.
    std::error_code ignored;
    std::filesystem::remove_all(gHome, ignored);
}

}  // namespace

// The fuzzer calls this once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("QV_HEADLESS", "1", 1);
    std::string pattern = (std::filesystem::temp_directory_path() / "qvfuzz-XXXXXX").string();
    // mkdtemp rewrites the X's in place, so pattern holds the real folder name only after this
    // call.
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    gHome = pattern;
    std::atexit(RemoveHome);
    setenv("QV_HOME", pattern.c_str(), 1);
    std::filesystem::create_directories(gHome / "c" / "fuzz");
    ConnectLayers();
    QvInitialiseHeap(kHeapSize);
    QvInitialiseTempHeap(kTempHeapSize);
    QvBuildTrigTables();
    QvSetHardDrivePath("c:\\fuzz");
    QvSetCDPath("c:\\fuzz");
    HWND window = nullptr;
    if (!InitGameWindow(nullptr, &window, "Fuzz", WindowProcedure))
        std::abort();
    return 0;
}

namespace fuzz {

std::string Place(const char* name, const std::uint8_t* data, std::size_t size)
{
    const std::string path = std::string("c:\\fuzz\\") + name;
    const std::filesystem::path file = HostMapPath(path.c_str());
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

Round::Round() : base_(QvAddDestructor(Nothing, "Fuzz round"))
{
    gGameData = GAME_DATA{};
    gpGame_Data = &gGameData;
}

Round::~Round()
{
    if (d2d != nullptr)
        QvReleaseDirectDrawOnReset();
    // Unwound before the heaps are emptied, as a destructor may still use heap memory.
    QvCallDestructorsDownTo(base_);
    QvResetHeap();
    QvResetTempHeap();
}

bool Round::OpenScreen(int bits, bool with3d)
{
    QvSetHardwareClass(bits == 8 ? 6 : 5);
    if (!QvInitialiseDisplay(nullptr, 0, nullptr, bits == 8 ? QVID_8BIT : QVID_16BIT, QV_PATH_HARD_DRIVE))
        return false;
    if (with3d)
        QvInit3D();
    return true;
}

}  // namespace fuzz
