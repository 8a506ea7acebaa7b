/*
 * Sets up and tears down the Direct3D side of the display: depth buffer, device, texture formats,
 * viewport, background material and projection. QvInit3D runs these steps in a fixed order, since
 * later ones use what earlier ones stored in the shared record behind d3d. Texture formats are
 * gathered by a callback into file-level candidates, from which one standard and one alpha format
 * are then copied into that record. Most steps report a missing interface or a failed call and
 * then leave early or carry on with what exists. Direct3DDestructor releases the interfaces and
 * drops the format pointers before the next set-up.
 */
#include "engine/3d/3dinit.h"

#include "engine/sys/displaycaps.h"
#include "engine/3d/3dcap.h"
#include "engine/3d/ff.h"
#include "engine/3d/mats.h"
#include "engine/3d/rendr.h"
#include "engine/3d/tblk.h"
#include "engine/sys/destruct.h"
#include "engine/sys/display2d.h"
#include "engine/sys/heap.h"

#include <bit>
#include <cstring>

namespace {

constexpr const char* kSource = "Lowlevel/Pc/3dinit";
constexpr DWORD kZBufferDepth = 16;

// The single device record; code here and elsewhere reaches it through d3d.
QV_3D_DEVICE gDevice{};

// Used when the main heap has no room for the two format records, so that the pointers in the
// device record are never null after a set-up.
QV_TEXTURE_FORMAT gSpareStandardFormat;
QV_TEXTURE_FORMAT gSpareAlphaFormat;

// Candidates are only valid when the matching flag below is true. For the palettised and RGB kinds
// a later acceptable format overwrites an earlier one, so the last one listed by the device is
// used.
QV_TEXTURE_FORMAT gPalettisedCandidate;
QV_TEXTURE_FORMAT gRgbCandidate;
QV_TEXTURE_FORMAT gRgbaCandidate;
// Reset by FindTextureFormats, yet this one is also read long after the search, by
// QvUsePalettisedTextures and QvHasPalettisedTextureFormat.
bool gboFoundPalettised = false;
bool gboFoundRgb = false;
bool gboFoundRgba = false;
// Once true, the RGBA candidate is 4:4:4:4 and no later format may replace it.
bool gboFound4444 = false;

// The projection parameters kept between calls.
float gfProjectionXScale = 2.0f;
// These are plain floats, while QvSetProjectionMatrix takes 16.16 fixed point and treats 0 as
// "keep this value".
float gfProjectionYScale = 2.4f;
float gfProjectionFar = 250.0f;
float gfProjectionNear = 1.0f;

// Describes one colour channel inside a pixel: how many bits it has and how far they sit from bit
// 0.
struct MaskBits {
    std::uint8_t count;
    std::uint8_t shift;
};

// The lowest set bit's position and the run of set bits from there; both 0 for no mask.
MaskBits BitsOf(DWORD mask)
{
    // Without this test the shift below would be by 32, the full width of the mask, which C++
    // leaves undefined.
    if (mask == 0) {
        return {0, 0};
    }
    // For a green mask of 0x07E0 the shift is 5, and 0x07E0 >> 5 = 0x3F has a run of 6 ones,
    // giving {6, 5}. Bits beyond a gap are not counted: 0x0B gives a count of 2.
    const int shift = std::countr_zero(mask);
    return {static_cast<std::uint8_t>(std::countr_one(mask >> shift)), static_cast<std::uint8_t>(shift)};
}

constexpr DWORD kTransformBufferSize = 44;

// One transform-state instruction of the projection, view and world matrix handles, then the
// exit instruction; the bytes written.
DWORD WriteTransformStates(BYTE* buffer)
{
    // The instruction header announces three states of the given size; the exit instruction marks
    // where execution would stop.
    const D3DINSTRUCTION transforms{D3DOP_STATETRANSFORM, sizeof(D3DSTATE), 3};
    const D3DSTATE states[3] = {{D3DTRANSFORMSTATE_PROJECTION, d3d->hProjectionMatrix},
                                {D3DTRANSFORMSTATE_VIEW, d3d->hViewMatrix},
                                {D3DTRANSFORMSTATE_WORLD, d3d->hWorldMatrix}};
    const D3DINSTRUCTION exit{D3DOP_EXIT, 0, 0};
    // The pieces are copied back to back as raw bytes, so the buffer needs no particular
    // alignment. With Direct3D's 4-byte instructions and 8-byte states that makes 4 + 24 + 4 = 32
    // bytes, within the 44 reserved.
    std::memcpy(buffer, &transforms, sizeof transforms);
    std::memcpy(buffer + sizeof transforms, states, sizeof states);
    std::memcpy(buffer + sizeof transforms + sizeof states, &exit, sizeof exit);
    return sizeof transforms + sizeof states + sizeof exit;
}
static_assert(sizeof(D3DINSTRUCTION) * 2 + sizeof(D3DSTATE) * 3 <= kTransformBufferSize);

// Reports a failure but hands nothing back, so callers test the resulting pointer themselves. They
// also pass DDERR_INVALIDOBJECT to report an interface that was null from the start.
void ReportD3D(HRESULT result, int line)
{
    if (result != D3D_OK) {
        QvTryD3DFailed(result, line, kSource);
    }
}

void ReportDD(HRESULT result, int line)
{
    if (result != DD_OK) {
        QvTryDDFailed(result, line, kSource);
    }
}

// The block is handed out uncleared. FindTextureFormats clears the standard record, and
// ChooseAlphaFormat either overwrites the alpha record or drops the pointer to it.
QV_TEXTURE_FORMAT* AllocateFormat(QV_TEXTURE_FORMAT* spare)
{
    void* block = QvHeapAlloc(sizeof(QV_TEXTURE_FORMAT));
    if (block == nullptr) {
        return spare;
    }
    return static_cast<QV_TEXTURE_FORMAT*>(block);
}

// Starts from an empty record so that the palette fields are 0 for an RGB format.
void TakeRgbFormat(QV_TEXTURE_FORMAT* candidate, const DDSURFACEDESC& desc, MaskBits red, MaskBits green,
                   MaskBits blue, MaskBits alpha)
{
    *candidate = {};
    candidate->Desc = desc;
    candidate->uRedBits = red.count;
    candidate->uGreenBits = green.count;
    candidate->uBlueBits = blue.count;
    candidate->uAlphaBits = alpha.count;
    candidate->uRedShift = red.shift;
    candidate->uGreenShift = green.shift;
    candidate->uBlueShift = blue.shift;
    candidate->uAlphaShift = alpha.shift;
}

void TakeRgbCandidate(const DDSURFACEDESC& desc, MaskBits red, MaskBits green, MaskBits blue, MaskBits alpha)
{
    if (alpha.count != 0) {
        QvLog("pixelformat has not flagged DDPF_ALPHAPIXELSbut alpha bits is not 0");
        // Without the alpha flag those bits carry no meaning, so the count is set to 0 and the
        // format is handled as plain RGB.
        alpha = {0, alpha.shift};
    }
    QvLog(QvFormatString("Found RGB texture format %d:%d:%d %d", red.count, green.count, blue.count, alpha.count));
    // Takes only 5:5:5 and 5:6:5. An 8:8:8 format is logged above and then ignored.
    const bool accepted = red.count == 5 && (green.count == 5 || green.count == 6) && blue.count == 5;
    if (!accepted) {
        return;
    }
    TakeRgbFormat(&gRgbCandidate, desc, red, green, blue, alpha);
    gboFoundRgb = true;
}

void TakeRgbaCandidate(const DDSURFACEDESC& desc, MaskBits red, MaskBits green, MaskBits blue, MaskBits alpha)
{
    QvLog(QvFormatString("Found RGBA texture format %d:%d:%d %d", red.count, green.count, blue.count, alpha.count));
    if (alpha.count == 0) {
        QvTryBoolFailed("Pixelformat has flagged DDPF_ALPHAPIXELSbut alpha bits == 0", __LINE__, kSource);
    }
    // 4:4:4:4 is preferred over 3:3:2:8. A 3:3:2:8 format found first is kept until a 4:4:4:4 one
    // replaces it, while one found afterwards is ignored. Other layouts such as 5:5:5:1 are never
    // taken.
    const bool is4444 = red.count == 4 && green.count == 4 && blue.count == 4 && alpha.count == 4;
    const bool is3328 = red.count == 3 && green.count == 3 && blue.count == 2 && alpha.count == 8;
    if ((!is4444 && !is3328) || gboFound4444) {
        return;
    }
    TakeRgbFormat(&gRgbaCandidate, desc, red, green, blue, alpha);
    gboFoundRgba = true;
    gboFound4444 = is4444;
}

void ChooseStandardFormat()
{
    // The found flag is tested separately because QvUsePalettisedTextures answers 1 for software
    // rendering without looking at it. When neither branch applies, the record stays zeroed as
    // FindTextureFormats left it.
    if (gboFoundPalettised && QvUsePalettisedTextures() == 1) {
        *d3d->pStandardTextureFormat = gPalettisedCandidate;
        QvLog("Standard texture format : 8 bit palettised");
    } else if (gboFoundRgb) {
        *d3d->pStandardTextureFormat = gRgbCandidate;
        QvLog(QvFormatString("Standard texture format : RGB %d:%d:%d", gRgbCandidate.uRedBits,
                             gRgbCandidate.uGreenBits, gRgbCandidate.uBlueBits));
    }
}

void ChooseAlphaFormat()
{
    // A null pointer is the sign that there is no alpha format; QvCanBlendDecalAlpha and
    // QvCanBlendModulateAlpha test for it.
    if (!gboFoundRgba) {
        d3d->pAlphaTextureFormat = nullptr;
        return;
    }
    *d3d->pAlphaTextureFormat = gRgbaCandidate;
    QvLog(QvFormatString("Alpha texture format : RGBA %d:%d:%d:%d", gRgbaCandidate.uRedBits,
                         gRgbaCandidate.uGreenBits, gRgbaCandidate.uBlueBits, gRgbaCandidate.uAlphaBits));
}

// The hardware device is chosen only in full screen with hardware requested; a window always gets
// the software ramp device. The back surface becomes the render target, so it must exist by now.
void CreateDevice()
{
    const bool hardware = d2d->boFullScreen && d3d->boHardware != 0;
    const GUID& identity = hardware ? IID_IDirect3DHALDevice : IID_IDirect3DRampDevice;
    if (d3d->lpD3D2 == nullptr) {
        ReportD3D(DDERR_INVALIDOBJECT, __LINE__);
        return;
    }
    ReportD3D(d3d->lpD3D2->CreateDevice(identity, d2d->BackSurface.lpSurface, &d3d->lpD3DDevice2), __LINE__);
    if (d3d->lpD3DDevice2 == nullptr) {
        return;
    }
    // Fetches the older interface of the same device. Both are kept: this one serves capabilities,
    // texture formats and material handles, the newer one viewports and transforms.
    ReportDD(d3d->lpD3DDevice2->QueryInterface(IID_IDirect3DDevice, reinterpret_cast<LPVOID*>(&d3d->lpD3DDevice)),
             __LINE__);
}

void FindTextureFormats()
{
    // Forgets what an earlier device offered, so that its formats can't be chosen for this one.
    gboFoundPalettised = gboFoundRgb = gboFoundRgba = gboFound4444 = false;
    *d3d->pStandardTextureFormat = {};
    gPalettisedCandidate = {};
    gRgbCandidate = {};
    gRgbaCandidate = {};
    if (d3d->lpD3DDevice == nullptr) {
        ReportDD(DDERR_INVALIDOBJECT, __LINE__);
    } else {
        // The callback runs for each format before this call returns, so the candidates are
        // complete when the choices are made below.
        ReportDD(d3d->lpD3DDevice->EnumTextureFormats(EnumTextureFormatsCallback, nullptr), __LINE__);
    }
    // An RGBA format alone is not enough, since the standard format is filled only from the other
    // two kinds.
    if (!gboFoundPalettised && !gboFoundRgb) {
        QvTryBoolFailed("QvInit3D() : No 8 or 16-bit textures?", __LINE__, kSource);
    }
    ChooseStandardFormat();
    ChooseAlphaFormat();
}

} // namespace

QV_3D_DEVICE* d3d = &gDevice;
std::int32_t gbo3DInitialised = 0;
// 16.16 fixed point, here 1000 units. It holds until QvSetProjectionMatrix gets a non-zero far
// plane, which QvInit3D does with 250.
std::int32_t gFarClipDistance = 1000 << 16;

// Sorts one offered format into its candidate. It returns D3DENUMRET_OK on each path, so the
// search never stops early and later formats get their chance.
HRESULT EnumTextureFormatsCallback(DDSURFACEDESC* format, LPVOID context)
{
    const DDPIXELFORMAT& pixels = format->ddpfPixelFormat;
    if ((pixels.dwFlags & DDPF_PALETTEINDEXED8) != 0) {
        // A palettised format with extra alpha bits is passed over, not tried as RGB.
        if ((pixels.dwFlags & DDPF_ALPHAPIXELS) == 0) {
            gPalettisedCandidate = {};
            gPalettisedCandidate.Desc = *format;
            gPalettisedCandidate.boPalettised = 1;
            gPalettisedCandidate.uIndexBits = 8;
            gboFoundPalettised = true;
        }
        return D3DENUMRET_OK;
    }
    if ((pixels.dwFlags & DDPF_RGB) == 0) {
        return D3DENUMRET_OK;
    }
    const MaskBits red = BitsOf(pixels.dwRBitMask);
    const MaskBits green = BitsOf(pixels.dwGBitMask);
    const MaskBits blue = BitsOf(pixels.dwBBitMask);
    // Bits already claimed by a colour are removed from the alpha mask. With colours covering
    // 0x7FFF and an alpha mask of 0xFFFF, only 0x8000 remains: one bit at shift 15.
    const MaskBits alpha =
        BitsOf(pixels.dwRGBAlphaBitMask & ~(pixels.dwRBitMask | pixels.dwGBitMask | pixels.dwBBitMask));
    if ((pixels.dwFlags & DDPF_ALPHAPIXELS) == 0) {
        TakeRgbCandidate(*format, red, green, blue, alpha);
    } else {
        TakeRgbaCandidate(*format, red, green, blue, alpha);
    }
    return D3DENUMRET_OK;
}

void QvInit3D()
{
    // Both records must exist before FindTextureFormats, which writes through these pointers.
    d3d->pStandardTextureFormat = AllocateFormat(&gSpareStandardFormat);
    d3d->pAlphaTextureFormat = AllocateFormat(&gSpareAlphaFormat);
    gbo3DInitialised = 1;
    // Direct3D expects the depth buffer to be attached to the back surface before a device is
    // created on it.
    QvCreateZBuffer();
    CreateDevice();
    // Comes after the device it questions and before the format search, because
    // QvUsePalettisedTextures asks for the Z-bufferless flag.
    QvGet3DCapabilities();
    QvDump3DCapabilities();
    FindTextureFormats();
    // The background material and the projection below build on this viewport and on the device.
    QvCreateViewport(0, 0, static_cast<std::int32_t>(d2d->Width), static_cast<std::int32_t>(d2d->Height));
    // A new device has received none of the states the renderer's caches remember.
    QvResetRenderStateCaches();
    SetRenderState(1, 1);
    QvCreateBackgroundMaterial();
    // In 16.16 these are 2.0, about 2.4 (0x26666 / 65536), 250 and 1, the same values the kept
    // parameters start with.
    QvSetProjectionMatrix(2 << 16, 0x26666, 250 << 16, 1 << 16);
    // The grid of the last stage's track lies in the heap the screen change cleared; a new track
    // must be set up before anything is culled against it.
    gboTrackGridExists = 0;
    QvAddDestructor(Direct3DDestructor, "Direct3DDestructor");
    QvAddDestructor(MaterialDestructor, "MaterialDestructor");
}

void QvCreateZBuffer()
{
    if (QvIsZBufferlessHSR() != 0) {
        return;
    }
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_ZBUFFERBITDEPTH;
    // The depth buffer must match the size of the surface it is attached to.
    desc.dwWidth = d2d->Width;
    desc.dwHeight = d2d->Height;
    desc.dwZBufferBitDepth = kZBufferDepth;
    // A hardware device needs its depth buffer in video memory, a software one in system memory.
    desc.ddsCaps.dwCaps =
        DDSCAPS_ZBUFFER | (d3d->boHardwareDevice != 0 ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY);
    ReportDD(d2d->lpDD2->CreateSurface(&desc, &d2d->ZBuffer.lpSurface, nullptr), __LINE__);
    if (d2d->ZBuffer.lpSurface == nullptr || d2d->BackSurface.lpSurface == nullptr) {
        return;
    }
    ReportDD(d2d->BackSurface.lpSurface->AddAttachedSurface(d2d->ZBuffer.lpSurface), __LINE__);
}

void QvCreateViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    if (d3d->lpD3D2 == nullptr) {
        ReportD3D(DDERR_INVALIDOBJECT, __LINE__);
        return;
    }
    ReportD3D(d3d->lpD3D2->CreateViewport(&d3d->lpD3DViewport2, nullptr), __LINE__);
    if (d3d->lpD3DDevice2 == nullptr || d3d->lpD3DViewport2 == nullptr) {
        return;
    }
    // A viewport must belong to the device before its area can be set or it can be made current,
    // hence the order of these three calls.
    ReportD3D(d3d->lpD3DDevice2->AddViewport(d3d->lpD3DViewport2), __LINE__);
    QvSetViewport(x, y, width, height);
    ReportD3D(d3d->lpD3DDevice2->SetCurrentViewport(d3d->lpD3DViewport2), __LINE__);
}

void QvCreateBackgroundMaterial()
{
    QV_BACKGROUND_MATERIAL& background = d3d->Mats.BackGround;
    if (d3d->lpD3D == nullptr) {
        ReportD3D(DDERR_INVALIDOBJECT, __LINE__);
        return;
    }
    ReportD3D(d3d->lpD3D->CreateMaterial(&background.lpD3DMaterial, nullptr), __LINE__);
    if (background.lpD3DMaterial == nullptr) {
        return;
    }
    D3DMATERIAL material{};
    material.dwSize = sizeof(material);
    material.diffuse = {0.7f, 0.8f, 0.9f, 0.0f};
    // One shade is enough for a background, so the ramp device need not reserve more colours for
    // it.
    material.dwRampSize = 1;
    ReportD3D(background.lpD3DMaterial->SetMaterial(&material), __LINE__);
    // The handle is tied to the device, so a new device needs this step again.
    ReportD3D(background.lpD3DMaterial->GetHandle(d3d->lpD3DDevice, &background.hMaterial), __LINE__);
    if (d3d->lpD3DViewport2 != nullptr) {
        ReportD3D(d3d->lpD3DViewport2->SetBackground(background.hMaterial), __LINE__);
    }
}

// Takes three bytes in red, green, blue order and scales them to 0..1, so 51 becomes 0.2. Only the
// material changes; the viewport keeps using the same handle, so it needs no new SetBackground
// call. Does nothing until the material exists.
void QvSetBackgroundColour(const std::uint8_t* colour)
{
    IDirect3DMaterial* background = d3d->Mats.BackGround.lpD3DMaterial;
    if (background == nullptr)
        return;
    D3DMATERIAL material{};
    material.dwSize = sizeof(material);
    material.diffuse = {colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, 0.0f};
    material.dwRampSize = 1;
    ReportD3D(background->SetMaterial(&material), __LINE__);
}

// Software rendering always gets palettised textures. In hardware they need an offered format, a
// device that uses a Z-buffer, and a class other than 0, 1, 3 or 4; class 2, for instance, passes
// that last test. The answer is settled only after the format search.
std::int32_t QvUsePalettisedTextures()
{
    if (d3d->boHardware == 0) {
        return 1;
    }
    const int hardwareClass = QvGetHardwareClass();
    const bool classTakesRgb = hardwareClass == 0 || hardwareClass == 1 || hardwareClass == 3 || hardwareClass == 4;
    return gboFoundPalettised && QvIsZBufferlessHSR() == 0 && !classTakesRgb ? 1 : 0;
}

std::int32_t QvHasPalettisedTextureFormat()
{
    return gboFoundPalettised ? 1 : 0;
}

// The height must not be 0, as it divides the width. The clip area is centred on the origin: for
// 640 by 480 the ratio is 1.3333, so x runs from -1 to 1 and y from 1.3333 down to -1.3333.
void QvSetViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    if (d3d->lpD3DViewport2 == nullptr) {
        ReportD3D(DDERR_INVALIDOBJECT, __LINE__);
        return;
    }
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    D3DVIEWPORT2 viewport{};
    viewport.dwSize = sizeof(viewport);
    viewport.dwX = static_cast<DWORD>(x);
    viewport.dwY = static_cast<DWORD>(y);
    viewport.dwWidth = static_cast<DWORD>(width);
    viewport.dwHeight = static_cast<DWORD>(height);
    viewport.dvClipX = -1.0f;
    viewport.dvClipY = aspect;
    viewport.dvClipWidth = 2.0f;
    viewport.dvClipHeight = 2.0f * aspect;
    viewport.dvMinZ = 0.0f;
    viewport.dvMaxZ = 1.0f;
    ReportD3D(d3d->lpD3DViewport2->SetViewport2(&viewport), __LINE__);
}

void QvSetProjectionMatrix(std::int32_t xScale, std::int32_t yScale, std::int32_t farPlane, std::int32_t nearPlane)
{
    // A far distance equal to the near one has no depth between them to project onto: the
    // projection stays as it was.
    const float far = farPlane != 0 ? static_cast<float>(farPlane / 65536.0) : gfProjectionFar;
    const float near = nearPlane != 0 ? static_cast<float>(nearPlane / 65536.0) : gfProjectionNear;
    // Tested before any parameter is stored, so a refused call changes nothing. Equal planes would
    // make the divisions below divide by zero.
    if (far == near) {
        QvTryBoolFailed(QvFormatString("QvSetProjectionMatrix(): The far distance %d equals the near one", farPlane),
                        __LINE__, kSource);
        return;
    }
    if (xScale != 0) {
        gfProjectionXScale = static_cast<float>(xScale / 65536.0);
    }
    if (yScale != 0) {
        gfProjectionYScale = static_cast<float>(yScale / 65536.0);
    }
    gfProjectionFar = far;
    gfProjectionNear = near;
    // These two terms map the near plane to depth 0 and the far plane to 1. With 1 and 250, q is
    // about 1.004 and t about -1.004: at z = 1 the sum is 0, and at z = 250 it is 250, which
    // becomes 1 after division by z.
    const float q = gfProjectionFar / (gfProjectionFar - gfProjectionNear);
    const float t = -gfProjectionFar * gfProjectionNear / (gfProjectionFar - gfProjectionNear);
    const float a = 0.5f * gfProjectionXScale;
    const float b = 0.5f * gfProjectionYScale;
    // The lone 1.0 in the third row copies z into w, which gives the perspective division. With
    // the set-up's scales a is 1.0 and b about 1.2.
    D3DMATRIX projection{a, 0.0f, 0.0f, 0.0f, 0.0f, b, 0.0f, 0.0f, 0.0f, 0.0f, q, 1.0f, 0.0f, 0.0f, t, 0.0f};
    const float* cells = &projection._11;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // A fixed-point copy is kept in the device record, and it is updated even when there
            // is no device to receive the float matrix.
            d3d->ProjectionMatrix.m[row][column] = QvFloatToFixed(cells[row * 4 + column]);
        }
    }
    if (d3d->lpD3DDevice2 == nullptr) {
        ReportD3D(DDERR_INVALIDOBJECT, __LINE__);
    } else {
        ReportD3D(d3d->lpD3DDevice2->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection), __LINE__);
    }
    // A zero far distance keeps the one the culling already uses.
    if (farPlane != 0) {
        gFarClipDistance = farPlane;
    }
}

// Registered by QvInit3D. Both device interfaces are released because CreateDevice obtained each
// with its own reference.
int Direct3DDestructor()
{
    QvRelease3DObject(d3d->Mats.BackGround.lpD3DMaterial, "d3d->Mats.BackGround.lpD3DMaterial");
    QvRelease3DObject(d3d->lpD3DViewport2, "d3d->lpD3DViewport2");
    QvRelease3DObject(d3d->lpD3D2, "d3d->lpD3D2");
    QvRelease3DObject(d3d->lpD3D, "d3d->lpD3D");
    QvRelease3DObject(d3d->lpD3DDevice2, "d3d->lpD3DDevice2");
    QvRelease3DObject(d3d->lpD3DDevice, "d3d->lpD3DDevice");
    // The device's texture formats lie in the heap the screen change wipes: until the next device
    // is set up, there is none to convert texture data to.
    d3d->pStandardTextureFormat = nullptr;
    // This also makes the two alpha blend getters answer 0 until the next set-up.
    d3d->pAlphaTextureFormat = nullptr;
    return 1;
}

// The execute buffer is written and described but not executed: nothing creates the execute
// viewport it would be executed in, and the device stand-in executes no buffers.
int qvsetuptransformationmatrices()
{
    // Reports on each call and then carries on with the work regardless.
    QvTryBoolFailed("qvsetuptransformationmatrices() : Obsolete, must not be used", __LINE__, kSource);
    if (d3d->lpD3DDevice == nullptr) {
        ReportD3D(DDERR_INVALIDOBJECT, __LINE__);
        return 1;
    }
    D3DEXECUTEBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    // Tells Direct3D that the buffer size is the only optional field filled in.
    desc.dwFlags = D3DDEB_BUFSIZE;
    desc.dwBufferSize = kTransformBufferSize;
    IDirect3DExecuteBuffer* lpD3DExCmdBuf = nullptr;
    ReportD3D(d3d->lpD3DDevice->CreateExecuteBuffer(&desc, &lpD3DExCmdBuf, nullptr), __LINE__);
    if (lpD3DExCmdBuf == nullptr) {
        return 1;
    }
    const HRESULT locked = lpD3DExCmdBuf->Lock(&desc);
    ReportD3D(locked, __LINE__);
    // lpData points to the buffer only between Lock and Unlock, so writing depends on the lock
    // having succeeded.
    if (locked == D3D_OK) {
        const DWORD length = WriteTransformStates(static_cast<BYTE*>(desc.lpData));
        ReportD3D(lpD3DExCmdBuf->Unlock(), __LINE__);
        D3DEXECUTEDATA data{};
        data.dwSize = sizeof data;
        // The other fields stay 0: the instructions start at the beginning of the buffer and there
        // are no vertices.
        data.dwInstructionLength = length;
        ReportD3D(lpD3DExCmdBuf->SetExecuteData(&data), __LINE__);
    }
    // The buffer is local to this call, so it is released here even if the lock failed.
    QvRelease3DObject(lpD3DExCmdBuf, "lpD3DExCmdBuf");
    return 1;
}
