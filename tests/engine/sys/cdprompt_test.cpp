/*
 * Checks both forms of the prompt for the game disc, a message box and a picture with text on the
 * display, and the routine that unscrambles stored texts. The screen tests write the prompt's
 * files to a scratch home in SetUp; StartScreen then sets up heaps, display and fonts before it
 * loads them. From then on ShowInsertCdPrompt draws on the primary surface, but it falls back to
 * the message box if the picture could not be loaded or the destructors have run.
 */
#include "engine/sys/cdprompt.h"

#include "engine/sys/destruct.h"
#include "engine/sys/display_fixture.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "engine/sys/text.h"
#include "host/win32/output.h"
#include "host/win32/registry.h"
#include "mkdata/bmp.h"
#include "mkdata/fon.h"
#include "mkdata/pal.h"
#include "support/report_capture.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(InsertCdPrompt, WithoutADisplayItIsAMessageBoxInTheRegistryLanguage)
{
    struct Case {
        const char* language;
        const char* message;
    };
    // The German text is split after \xDC because C is a hexadecimal digit too: in one piece, the
    // escape would swallow the next letters. The last row shows that DUTCH, which has no text of
    // its own here, gets the English one.
    constexpr Case kCases[] = {
        {"FRENCH", "VEUILLEZ INSERER LE CD QUORVEL RALLY DANS LE LECTEUR OU APPUYER SUR ECHAP"},
        {"GERMAN", "BITTE QUORVEL RALLY-CD INS LAUFWERK EINLEGEN ODER ESC DR\xDC" "CKEN"},
        {"ITALIAN", "INSERISCI IL CD DI QUORVEL RALLY NELL'UNIT\xC0 O PREMI ESC"},
        {"DUTCH", "PLEASE INSERT QUORVEL RALLY CD-ROM INTO DRIVE OR PRESS ESCAPE TO EXIT"},
    };
    TempHome home;
    for (const Case& c : kCases) {
        // The registry file is rewritten on each pass, so the prompt has to look up the language
        // anew at each call.
        home.Write(kRegistryFileName, std::string("Language = ") + c.language + "\n");
        ReportCapture output;
        ShowInsertCdPrompt();
        EXPECT_TRUE(output.Has(c.message)) << c.language << "\n" << output.Text();
        EXPECT_TRUE(output.Has("Error Message")) << c.language;
    }
    HostCloseMessageBox();
}

// The prompt's three files on the hard-disk path: a 64 x 48 picture of colour 1, a palette whose
// entry 1 is a dark blue and entry 2 white, and the demo font inked in white.
class ScreenPrompt : public DisplayTest {
protected:
    static constexpr int kPictureWidth = 64;
    static constexpr int kPictureHeight = 48;

    void SetUp() override
    {
        std::array<PALETTEENTRY, 256> palette{};
        palette[1] = {0, 0, 128, 0};
        palette[2] = {255, 255, 255, 0};
        Put("c/qv/ini/Loaded.bmp", mkdata::MakeBmp(kPictureWidth, kPictureHeight, 8, {palette.begin(), palette.end()},
                                                   std::vector<std::uint8_t>(kPictureWidth * kPictureHeight, 1)));
        Put("c/qv/ini/LoadPal.pal", mkdata::MakePal(palette));
        Put("c/qv/ini/cdfont.fon", mkdata::MakeDemoFont(1, 2, palette[2]));
        QvSetHardDrivePath("c:\\qv");
        palette_ = palette;
    }

    // A box shown outside the wait for the disc is taken down, as the wait takes its own.
    void TearDown() override
    {
        HostCloseMessageBox();
        QvCallAllDestructors();
        DisplayTest::TearDown();
    }

    // A screen set-up: the heaps, the display, room for one font and the prompt's files.
    void StartScreen(DWORD depth)
    {
        QvInitialiseTempHeap(1u << 20);
        QvInitialiseHeap(4u << 20);
        Open(depth);
        QvInitialiseFonts(1);
        LoadCdPromptResources();
    }

    void Put(const std::string& relative, const std::vector<std::uint8_t>& bytes)
    {
        std::ofstream(home_.Make(relative), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // The columns of the shown frame's rows from..to that are inked in the value.
    std::vector<int> RowsInked(int from, int to, DWORD value)
    {
        std::vector<int> rows;
        const auto pixels = Pixels(&d2d->PrimarySurface, 0, from, 640, to - from);
        for (int y = 0; y < to - from; ++y) {
            for (DWORD pixel : pixels[y]) {
                // One matching pixel is enough. The break keeps a row from being listed twice, so
                // the result is in ascending order, and front() and back() are the first and last
                // inked rows.
                if (pixel == value) {
                    rows.push_back(from + y);
                    break;
                }
            }
        }
        return rows;
    }

    TempHome home_;
    std::array<PALETTEENTRY, 256> palette_{};
};

TEST_F(ScreenPrompt, OnADisplayThePictureAndTheMessageAreShown)
{
    struct Case {
        DWORD depth;
        DWORD picture;
        DWORD ink;
    };
    // 8 bits keep the picture's indices; 16 bits show its colours, dark blue 0x0010.
    constexpr Case kCases[] = {{8, 1, 2}, {16, 0x0010, 0xFFFF}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.depth << " bits");
        StartScreen(c.depth);
        ReportCapture output;
        ShowInsertCdPrompt();
        EXPECT_FALSE(output.Has("PLEASE INSERT")) << output.Text();
        EXPECT_EQ(output.Count(), 0) << output.Text();

        // Reads one pixel more each way than the picture has, so that the element at row 48,
        // column 64 lies just outside it.
        const auto corner = Pixels(&d2d->PrimarySurface, 0, 0, kPictureWidth + 1, kPictureHeight + 1);
        EXPECT_EQ(corner[0][0], c.picture);
        EXPECT_EQ(corner[kPictureHeight - 1][kPictureWidth - 1], c.picture);
        EXPECT_NE(corner[kPictureHeight][kPictureWidth], c.picture);
        // Two lines of 7 rows, 9 apart, centred on 0.62 of 480 rows: from 289 to 304.
        const std::vector<int> rows = RowsInked(280, 320, c.ink);
        ASSERT_FALSE(rows.empty());
        // 0.62 x 480 is 297.6. The two lines take 9 + 7 = 16 rows, so the block starts 8 rows
        // higher, at 289 in whole rows, and ends at 289 + 15 = 304.
        EXPECT_EQ(rows.front(), 289);
        EXPECT_EQ(rows.back(), 304);
        if (c.depth == 8) {
            EXPECT_EQ(std::memcmp(d2d->PrimarySurface.Palette, palette_.data(), sizeof d2d->PrimarySurface.Palette), 0)
                << "the prompt's palette is shown";
        }
        // Takes the screen down by hand so that the next depth starts afresh. The fixture's
        // TearDown still runs after the last pass, so these calls must bear being made twice.
        QvCallAllDestructors();
        DisplayTest::TearDown();
        device_.reset();
    }
}

TEST_F(ScreenPrompt, AfterTheScreenIsResetThePromptIsAMessageBoxAgain)
{
    StartScreen(16);
    QvCallAllDestructors();
    ReportCapture output;
    ShowInsertCdPrompt();
    EXPECT_TRUE(output.Has("PLEASE INSERT QUORVEL RALLY CD-ROM INTO DRIVE OR PRESS ESCAPE TO EXIT"));
}

TEST_F(ScreenPrompt, WithoutItsPictureThePromptStaysAMessageBox)
{
    // Replaces the good picture from SetUp. The palette and the font stay as they were, so the
    // picture alone decides the outcome.
    home_.Write("c/qv/ini/Loaded.bmp", "not a picture");
    {
        ReportCapture reports;
        StartScreen(16);
    }
    ReportCapture output;
    ShowInsertCdPrompt();
    EXPECT_TRUE(output.Has("PLEASE INSERT QUORVEL RALLY CD-ROM INTO DRIVE OR PRESS ESCAPE TO EXIT"));
}

// XOR with the same key undoes itself, so this makes the stored form that UnscrambleString turns
// back. A character equal to the key would become a zero byte and end the text for whoever reads
// it through c_str().
std::string Scrambled(const std::string& text)
{
    std::string scrambled = text;
    for (char& c : scrambled)
        c = static_cast<char>(c ^ UNSCRAMBLE_KEY);
    return scrambled;
}

TEST(Unscramble, TurnsStoredTextsBackIntoOneBufferThatTheNextCallOverwrites)
{
    const std::string first = Scrambled("FIRST NAME");
    const std::string second = Scrambled("OTHER");
    const char* result = UnscrambleString(first.c_str());
    EXPECT_STREQ(result, "FIRST NAME");
    // The same pointer comes back, so a caller that still needs the first text must copy it before
    // the next call.
    EXPECT_EQ(UnscrambleString(second.c_str()), result);
    EXPECT_STREQ(result, "OTHER");
    EXPECT_STREQ(UnscrambleString(""), "");
    EXPECT_STREQ(UnscrambleString(nullptr), "");
}

TEST(Unscramble, AByteThatBecomesZeroEndsTheTextAndLongTextsAreCut)
{
    std::string withKey = Scrambled("AB");
    // The key XORed with itself is zero, so the unscrambled text ends after AB and the CD behind
    // it is not seen.
    withKey += static_cast<char>(UNSCRAMBLE_KEY);
    withKey += Scrambled("CD");
    EXPECT_STREQ(UnscrambleString(withKey.c_str()), "AB");
    EXPECT_EQ(std::string(UnscrambleString(Scrambled(std::string(40, 'X')).c_str())), std::string(23, 'X'));
}

}  // namespace
