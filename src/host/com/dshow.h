// COM as far as the second movie player uses it, and the one object it creates: a filter graph
// that renders an ".avi" file onto the game's screen (its pictures over the last frame shown, its
// sound through a mixer session) and runs it to the end.
#pragma once

#include "host/win32/windef.h"

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr HRESULT VFW_E_NOT_FOUND = MakeHResult(0x80040216u);
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHResult(0x80040154u);
constexpr long EC_COMPLETE = 0x01;

constexpr GUID CLSID_FilterGraph = {0xE436EBB3, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr GUID IID_IMediaControl = {0x56A868B1, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr GUID IID_IVideoWindow = {0x56A868B4, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr GUID IID_IGraphBuilder = {0x56A868A9, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr GUID IID_IMediaEvent = {0x56A868B6, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

class FilterGraph;

// The graph's four faces; each holds a reference on the one graph behind them.
class IGraphFace {
public:
    HRESULT QueryInterface(REFIID iid, void** object);
    ULONG Release();

protected:
    explicit IGraphFace(FilterGraph* graph) : graph_(graph) {}
    FilterGraph* graph_;
};

class IMediaControl : public IGraphFace {
public:
    HRESULT Run();
    HRESULT Pause();
    HRESULT Stop();

private:
    friend class FilterGraph;
    using IGraphFace::IGraphFace;
};

class IVideoWindow : public IGraphFace {
public:
    HRESULT put_Visible(long visible);
    HRESULT put_AutoShow(long autoShow);
    HRESULT put_FullScreenMode(long fullScreen);

private:
    friend class FilterGraph;
    using IGraphFace::IGraphFace;
};

class IGraphBuilder : public IGraphFace {
public:
    HRESULT RenderFile(LPCWSTR file, LPCWSTR playList);

private:
    friend class FilterGraph;
    using IGraphFace::IGraphFace;
};

class IMediaEvent : public IGraphFace {
public:
    // Runs the graph on the host clock until its movie has ended; the timeout is not counted.
    HRESULT WaitForCompletion(long timeout, long* eventCode);

private:
    friend class FilterGraph;
    using IGraphFace::IGraphFace;
};

HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();
// Only CLSID_FilterGraph is known, and only while COM is initialised.
HRESULT CoCreateInstance(REFIID classId, void* outer, DWORD context, REFIID iid, void** object);

// The pictures the last graph that ran put on the screen.
int HostGraphPicturesShown();
