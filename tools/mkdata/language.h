// Writer of language text files: one string a line in number order, CR LF between them. The
// demo set holds five languages of the front end's table and the game's own table, the larger
// one that the rally school and the stages read, each language in its own words, written in the
// capitals of the demo alphabet (no accents: German spells its umlauts out).
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace mkdata {

constexpr int kFrontendTextCount = 254;
constexpr int kGameTextCount = 322;
constexpr int kLanguageCount = 5;
// The file names by language number: English, French, German, Spanish, Italian.
extern const char* const kLanguageNames[kLanguageCount];
// The pictures' folders by language number: "ENGLISH" to "ITALIAN".
extern const char* const kLanguageFolders[kLanguageCount];
// A text's words by language number.
using TextWords = std::array<const char*, kLanguageCount>;

std::string MakeLanguageText(const std::vector<std::string>& strings);
// The texts of the front end's table and of the game's table in a language (0 to 4, English
// unless told); a number no screen of the demo uses reads "TEXT n" in every language.
std::vector<std::string> FrontendTexts(int language = 0);
std::vector<std::string> GameTexts(int language = 0);
using TextTable = std::vector<std::string> (*)(int language);
// The table as "language\<name>.txt" of every language under the folder; false when one can't
// be written.
bool WriteLanguageFiles(const std::filesystem::path& folder, TextTable texts);

}  // namespace mkdata
