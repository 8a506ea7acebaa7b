// A render device that records every call the renderer makes, for checking orders and states.
#pragma once

#include "engine/3d/mats.h"
#include "engine/3d/renderdevice.h"
#include "engine/sys/surf.h"

#include <cstring>
#include <string>
#include <vector>

// A texture record of the given handle and surface size, for the look-ups the layers make.
struct TestTexture {
    // The texture points at the surface beside it. A copied TestTexture would still point at the
    // surface of the original, so pass it by reference.
    QV_SURFACE surface{};
    QV_TEXTURE texture{};

    TestTexture(DWORD handle, int width, int height)
    {
        surface.Rect = {0, 0, static_cast<std::int16_t>(width), static_cast<std::int16_t>(height)};
        texture.hTexture = handle;
        texture.pSurface = &surface;
    }
};

// The numeric fields are reused by kind: a "viewport" call holds x, y and width in a, b and count,
// and a "far" call holds the plane in a. Fields a call has no use for stay zero.
struct RecordedCall {
    std::string what;  // "state", "material", "transform", "begin", "end", "draw", "viewport", "blit", ...
    DWORD a = 0;       // state or primitive type
    DWORD b = 0;       // value or vertex type
    DWORD count = 0;   // vertices, or indices for an indexed draw
    D3DCOLOR firstColour = 0;
    std::vector<WORD> indices{};
};

// Takes the place of Direct3D: states, transforms, scenes and draws are noted in order and
// answered with D3D_OK, and nothing is drawn. Queries and read-backs leave no entry in calls, so
// asking the device for something does not disturb an expected sequence.
class RecordingDevice : public QvRenderDevice {
public:
    QV_RENDER_FACTS facts;
    std::vector<RecordedCall> calls;
    // 250.0 in 16.16 fixed point.
    std::int32_t far = 250 << 16;

    const QV_RENDER_FACTS& Facts() override { return facts; }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        calls.push_back({"state", state, value});
        return D3D_OK;
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE which, const D3DMATRIX&) override
    {
        // Notes which matrix was set but not its contents.
        calls.push_back({"transform", which});
        return D3D_OK;
    }
    HRESULT BeginScene() override
    {
        calls.push_back({"begin"});
        return D3D_OK;
    }
    HRESULT EndScene() override
    {
        calls.push_back({"end"});
        return D3D_OK;
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType, const void* vertices, DWORD count,
                          DWORD) override
    {
        calls.push_back({"draw", type, vertexType, count, Colour(vertexType, vertices)});
        return D3D_OK;
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType, const void* vertices,
                                 DWORD vertexCount, const WORD* indices, DWORD indexCount, DWORD) override
    {
        RecordedCall call{"indexed", type, vertexType, indexCount, Colour(vertexType, vertices)};
        // The indices are copied, since the caller may reuse its array once the call returns.
        call.indices.assign(indices, indices + indexCount);
        lastIndexedVertexCount = vertexCount;
        calls.push_back(call);
        return D3D_OK;
    }
    HRESULT SetViewport2(const D3DVIEWPORT2& v) override
    {
        // The entry has no field for the height; a test that needs it reads the viewport member,
        // which GetViewport2 also hands back.
        calls.push_back({"viewport", v.dwX, v.dwY, v.dwWidth});
        viewport = v;
        return D3D_OK;
    }
    HRESULT GetViewport2(D3DVIEWPORT2* v) override
    {
        *v = viewport;
        return D3D_OK;
    }
    void SetFarPlane(std::int32_t f) override
    {
        calls.push_back({"far", static_cast<DWORD>(f)});
        // A zero is recorded like the other values but leaves the stored plane as it was, so
        // FarPlane() keeps answering the last non-zero distance.
        if (f != 0)
            far = f;
    }
    std::int32_t FarPlane() override { return far; }
    HRESULT BlitTextureToBack(const QV_TEXTURE*, const RECT&, const RECT&) override
    {
        calls.push_back({"blit"});
        return D3D_OK;
    }
    HRESULT ReadBackPixel(int, int, WORD* pixel, DWORD masks[3]) override
    {
        *pixel = backPixel;
        // The masks of a 5-6-5 pixel; a test sets backPixel in that layout.
        masks[0] = 0xF800;
        masks[1] = 0x07E0;
        masks[2] = 0x001F;
        return D3D_OK;
    }
    HRESULT ReadZPixel(int, int, WORD* value) override
    {
        *value = 0xFFFF;
        return D3D_OK;
    }

    // Draw calls only, in order.
    std::vector<RecordedCall> Draws() const
    {
        std::vector<RecordedCall> draws;
        for (const RecordedCall& c : calls) {
            // Texture blits count as draws here, so that their place among the primitives can be
            // checked.
            if (c.what == "draw" || c.what == "indexed" || c.what == "blit")
                draws.push_back(c);
        }
        return draws;
    }
    int CountStates(D3DRENDERSTATETYPE state) const
    {
        int n = 0;
        // Each comparison adds 0 or 1. Every sending of the state counts, including one that
        // repeats the value before it.
        for (const RecordedCall& c : calls)
            n += c.what == "state" && c.a == state;
        return n;
    }

    WORD backPixel = 0;
    DWORD lastIndexedVertexCount = 0;
    D3DVIEWPORT2 viewport{};

private:
    static D3DCOLOR Colour(D3DVERTEXTYPE type, const void* vertices)
    {
        if (!vertices)
            return 0;
        D3DCOLOR colour = 0;
        // Both D3DTLVERTEX and D3DLVERTEX have four 4-byte fields before the colour, 4 * 4 = 16.
        // In an unlit D3DVERTEX these bytes belong to the normal, so firstColour means nothing for
        // that kind.
        const std::size_t offset = 16;  // the colour of both pre-lit kinds
        std::memcpy(&colour, static_cast<const char*>(vertices) + offset, sizeof colour);
        return colour;
    }
};
