// The demo's languages: every file the demo home holds for English it holds for each other
// language, and each language's texts are its own words, drawn by the demo's fonts and formatted
// as the English ones are.
#include "mkdata/fon.h"
#include "mkdata/language.h"
#include "support/demo_home.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <span>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The path with every spelling of English in it ("english", "ENGLISH") in the language's.
std::string InLanguage(std::string path, int language)
{
    const std::string lower = mkdata::kLanguageNames[0];
    const std::string upper = mkdata::kLanguageFolders[0];
    for (const auto& [from, to] : {std::pair{lower, std::string(mkdata::kLanguageNames[language])},
                                   std::pair{upper, std::string(mkdata::kLanguageFolders[language])}}) {
        for (std::size_t at = path.find(from); at != std::string::npos; at = path.find(from, at + to.size()))
            path.replace(at, from.size(), to);
    }
    return path;
}

bool NamesEnglish(std::string path)
{
    for (char& c : path)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return path.find(mkdata::kLanguageNames[0]) != std::string::npos;
}

// The strings of a language file, one a line.
std::vector<std::string> Strings(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> strings;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        strings.push_back(line);
    }
    return strings;
}

// The printf conversions of a text, in order.
std::vector<std::string> Conversions(const std::string& text)
{
    static const std::regex kConversion("%[sd]");
    return {std::sregex_token_iterator(text.begin(), text.end(), kConversion), std::sregex_token_iterator()};
}

// A character the demo fonts draw, or one the text printer reads: a space, the line break '^'
// and the conversions' letters.
bool Drawn(const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool conversion = i > 0 && text[i - 1] == '%' && (c == 's' || c == 'd');
        if (c != ' ' && c != '^' && !conversion && mkdata::DemoGlyphRows(c) == nullptr)
            return false;
    }
    return true;
}

bool Placeholder(const std::string& text)
{
    return text.rfind("TEXT ", 0) == 0;
}

class LanguageData : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(WriteTestDemoHome(home.path())); }

    TempHome home;
};

TEST_F(LanguageData, EveryLanguageHoldsEveryFileEnglishHolds)
{
    int english = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(home.path())) {
        const std::string relative = fs::relative(entry.path(), home.path()).string();
        if (!entry.is_regular_file() || !NamesEnglish(relative))
            continue;
        ++english;
        for (int language = 1; language < mkdata::kLanguageCount; ++language) {
            const std::string other = InLanguage(relative, language);
            EXPECT_TRUE(fs::is_regular_file(fs::path(home.path()) / other)) << other;
        }
    }
    EXPECT_GT(english, 100) << "the pictures, texts and speech of English";
}

TEST_F(LanguageData, EachLanguagesTextsAreItsOwnWordsDrawnAndFormattedAsTheEnglish)
{
    int files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(home.path())) {
        if (entry.path().filename() != "english.txt")
            continue;
        ++files;
        const std::vector<std::string> english = Strings(entry.path());
        for (int language = 1; language < mkdata::kLanguageCount; ++language) {
            const fs::path path = entry.path().parent_path() / (std::string(mkdata::kLanguageNames[language]) + ".txt");
            SCOPED_TRACE(path.string());
            const std::vector<std::string> texts = Strings(path);
            ASSERT_EQ(texts.size(), english.size());
            int worded = 0;
            int own = 0;
            for (std::size_t n = 0; n < texts.size(); ++n) {
                EXPECT_EQ(Placeholder(texts[n]), Placeholder(english[n])) << n << ": " << texts[n];
                EXPECT_TRUE(Drawn(texts[n])) << n << ": " << texts[n];
                EXPECT_EQ(Conversions(texts[n]), Conversions(english[n])) << n << ": " << texts[n];
                if (Placeholder(english[n]))
                    continue;
                ++worded;
                own += texts[n] != english[n];
            }
            // Names of places and a few words ("OPTIONS", "SLALOM") are the same in two languages.
            EXPECT_GT(own, worded * 3 / 4) << own << " of " << worded << " texts in the language's own words";
        }
    }
    EXPECT_EQ(files, 4) << "the front end's, the game's, the set-up screen's and the school's tables";
}

// The main menu cuts each item's label out of the language's label picture as a strip 256 pixels
// wide; Spanish and Italian cut the second and third items' strips at other rows.
TEST_F(LanguageData, EachLanguagesMainMenuLabelsStandWholeInTheirStrips)
{
    struct Strip {
        int top, height;
    };
    constexpr Strip kStrips[] = {{0, 45}, {46, 31}, {78, 35}, {114, 42}, {157, 32}, {190, 28}, {219, 37}};
    constexpr Strip kLatinStrips[] = {{0, 45}, {46, 26}, {72, 41}, {114, 42}, {157, 32}, {190, 28}, {219, 37}};
    for (int language = 0; language < mkdata::kLanguageCount; ++language) {
        const std::string folder = mkdata::kLanguageFolders[language];
        SCOPED_TRACE(folder);
        std::ifstream in(home.path() + "/d/new_fe/IMAGES/MAINOPTS/" + folder + "/main_sel.bmp", std::ios::binary);
        const std::vector<std::uint8_t> bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bmp.size(), 54u);
        const auto u32 = [&](std::size_t at) {
            return static_cast<std::uint32_t>(bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | bmp[at + 3] << 24);
        };
        const std::uint32_t pixels = u32(10);
        const int width = static_cast<int>(u32(18));
        const int height = static_cast<int>(u32(22));
        ASSERT_EQ(width, 256);
        ASSERT_EQ(bmp[28], 8);
        ASSERT_GE(bmp.size(), pixels + static_cast<std::size_t>(width) * height);
        // Rows are stored bottom up; index 0 is the picture's clear ground.
        const auto inked = [&](int x, int y) { return bmp[pixels + static_cast<std::size_t>(height - 1 - y) * width + x] != 0; };
        for (const Strip& strip : language >= 3 ? std::span(kLatinStrips) : std::span(kStrips)) {
            int ink = 0;
            for (int y = strip.top; y < strip.top + strip.height; ++y) {
                for (int x = 0; x < width; ++x)
                    ink += inked(x, y);
                EXPECT_FALSE(inked(0, y) || inked(width - 1, y)) << "the label at row " << strip.top << " is cut";
            }
            EXPECT_GT(ink, 100) << "no label in the strip at row " << strip.top;
            for (int x = 0; x < width; ++x) {
                EXPECT_FALSE(inked(x, strip.top) || inked(x, strip.top + strip.height - 1))
                    << "the label at row " << strip.top << " runs over its strip's edge";
            }
        }
    }
}

}  // namespace
