// Movies over the game's screen through the MCI movie device: the blocking players the rally
// school's screens use, a player driven one message a frame by its caller, and a second blocking
// player built on a filter graph.
#pragma once

#include "host/win32/windef.h"

#include <cstdint>

// Where a movie is shown, in screen pixels.
struct QV_MOVIE_RECT {
    std::int16_t x, y, width, height;
};

struct QV_MOVIE_POSITION {
    std::int16_t x, y;
};

// Path kinds: the hard-disk path, the CD path, or the name as it stands.
constexpr int QV_MOVIE_HARD_DRIVE = 1;
constexpr int QV_MOVIE_CD = 2;

BOOL InitAVIDriver();
void CloseAVIDriver();
BOOL OpenMovie(HWND window, const char* path);
void SetMovieRect(int x, int y, int width, int height);
void PlayMovie(HWND window);
void ToggleMoviePause();
void CloseMovie(HWND window);
void RewindMovie();
BOOL QvIsMoviePlaying();
void QvStopMovie();

// Returns when the movie has ended, or Return or Escape is pressed; Space pauses and resumes.
void QvPlayMovie(const char* file, const QV_MOVIE_RECT* rect, int pathKind);
BOOL QvPlayMovieFullScreen(const char* file, const QV_MOVIE_POSITION* position, int pathKind);
BOOL QvPlayMovieSmall(const char* file, int pathKind);
// One message a call: FALSE once the movie has ended; the next call starts it again.
BOOL QvUpdateMovie(const char* file, const QV_MOVIE_RECT* rect, int pathKind);
// Bit 0 of the flags: full screen. TRUE when the movie ran to its end.
BOOL QvPlayMovieDirectShow(const char* file, int pathKind, int flags);
