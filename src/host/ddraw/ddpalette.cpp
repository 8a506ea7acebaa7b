/*
 * Keeps a table of 256 colours under a reference count and copies ranges of it out and in. A write
 * to a palette that a primary surface is showing presents that surface again, so the new colours
 * appear without a flip.
 */
#include "host/ddraw/ddraw.h"

#include <algorithm>

namespace {

constexpr DWORD kPaletteSize = 256;

bool IsRange(DWORD base, DWORD count)
{
    // Subtracting from the size, rather than adding base and count, keeps a huge count from
    // wrapping: base 250 leaves room for 6 entries.
    return base < kPaletteSize && count <= kPaletteSize - base;
}

} // namespace

IDirectDrawPalette::IDirectDrawPalette(const PALETTEENTRY* entries)
{
    std::copy(entries, entries + kPaletteSize, entries_.begin());
}

ULONG IDirectDrawPalette::AddRef()
{
    return ++refCount_;
}

ULONG IDirectDrawPalette::Release()
{
    const ULONG remaining = --refCount_;
    if (remaining == 0) {
        delete this;
    }
    return remaining;
}

HRESULT IDirectDrawPalette::GetEntries(DWORD flags, DWORD base, DWORD count, PALETTEENTRY* entries)
{
    if (entries == nullptr || flags != 0 || !IsRange(base, count)) {
        return DDERR_INVALIDPARAMS;
    }
    std::copy(entries_.begin() + base, entries_.begin() + base + count, entries);
    return DD_OK;
}

HRESULT IDirectDrawPalette::SetEntries(DWORD flags, DWORD base, DWORD count, const PALETTEENTRY* entries)
{
    if (entries == nullptr || flags != 0 || !IsRange(base, count)) {
        return DDERR_INVALIDPARAMS;
    }
    std::copy(entries, entries + count, entries_.begin() + base);
    if (shownOn_ != nullptr) {
        shownOn_->Present();
    }
    return DD_OK;
}
