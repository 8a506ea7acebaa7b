// The names the key redefinition shows for the keys, by virtual-key code 0 to 256, in the front
// end's five languages. A code without a name of its own shows a numbered placeholder.
#pragma once

constexpr int KEY_NAME_LANGUAGES = 5;
constexpr int KEY_NAME_CODES = 257;

// The language is 0 English, 1 French, 2 German, 3 Spanish, 4 Italian; another shows English.
// A code outside 0..256 shows a placeholder too.
const char* KeyName(int language, int code);
