/*
 * Gives each supported Direct3D render state type one field in RasterState, so that storing and
 * reading share a single switch. Both public functions ask StateSlot for the field's address and
 * take null as an unknown state, so a case added there becomes settable and readable together.
 */
#include "host/d3d/rasterstate.h"

namespace {

// The field a state type names, const or not as the record is.
template <class Record>
auto StateSlot(Record& s, D3DRENDERSTATETYPE type) -> decltype(&s.textureHandle)
{
    // The return type follows textureHandle and the record's constness: a const record yields
    // pointers to const, so the getter cannot write through them. Every field returned here must
    // therefore have textureHandle's type.
    switch (type) {
    case D3DRENDERSTATE_TEXTUREHANDLE: return &s.textureHandle;
    case D3DRENDERSTATE_ANTIALIAS: return &s.antialias;
    case D3DRENDERSTATE_TEXTUREADDRESS: return &s.textureAddress;
    case D3DRENDERSTATE_TEXTUREPERSPECTIVE: return &s.texturePerspective;
    case D3DRENDERSTATE_ZENABLE: return &s.zEnable;
    case D3DRENDERSTATE_FILLMODE: return &s.fillMode;
    case D3DRENDERSTATE_SHADEMODE: return &s.shadeMode;
    case D3DRENDERSTATE_ZWRITEENABLE: return &s.zWriteEnable;
    case D3DRENDERSTATE_TEXTUREMAG: return &s.textureMag;
    case D3DRENDERSTATE_TEXTUREMIN: return &s.textureMin;
    case D3DRENDERSTATE_SRCBLEND: return &s.srcBlend;
    case D3DRENDERSTATE_DESTBLEND: return &s.destBlend;
    case D3DRENDERSTATE_TEXTUREMAPBLEND: return &s.textureMapBlend;
    case D3DRENDERSTATE_CULLMODE: return &s.cullMode;
    case D3DRENDERSTATE_ZFUNC: return &s.zFunc;
    case D3DRENDERSTATE_DITHERENABLE: return &s.ditherEnable;
    case D3DRENDERSTATE_ALPHABLENDENABLE: return &s.alphaBlendEnable;
    case D3DRENDERSTATE_FOGENABLE: return &s.fogEnable;
    case D3DRENDERSTATE_SPECULARENABLE: return &s.specularEnable;
    case D3DRENDERSTATE_STIPPLEDALPHA: return &s.stippledAlpha;
    case D3DRENDERSTATE_FOGCOLOR: return &s.fogColor;
    case D3DRENDERSTATE_COLORKEYENABLE: return &s.colorKeyEnable;
    }
    return nullptr;
}

} // namespace

// The value is stored as given, with no range check, so code reading the record must cope with any
// DWORD.
bool SetRasterState(RasterState& state, D3DRENDERSTATETYPE type, DWORD value)
{
    DWORD* slot = StateSlot(state, type);
    if (slot == nullptr) {
        return false;
    }
    *slot = value;
    return true;
}

bool GetRasterState(const RasterState& state, D3DRENDERSTATETYPE type, DWORD* value)
{
    const DWORD* slot = StateSlot(state, type);
    if (slot == nullptr) {
        // Leaving before the write means value is dereferenced only for a known state.
        return false;
    }
    *value = *slot;
    return true;
}
