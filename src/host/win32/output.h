// Text that leaves the program beside its window: the debugger output and message boxes. There
// is no debugger and nobody to click, so both go to the standard error stream, and a message
// box answers with its default button. The debugger output is written only when asked for
// (QV_DEBUG_OUTPUT=1), so that a normal run's terminal shows nothing but real failures.
#pragma once

#include "host/win32/windef.h"

#include <string>

constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_RETRYCANCEL = 0x0005;
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONINFORMATION = 0x0040;
constexpr UINT MB_DEFBUTTON1 = 0x0000;
constexpr UINT MB_DEFBUTTON2 = 0x0100;
constexpr UINT MB_DEFBUTTON3 = 0x0200;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_TOPMOST = 0x40000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

void OutputDebugString(LPCSTR text);
// A failure of the host itself that the user must see (no display, no sound device, a bad
// input script): one line on the standard error stream, whatever QV_DEBUG_OUTPUT says.
void HostWarn(const std::string& line);
// Writes "[caption] text" unless it is the box written last, and answers with the default button.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// The wait that showed its box on every pass is over: the next box is written even if it is the same.
void HostCloseMessageBox();
