// A one-language text table whose text n reads "Tn", so that a test sees which text was chosen.
#pragma once

#include "engine/sys/heap.h"
#include "engine/sys/language.h"

#include <string>

inline void UseNumberedTexts(int strings = 512)
{
    static const bool kHeapReady = [] {
        QvInitialiseHeap(1 << 20);
        return true;
    }();
    static_cast<void>(kHeapReady);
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
