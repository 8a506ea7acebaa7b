// Every test program runs the host without a window and reads the failure reports from the
// debugger output on stderr. The programs ask for both themselves, before any test starts, so
// that one started by hand (to run a single test, or under a debugger) behaves as under ctest;
// a value already in the environment is kept.
#include <cstdlib>

namespace {

const bool gTestEnvironment = [] {
    ::setenv("QV_HEADLESS", "1", 0);
    ::setenv("QV_DEBUG_OUTPUT", "1", 0);
    return true;
}();

}  // namespace
