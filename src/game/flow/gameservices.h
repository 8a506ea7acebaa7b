// Small services of the game that many modules call: the two-player predicates, the game's data
// path and language texts, the menu keys, the demo logo, loading an image into a surface, the
// texture hook and the ghost car.
#pragma once

#include "host/win32/windef.h"

#include <cstddef>

struct QV_SURFACE;
struct QV_TEXTURE;
struct REPLAY_HEADER;

constexpr int kGamePathSize = 260;

// The game's data path, also scratch space for file names.
extern char gszGamePath[kGamePathSize];
extern REPLAY_HEADER* gpreplGhost;

// The demo replay runs instead of a game.
// Formats a path into a path buffer; false, with a report and the buffer emptied, when it does not
// fit.
__attribute__((format(printf, 2, 3))) bool FormatGamePath(char (&path)[kGamePathSize], const char* format, ...);

// A numbered text that the language file gives as a format for one number or one text: formatted
// only when its one conversion is of that kind, else copied as it stands, so that a language file
// cannot make the program read an argument it was not given.
void FormatGameText(char* out, std::size_t size, int text, int number);
void FormatGameText(char* out, std::size_t size, int text, const char* string);

int IsDemoGame();
int IsTwoPlayerGame();
int IsTwoPlayerAlternate();
int IsTwoPlayerHeadToHead();
void SetGameCDPath();
void LoadLanguageText();
DWORD ReadMenuKeys(DWORD padFlags);

void DemoLogo_Init();
int DemoLogo_Draw();
int DemoLogo_Update();

QV_SURFACE* LoadImageToSurface(QV_SURFACE* surface, const char* path, int create, int createKind, int pathKind);
void TextureLoadedHook(QV_TEXTURE* texture);

int InitGhost();
int StartGhost(int carSlot);
int StopGhost();
int LoadGhost(const char* basePath);
BOOL GhostActive();
BOOL GhostAvailable();
