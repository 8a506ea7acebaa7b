/*
 * Checks how a Windows path becomes a path under the home folder. The parameterised cases run
 * against two files with mixed-case names, and the last test looks at the folders that mapping
 * creates.
 */
#include "host/win32/path.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct PathCase {
    const char* windowsPath;
    const char* expected;  // relative to the home
};

class PathMapping : public testing::TestWithParam<PathCase> {
protected:
    TempHome home;
    void SetUp() override
    {
        // The cases spell these names in other letter cases, and the mapped path must take the
        // spelling found here.
        home.Write("c/Save/zeVurud.cfg");
        home.Write("d/DATA/Tracks/Finland.c3d");
    }
};

TEST_P(PathMapping, MapsUnderTheHome)
{
    EXPECT_EQ(HostMapPath(GetParam().windowsPath), home.path() + "/" + GetParam().expected);
}

// Parts that exist take their case from the disk, and parts that do not keep the caller's: data
// becomes DATA, while new\File.TXT stays as written. Going up with .. stops at the drive folder,
// and a name without a drive lies directly in the home.
INSTANTIATE_TEST_SUITE_P(Paths, PathMapping,
                         testing::Values(PathCase{"c:\\error.txt", "c/error.txt"},
                                         PathCase{"C:\\SAVE\\ZEVURUD.CFG", "c/Save/zeVurud.cfg"},
                                         PathCase{"c:\\\\save\\\\zevurud.cfg", "c/Save/zeVurud.cfg"},
                                         PathCase{"d:/data/tracks/FINLAND.C3D", "d/DATA/Tracks/Finland.c3d"},
                                         PathCase{"d:\\data\\new\\File.TXT", "d/DATA/new/File.TXT"},
                                         PathCase{"c:\\save\\.\\..\\Save\\zevurud.cfg", "c/Save/zeVurud.cfg"},
                                         PathCase{"c:\\..\\..\\etc\\passwd", "c/etc/passwd"},
                                         PathCase{"registry.ini", "registry.ini"}));

TEST(PathHome, CreatesTheHomeAndTheDriveFolderOnDemand)
{
    TempHome home;
    // Neither of these two levels exists yet, nor does the e folder. Mapping a path is enough to
    // create them all, though the file is only named.
    std::string nested = home.path() + "/deeper/still";
    ::setenv("QV_HOME", nested.c_str(), 1);
    EXPECT_EQ(HostMapPath("e:\\x.bin"), nested + "/e/x.bin");
    EXPECT_TRUE(std::filesystem::is_directory(nested + "/e"));
}

}  // namespace
