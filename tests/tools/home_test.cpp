#include "mkdata/home.h"

#include "engine/sys/destruct.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/regsettings.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class DemoHome : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mkdata::WriteDemoHome(home.path()));
        QvInitialiseTempHeap(1 << 12);
        QvInitialiseHeap(1 << 12);
    }
    void TearDown() override { QvCallAllDestructors(); }

    TempHome home;
};

TEST_F(DemoHome, RegistryNamesFoldersThatExist)
{
    EXPECT_STREQ(QvReadRegistryString("CDPath"), mkdata::kDemoCDPath);
    EXPECT_STREQ(QvReadRegistryString("HDPath"), mkdata::kDemoHardDrivePath);
    EXPECT_STREQ(QvReadRegistryString("WAVPath"), mkdata::kDemoCDPath);
    EXPECT_STREQ(QvReadRegistryString("AVIPath"), mkdata::kDemoCDPath);
    EXPECT_EQ(QvReadLanguageSetting(), 0);
    EXPECT_EQ(QvReadHardwareSetting(), 5) << "the renderer's class";
    EXPECT_STREQ(QvReadRegistryString("Initialised"), "0");
    EXPECT_EQ(QvIsGameCDPresent(), 1);
}

TEST_F(DemoHome, SavesAndLoadsGoThroughTheRegistryPaths)
{
    QvSetHardDrivePath(QvReadRegistryString("HDPath"));
    constexpr char kSettings[] = "settings";
    ASSERT_NE(QvSaveFile("SAVE\\zeVurud.cfg", QV_PATH_HARD_DRIVE, kSettings, sizeof kSettings), 0);
    EXPECT_EQ(home.Read("c/qvrally/save/zeVurud.cfg"), std::string(kSettings, sizeof kSettings));

    std::string cd = QvReadRegistryString("CDPath");
    cd.pop_back();
    QvSetCDPath((cd + "\\game").c_str());
    EXPECT_NE(QvMallocLoadFile("Objects\\Cars\\Kestra.c3d", QV_PATH_CD), nullptr);
    EXPECT_EQ(QvGetLastFileSize(), 0u);
}

TEST_F(DemoHome, WritingAgainKeepsTheHome)
{
    ASSERT_TRUE(mkdata::WriteDemoHome(home.path()));
    EXPECT_EQ(QvIsGameCDPresent(), 1);
}

}  // namespace
