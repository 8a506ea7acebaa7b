// Writer of language text files: one string a line in number order, CR LF between them. The
// demo set holds five languages of the front end's table and the game's own table, the larger
// one that the rally school and the stages read; the other languages repeat the English texts.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace mkdata {

constexpr int kFrontendTextCount = 254;
constexpr int kGameTextCount = 322;
constexpr int kLanguageCount = 5;
// The file names by language number: English, French, German, Spanish, Italian.
extern const char* const kLanguageNames[kLanguageCount];

std::string MakeLanguageText(const std::vector<std::string>& strings);
// The texts as "language\<name>.txt" of every language under the folder; false when one can't be
// written.
bool WriteLanguageFiles(const std::filesystem::path& folder, const std::vector<std::string>& strings);
// English texts for the front end's table and for the game's table; a number no screen of
// the demo uses reads "TEXT n".
std::vector<std::string> FrontendTexts();
std::vector<std::string> GameTexts();

}  // namespace mkdata
