/*
 * Plays a movie file through COM-style interfaces that share one reference-counted FilterGraph.
 * The caller initialises COM, creates the graph, loads a file with RenderFile, calls Run and then
 * blocks in WaitForCompletion; the pictures are drawn inside that last call. The interface objects
 * are members of the graph and forward to it, so they live and die with it under a single count.
 */
#include "host/com/dshow.h"

#include "host/backend/frame.h"
#include "host/backend/present.h"
#include "host/win32/clock.h"
#include "host/win32/file.h"
#include "host/winmm/avimovie.h"

#include <string>
#include <vector>

namespace {

constexpr std::int64_t kNanosPerMilli = 1000000;
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

int gComUsers = 0;
// Global so that it can still be read after the graph is released. Run sets it back to 0.
int gPicturesShown = 0;

std::int64_t NowMs()
{
    return HostClockNanoseconds() / kNanosPerMilli;
}

}  // namespace

class FilterGraph {
public:
    // The faces only store this pointer, so handing it out before the graph is fully built does no
    // harm.
    FilterGraph() : control_(this), window_(this), builder_(this), events_(this) {}

    void AddRef() { ++references_; }

    ULONG Release()
    {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    // Adds no reference: QueryInterface does that itself, and CoCreateInstance hands over the
    // first one.
    void* Face(REFIID iid)
    {
        if (iid == IID_IMediaControl)
            return &control_;
        if (iid == IID_IVideoWindow)
            return &window_;
        if (iid == IID_IGraphBuilder)
            return &builder_;
        if (iid == IID_IMediaEvent)
            return &events_;
        return nullptr;
    }

    HRESULT Render(LPCWSTR file)
    {
        if (file == nullptr)
            return E_INVALIDARG;
        std::string path;
        for (const WCHAR* c = file; *c != 0; ++c)
            path += static_cast<char>(*c & 0xFF);
        bytes_ = HostReadWholeFile(path.c_str());
        // An empty file is reported in the same way as a missing one.
        if (bytes_.empty())
            return VFW_E_NOT_FOUND;
        movie_ = HostOpenMovie(bytes_.data(), bytes_.size());
        return movie_ != nullptr ? S_OK : E_FAIL;
    }

    HRESULT Run()
    {
        if (movie_ == nullptr)
            return E_FAIL;
        running_ = true;
        // Only the start time is taken here. Time spent before Wait counts as playing time, and a
        // second Run starts again from zero.
        startMs_ = NowMs();
        gPicturesShown = 0;
        return S_OK;
    }

    HRESULT Wait(long* code)
    {
        if (movie_ == nullptr || !running_)
            return E_FAIL;
        for (;;) {
            // Read once per pass, so the picture and the end test use the same moment.
            const std::int64_t at = NowMs() - startMs_;
            HostFrame picture;
            if (HostMoviePictureAt(*movie_, at, &picture)) {
                // Counted even while the window is hidden and nothing is presented.
                ++gPicturesShown;
                if (visible_)
                    HostPresentMovieFrame(picture, 0, 0, fullScreen_ ? kScreenWidth : picture.width,
                                          fullScreen_ ? kScreenHeight : picture.height);
            }
            // Tested after the picture, so one that falls due at the very end is still shown.
            if (at >= HostMovieLengthMs(*movie_))
                break;
            Sleep(1);
        }
        // A further Wait fails until Run is called again.
        running_ = false;
        if (code != nullptr)
            *code = EC_COMPLETE;
        return S_OK;
    }

    void Stop() { running_ = false; }
    void SetVisible(bool visible) { visible_ = visible; }
    void SetFullScreen(bool fullScreen) { fullScreen_ = fullScreen; }

private:
    ULONG references_ = 1;
    IMediaControl control_;
    IVideoWindow window_;
    IGraphBuilder builder_;
    IMediaEvent events_;
    // Declared before movie_, so it is destroyed after the movie that was opened on these bytes.
    std::vector<std::uint8_t> bytes_;
    HostMoviePtr movie_;
    bool running_ = false;
    bool visible_ = false;
    bool fullScreen_ = false;
    std::int64_t startMs_ = 0;
};

HRESULT IGraphFace::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr)
        return E_INVALIDARG;
    *object = graph_->Face(iid);
    if (*object == nullptr)
        return E_NOINTERFACE;
    graph_->AddRef();
    return S_OK;
}

ULONG IGraphFace::Release()
{
    return graph_->Release();
}

HRESULT IMediaControl::Run()
{
    return graph_->Run();
}

HRESULT IMediaControl::Pause()
{
    return S_OK;
}

HRESULT IMediaControl::Stop()
{
    graph_->Stop();
    return S_OK;
}

HRESULT IVideoWindow::put_Visible(long visible)
{
    graph_->SetVisible(visible != 0);
    return S_OK;
}

HRESULT IVideoWindow::put_AutoShow(long)
{
    return S_OK;
}

HRESULT IVideoWindow::put_FullScreenMode(long fullScreen)
{
    graph_->SetFullScreen(fullScreen != 0);
    return S_OK;
}

HRESULT IGraphBuilder::RenderFile(LPCWSTR file, LPCWSTR)
{
    return graph_->Render(file);
}

HRESULT IMediaEvent::WaitForCompletion(long, long* eventCode)
{
    return graph_->Wait(eventCode);
}

HRESULT CoInitialize(LPVOID)
{
    ++gComUsers;
    return S_OK;
}

void CoUninitialize()
{
    // A surplus call is ignored, so the count cannot go below zero.
    if (gComUsers > 0)
        --gComUsers;
}

HRESULT CoCreateInstance(REFIID classId, void*, DWORD context, REFIID iid, void** object)
{
    if (object == nullptr)
        return E_INVALIDARG;
    *object = nullptr;
    if (gComUsers == 0 || !(classId == CLSID_FilterGraph) || (context & CLSCTX_INPROC_SERVER) == 0)
        return REGDB_E_CLASSNOTREG;
    // The graph starts with one reference, which passes to the caller. For an unknown interface
    // the Release below drops it and so deletes the graph.
    auto* graph = new FilterGraph;
    *object = graph->Face(iid);
    if (*object == nullptr) {
        graph->Release();
        return E_NOINTERFACE;
    }
    return S_OK;
}

int HostGraphPicturesShown()
{
    return gPicturesShown;
}
