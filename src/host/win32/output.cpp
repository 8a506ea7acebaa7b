#include "host/win32/output.h"

#include <array>
#include <cstdio>

namespace {

constexpr UINT kButtonMask = 0x000F;
constexpr UINT kDefaultMask = 0x0F00;
constexpr int kDefaultShift = 8;

struct ButtonSet {
    std::array<int, 3> buttons;
    int count;
};

constexpr std::array<ButtonSet, 6> kButtonSets{{
    {{IDOK, 0, 0}, 1},
    {{IDOK, IDCANCEL, 0}, 2},
    {{IDABORT, IDRETRY, IDIGNORE}, 3},
    {{IDYES, IDNO, IDCANCEL}, 3},
    {{IDYES, IDNO, 0}, 2},
    {{IDRETRY, IDCANCEL, 0}, 2},
}};

}  // namespace

void OutputDebugString(LPCSTR text)
{
    if (text)
        std::fputs(text, stderr);
}

int MessageBox(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    std::fprintf(stderr, "[%s] %s\n", caption ? caption : "Error", text ? text : "");
    UINT kind = type & kButtonMask;
    const ButtonSet& set = kButtonSets[kind < kButtonSets.size() ? kind : 0];
    int wanted = static_cast<int>((type & kDefaultMask) >> kDefaultShift);
    return set.buttons[wanted < set.count ? wanted : 0];
}
