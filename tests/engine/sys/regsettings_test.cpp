/*
 * Writes lines into a registry file in a temporary home and checks what the settings readers make
 * of them. The file is rewritten for each case, so an answer kept from the case before would show
 * up as a failure. The disc probe depends on the files on the drive as well as on the registry, so
 * its test also lays out car files.
 */
#include "engine/sys/regsettings.h"

#include "host/win32/registry.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class RegistrySettings : public testing::Test {
protected:
    void Registry(const std::string& lines) { home.Write(kRegistryFileName, lines); }

    TempHome home;
};

TEST_F(RegistrySettings, LanguageIsMatchedExactly)
{
    struct Case {
        const char* lines;
        WORD language;
    };
    // Case counts: "french" gives 0, as do an unknown name and a missing line, so 0 means either
    // ENGLISH or no match.
    constexpr Case kCases[] = {
        {"Language = ENGLISH\n", 0}, {"Language = FRENCH\n", 1}, {"Language = GERMAN\n", 2},
        {"Language = SPANISH\n", 3}, {"Language = ITALIAN\n", 4}, {"Language = french\n", 0},
        {"Language = DUTCH\n", 0},   {"CDPath = d:\\\n", 0},
    };
    for (const Case& c : kCases) {
        Registry(c.lines);
        EXPECT_EQ(QvReadLanguageSetting(), c.language) << c.lines;
    }
}

TEST_F(RegistrySettings, HardwareTakesTheLeadingDigits)
{
    struct Case {
        const char* lines;
        int hardware;
    };
    constexpr Case kCases[] = {{"Hardware = 6\n", 6}, {"Hardware = 12x\n", 12}, {"Hardware = none\n", 0}, {"", 0}};
    for (const Case& c : kCases) {
        Registry(c.lines);
        EXPECT_EQ(QvReadHardwareSetting(), c.hardware) << c.lines;
    }
}

TEST_F(RegistrySettings, StringsLongerThanTheBufferReadAsEmpty)
{
    // The terminating null needs one place, so SIZE - 1 letters fit. One more makes the whole
    // value read as empty instead of being cut.
    const std::string fits(QV_REGISTRY_STRING_SIZE - 1, 'a');
    Registry("WAVPath = " + fits + "\nAVIPath = " + fits + "b\n");
    EXPECT_EQ(std::string(QvReadRegistryString("WAVPath")), fits);
    EXPECT_STREQ(QvReadRegistryString("AVIPath"), "");
    EXPECT_STREQ(QvReadRegistryString("Missing"), "");
    std::remove(home.Make(kRegistryFileName).c_str());
    EXPECT_STREQ(QvReadRegistryString("WAVPath"), "") << "no key at all";
}

TEST_F(RegistrySettings, DiscProbeFollowsTheDataPath)
{
    struct Case {
        const char* lines;
        int present;
    };
    constexpr Case kCases[] = {
        {"CDPath = d:\\\n", 1},
        {"CDPath = d:\n", 1},
        {"CDPath = e:\\\n", 0},
        {"", 1},
    };
    home.Write("d/game/objects/cars/kestra.c3d", "car");
    home.Write("game/objects/cars/KESTRA.C3D", "car");
    for (const Case& c : kCases) {
        Registry(c.lines);
        EXPECT_EQ(QvIsGameCDPresent(), c.present) << c.lines;
    }
    // The copy under game/ stays, so 0 shows that it does not stand in for the named drive.
    std::remove(home.Make("d/game/objects/cars/kestra.c3d").c_str());
    Registry("CDPath = d:\\\n");
    EXPECT_EQ(QvIsGameCDPresent(), 0) << "the answer follows the drive";
}

}  // namespace
