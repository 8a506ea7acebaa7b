#include "frontend/optionsmenus.h"

#include "common/gameinfo.h"
#include "engine/sys/displaycaps.h"
#include "engine/sys/qsnd.h"
#include "frontend/frontend.h"
#include "frontend/menupictures.h"
#include "frontend/menusound.h"
#include "frontend/menutree.h"
#include "frontend/netmenus.h"
#include "frontend/startup.h"
#include "frontend_fixture.h"
#include "host/d3d/d3d.h"
#include "host/ddraw/ddcard.h"
#include "host/win32/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <vector>

namespace {

using frontend_fixture::FrontendTest;

constexpr int kHardwareClassItem = 8;
constexpr int kResolutionItem = 9;
constexpr int kTextureItem = 10;
constexpr int kCarDetailItem = 15;
constexpr int k3DBitmapsItem = 17;
constexpr int kEffectsItem = 33;
constexpr int kSpeechItem = 34;

// A page opened as from its parent, its panel slid in.
void OpenPage(QV_MENU* page)
{
    QvActivateMenu(page, 0);
    for (int pass = 0; pass < 20 && !page->boSelectEnabled; ++pass)
        QvProcessMenuInput(page, 0);
    ASSERT_TRUE(page->boSelectEnabled);
}

// One input pass on the page with the cursor on the item; the item's value afterwards.
int Step(QV_MENU* page, int id, int flags)
{
    page->nCurrentItem = QvFindMenuItem(page, id);
    QvProcessMenuInput(page, flags);
    return QvGetMenuItemValue(page, id);
}

// One step on the display page: the item stepped (left -1, right +1, none 0) and what the
// resolution and the texture detail items show afterwards (-1: not looked at).
struct DISPLAY_STEP {
    int item;
    int step;
    int resolution;
    int texture;
};

struct DISPLAY_CASE {
    int hardwareClass;
    int textureDetail;
    std::vector<DISPLAY_STEP> steps;
};

struct CARD_CASE {
    const char* name;
    DWORD videoMemory;
    HOST_3D_CARD card;
    std::vector<DISPLAY_CASE> display;
};

void PrintTo(const CARD_CASE& card, std::ostream* out)
{
    *out << card.name;
}

constexpr DWORD kMegabyte = 1024 * 1024;
constexpr HOST_3D_CARD kFullCard = {true, false, true};
constexpr int kLeft = -1;
constexpr int kRight = 1;
constexpr int kLook = 0;

// Each card is examined afresh by a front end of its own, and the next test's front end examines
// the machine's own card again.
class CardTest : public FrontendTest, public testing::WithParamInterface<CARD_CASE> {
protected:
    void SetUp() override
    {
        HostSetVideoMemory(GetParam().videoMemory);
        HostSet3DCard(GetParam().card);
        QvForgetDisplayCapabilities();
        FrontendTest::SetUp();
    }
    void TearDown() override
    {
        FrontendTest::TearDown();
        HostSetVideoMemory(kVideoMemoryBytes);
        HostSet3DCard(kFullCard);
        QvForgetDisplayCapabilities();
    }
};

const CARD_CASE kCards[] = {
    {"Full",
     8 * kMegabyte,
     kFullCard,
     {
         {0, 1, {{kResolutionItem, kRight, 1, 1}, {kResolutionItem, kRight, 2, 1}, {kResolutionItem, kRight, 3, 1},
                 {kResolutionItem, kRight, 0, 1}, {kResolutionItem, kLeft, 3, 1}}},
         // The software class shows 320 x 240 only: every step falls back to it.
         {6, 1, {{kResolutionItem, kRight, 0, 1}, {kResolutionItem, kLeft, 0, 1}}},
         // Without reduced textures class 2 allows nothing: the texture detail is reduced for it.
         {2, 1, {{kResolutionItem, kLook, 0, 0}, {kResolutionItem, kRight, 0, 0}}},
         {4, 0, {{kResolutionItem, kRight, 1, 0}, {kResolutionItem, kRight, 0, 0}, {kResolutionItem, kLeft, 0, 0}}},
     }},
    {"FourMegabytes",
     4 * kMegabyte,
     kFullCard,
     {
         {0, 1, {{kResolutionItem, kRight, 1, 1}, {kResolutionItem, kRight, 2, 1}, {kResolutionItem, kRight, 0, 1}}},
         {1, 1, {{kResolutionItem, kRight, 0, 1}}},
         // Stepping down from 640 x 480 to a refused 512 x 384 goes on to 320 x 240.
         {1,
          0,
          {{kResolutionItem, kRight, 1, 0},
           {kResolutionItem, kRight, 2, 0},
           {kTextureItem, kRight, 2, 1},
           {kResolutionItem, kLeft, 0, 1}}},
     }},
    {"OneMegabyte",
     kMegabyte,
     kFullCard,
     {
         {0, 1, {{kResolutionItem, kLook, 0, 0}, {kResolutionItem, kRight, 0, 0}, {kTextureItem, kRight, 0, 0}}},
     }},
    {"NoHardware",
     8 * kMegabyte,
     {false, false, true},
     {
         {0, 1, {{kResolutionItem, kRight, 0, 1}, {kHardwareClassItem, kRight, 0, 1}}},
     }},
    {"TileRenderer",
     8 * kMegabyte,
     {true, true, true},
     {
         {5, 1, {{kResolutionItem, kLook, 0, 0}, {kResolutionItem, kRight, 1, 0}, {kResolutionItem, kRight, 0, 0}}},
     }},
    {"NoAlphaTextures",
     8 * kMegabyte,
     {true, false, false},
     {
         {5, 1, {{kResolutionItem, kRight, 1, 1}, {kResolutionItem, kRight, 0, 1}}},
         {5, 0, {{kResolutionItem, kRight, 1, 0}, {kResolutionItem, kRight, 2, 0}, {kResolutionItem, kRight, 0, 0}}},
     }},
};

// The display page lets only the resolutions the card allows stand, by the rule of the step
// that led there; the hardware class follows the card; the detail page keeps the car detail and
// the 3D bitmaps off on a card that cannot carry them.
TEST_P(CardTest, TheOptionPagesOfferWhatTheCardAllows)
{
    StartFrontend();
    const CARD_CASE& card = GetParam();
    GRAPHICS_OPTIONS& graphics = pGameInfo->Options.Graphics;
    for (const DISPLAY_CASE& c : card.display) {
        graphics.uHardwareClass = static_cast<BYTE>(c.hardwareClass);
        graphics.uTextureDetail = static_cast<BYTE>(c.textureDetail);
        graphics.uScreenSize = 0;
        OpenPage(&DisplayMenu);
        int index = 0;
        for (const DISPLAY_STEP& step : c.steps) {
            const int flags = step.step == kRight ? QV_MENU_RIGHT : step.step == kLeft ? QV_MENU_LEFT : 0;
            Step(&DisplayMenu, step.item, flags);
            const std::string where = std::string(card.name) + " class " + std::to_string(c.hardwareClass) +
                                      " step " + std::to_string(index++);
            EXPECT_EQ(QvGetMenuItemValue(&DisplayMenu, kResolutionItem), step.resolution) << where;
            EXPECT_EQ(graphics.uScreenSize, step.resolution) << where;
            EXPECT_EQ(QvGetMenuItemValue(&DisplayMenu, kTextureItem), step.texture) << where;
            EXPECT_EQ(graphics.uTextureDetail, step.texture) << where;
            const int expectedClass = card.card.boHardware ? c.hardwareClass : 6;
            EXPECT_EQ(graphics.uHardwareClass, expectedClass) << where;
            EXPECT_EQ(QvGetHardwareClass(), expectedClass) << where;
        }
    }

    const bool limited = card.card.boTileRenderer || !card.card.boHardware;
    QvSetHardwareClass(card.card.boHardware ? 0 : 6);
    graphics.uCarResolution = 0;
    graphics.uDisplayBits &= static_cast<BYTE>(~GRAPHICS_3D_BITMAPS);
    OpenPage(&DetailMenu);
    EXPECT_EQ(Step(&DetailMenu, kCarDetailItem, QV_MENU_RIGHT), limited ? 0 : 1) << card.name;
    EXPECT_EQ(Step(&DetailMenu, k3DBitmapsItem, QV_MENU_RIGHT), limited ? 0 : 1) << card.name;
    EXPECT_EQ((graphics.uDisplayBits & GRAPHICS_3D_BITMAPS) != 0, !limited) << card.name;
}

// A first run on class 5 takes its screen and textures from the card the enumeration found, not
// from the front end's own device: a tile renderer 320 x 240 with reduced textures, a card
// without alpha in its textures 512 x 384, any other 640 x 480.
TEST_P(CardTest, AFirstRunOnClassFiveFitsTheScreenToTheCard)
{
    StartFrontend();
    const CARD_CASE& card = GetParam();
    GRAPHICS_OPTIONS& graphics = pGameInfo->Options.Graphics;
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Ostrevane\\Rally\\1.00", 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    RegSetValueEx(key, "Initialised", 0, REG_SZ, reinterpret_cast<const BYTE*>("0"), 2);
    RegCloseKey(key);
    graphics.uScreenSize = 3;
    // A first run has chosen no network link; an earlier test's network menus may have.
    gnNetLinkDevice = 0;
    CheckFirstRun();
    int screen = 2;
    int texture = 1;
    if (card.card.boTileRenderer)
        screen = texture = 0;
    else if (!card.card.boAlphaTextures || !card.card.boHardware)
        screen = texture = 1;
    EXPECT_EQ(graphics.uScreenSize, screen) << card.name;
    EXPECT_EQ(graphics.uTextureDetail, texture) << card.name;
    EXPECT_TRUE(graphics.uDisplayBits & GRAPHICS_3D_BITMAPS) << card.name;
}

INSTANTIATE_TEST_SUITE_P(Cards, CardTest, testing::ValuesIn(kCards),
                         [](const testing::TestParamInfo<CARD_CASE>& info) { return info.param.name; });

// A hardware class whose card cannot carry the car detail takes it down with the 3D bitmaps as
// soon as the display page chooses it, not only once the detail page is opened again: the game
// started from the display page loads the cars at the detail the card can carry.
TEST_F(FrontendTest, ChoosingALimitedClassTakesTheCarDetailDownWithThe3DBitmaps)
{
    StartFrontend();
    GRAPHICS_OPTIONS& graphics = pGameInfo->Options.Graphics;
    for (const int limitedClass : {2, 3, 6}) {
        graphics.uHardwareClass = 0;
        QvSetHardwareClass(0);
        graphics.uCarResolution = 2;
        graphics.uDisplayBits |= GRAPHICS_3D_BITMAPS;
        OpenPage(&DisplayMenu);
        SetMenuItemValue(&DisplayMenu, kHardwareClassItem, limitedClass - 1);
        Step(&DisplayMenu, kHardwareClassItem, QV_MENU_RIGHT);
        ASSERT_EQ(graphics.uHardwareClass, limitedClass);
        EXPECT_EQ(graphics.uDisplayBits & GRAPHICS_3D_BITMAPS, 0) << "class " << limitedClass;
        EXPECT_EQ(graphics.uCarResolution, 0) << "class " << limitedClass;
    }
    QvSetHardwareClass(0);
}

// A step of the effects level plays the step sound at the new level on the menu channel; the
// speech level is only kept. The sliders' own step sound stays off while the page is open.
TEST_F(FrontendTest, TheSoundPageSetsTheLevelsAndPlaysTheStepAtTheNewOne)
{
    StartFrontend();
    const int channel = MenuChannel(0);
    OpenPage(&SoundMenu);
    EXPECT_EQ(StandardSoundSet.pValueStepped, nullptr);
    EXPECT_EQ(Step(&SoundMenu, kEffectsItem, QV_MENU_RIGHT), 4);
    EXPECT_EQ(pGameInfo->Options.uEffectsLevel & LEVEL_MASK, 4);
    EXPECT_TRUE(QvIsQSamplePlaying(MenuSample(SAMPLE_LEFTRIGHT)));
    EXPECT_EQ(QvGetQChannelVolume(channel), MENU_FULL_VOLUME * 80 / 100);

    QvSetQChannelVolume(channel, 0);
    EXPECT_EQ(Step(&SoundMenu, kSpeechItem, QV_MENU_LEFT), 2);
    EXPECT_EQ(pGameInfo->Options.uSpeechLevel & LEVEL_MASK, 2);
    EXPECT_EQ(pGameInfo->Options.uEffectsLevel & LEVEL_MASK, 4);
    EXPECT_EQ(QvGetQChannelVolume(channel), MENU_FULL_VOLUME * 80 / 100) << "the step sound keeps the effects level";

    OptionPage_Exit(&SoundMenu, 1);
    EXPECT_EQ(StandardSoundSet.pValueStepped, PlayMenuLeftRightSound);
}

// A level changed while the page is shut (the pause menu of a game sets the effects and speech
// levels) is the page's starting level, not a step: opening the page plays no step sound.
TEST_F(FrontendTest, OpeningTheSoundPagePlaysNoStepSound)
{
    StartFrontend();
    pGameInfo->Options.uEffectsLevel = 3;
    OpenPage(&SoundMenu);
    OptionPage_Exit(&SoundMenu, 1);
    for (const int level : {5, 1}) {
        QvStopQChannel(MenuChannel(0));
        pGameInfo->Options.uEffectsLevel = static_cast<BYTE>(level);
        OpenPage(&SoundMenu);
        EXPECT_EQ(QvGetMenuItemValue(&SoundMenu, kEffectsItem), level);
        EXPECT_FALSE(QvIsQSamplePlaying(MenuSample(SAMPLE_LEFTRIGHT))) << "opened at level " << level;
        OptionPage_Exit(&SoundMenu, 1);
    }
}

// A damaged level in the settings shows as the loudest, never beyond.
TEST_F(FrontendTest, ADamagedSoundLevelIsClamped)
{
    StartFrontend();
    pGameInfo->Options.uMusicLevel = 0x7F;
    OpenPage(&SoundMenu);
    EXPECT_EQ(QvGetMenuItemValue(&SoundMenu, 35), 5);
    EXPECT_EQ(pGameInfo->Options.uMusicLevel, 5);
}

// Back from the options to the main menu the settings are written, with every way out after it
// in mind; going on into a page writes nothing. The window's close button, Ctrl+C and SIGTERM
// write them as the quit item does.
TEST_F(FrontendTest, LeavingTheOptionsOrQuittingWritesTheSettings)
{
    StartFrontend();
    const std::filesystem::path settings = std::filesystem::path(Home()) / "c/qvrally/save/zeVurud.cfg";
    auto effectsLevel = [&] {
        std::ifstream file(settings, std::ios::binary);
        file.seekg(offsetof(GAME_INFO, Options.uEffectsLevel));
        return file.get() & LEVEL_MASK;
    };
    std::filesystem::remove(settings);

    pGameInfo->Options.uEffectsLevel = 1;
    OptionsMenu_Initialise(&OptionsMenu, 0);
    OptionsMenu_Exit(&OptionsMenu, 0);
    EXPECT_FALSE(std::filesystem::exists(settings));
    OptionsMenu_Exit(&OptionsMenu, 1);
    ASSERT_TRUE(std::filesystem::exists(settings));
    EXPECT_EQ(effectsLevel(), 1);

    pGameInfo->Options.uEffectsLevel = 4;
    SaveSettingsAtQuit();
    EXPECT_EQ(effectsLevel(), 4);

    pGameInfo->uFlags |= GAME_FLAG_DEMO;
    pGameInfo->Options.uEffectsLevel = 2;
    SaveSettingsAtQuit();
    EXPECT_EQ(effectsLevel(), 4) << "the demo never writes the settings";
    pGameInfo->uFlags &= static_cast<BYTE>(~GAME_FLAG_DEMO);
}

// The pages' rows sit at places fixed as fractions of the screen: labels from 0.16, a value's
// "<" at 0.6, its panel from 0.631 over 0.252 and ">" at 0.89, the done items' labels 0.055 right
// of their buttons, on a panel from 0.1 down from 0.15. Every label, value and arrow of every page
// must fit those places in the front end's fonts, and stay on the panel's picture.
TEST_F(FrontendTest, EveryOptionPageTextStaysOnItsPanel)
{
    StartOnMainMenu();
    const int width = static_cast<int>(d2d->Width);
    const int height = static_cast<int>(d2d->Height);
    const auto across = [width](double fraction) { return static_cast<int>(fraction * width); };
    const auto down = [height](double fraction) { return static_cast<int>(fraction * height); };
    constexpr int kRim = 12;
    constexpr int kLcdEnds = 2 * 14;
    const QV_SURFACE* panel = MenuPicture(PIC_OPTION);
    const QV_SURFACE* button = MenuPicture(PIC_DONE_OUT);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(button, nullptr);
    const int panelRight = across(0.1) + panel->Rect.width - kRim;
    const int panelBottom = down(0.15) + panel->Rect.height - kRim;
    EXPECT_LT(button->Rect.width, across(0.055)) << "the done button reaches its label";
    QV_FONT* lcd = gpFrontendFonts[FONT_RED_LCD];
    for (QV_MENU* menu : {&GraphicsMenu, &DetailMenu, &DisplayMenu, &SoundMenu}) {
        int top = down(0.27);
        for (int index = 0; index < menu->nItemCount; ++index) {
            QV_MENU_ITEM& item = menu->aItems[index];
            const bool value = item.nType == QV_MENU_ITEM_VALUE;
            const int left = across(value ? 0.16 : 0.21);
            int line = 0;
            for (int state = QV_MENU_NORMAL; state <= QV_MENU_DISABLED; ++state) {
                QV_FONT* font = menu->apFonts[state];
                const int right = left + QvStringLength(item.pText, font);
                EXPECT_LT(right, value ? across(0.6) : panelRight) << menu->pTitleText << ": " << item.pText;
                EXPECT_LE(across(0.89) + QvStringLength(">", font), panelRight) << menu->pTitleText;
                line = std::max(line, font->nHeight + font->nVSpacing);
            }
            EXPECT_LE(top + line, panelBottom) << menu->pTitleText << ": " << item.pText << " below the panel";
            top += line + down(0.03);
            const int chosen = item.nValue;
            for (item.nValue = 0; value && item.nValue < item.nValueCount; ++item.nValue) {
                char text[64];
                OptionValueText(item, text, sizeof text);
                EXPECT_LE(QvStringLength(text, lcd), across(0.252) - kLcdEnds) << text << " beyond its panel";
            }
            item.nValue = chosen;
        }
    }
}

}  // namespace
