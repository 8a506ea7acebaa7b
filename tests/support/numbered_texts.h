// A one-language text table whose text n reads "Tn", so that a test sees which text was chosen.
// It lies on the main heap the test has set up, which it wipes first.
#pragma once

#include "engine/sys/heap.h"
#include "engine/sys/language.h"

#include <string>

inline void UseNumberedTexts(int strings = 512)
{
    static std::string file;
    file.clear();
    for (int n = 0; n < strings; ++n) {
        file += "T" + std::to_string(n) + "\r\n";
    }
    char* blocks[] = {file.data()};
    const DWORD sizes[] = {static_cast<DWORD>(file.size())};
    QvResetHeap();
    QvInitialiseLanguageText(1, strings, blocks, sizes);
}
