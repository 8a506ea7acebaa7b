/*
 * Lends out an execute buffer's memory and records where its instructions and vertices lie. The
 * device creates the object at a nonzero, bounded size; a caller locks it for a pointer to the
 * bytes, and hands in offsets that are checked against that size. The locked_ flag links Lock and
 * Unlock, so a second call of either in a row fails.
 */
#include "host/d3d/d3d.h"

#include <cstdint>

ULONG IDirect3DExecuteBuffer::AddRef()
{
    return ++refCount_;
}

ULONG IDirect3DExecuteBuffer::Release()
{
    // Kept in a local because refCount_ is gone once the object has deleted itself.
    const ULONG remaining = --refCount_;
    if (remaining == 0) {
        delete this;
    }
    return remaining;
}

HRESULT IDirect3DExecuteBuffer::Lock(D3DEXECUTEBUFFERDESC* desc)
{
    if (desc == nullptr || desc->dwSize != sizeof(D3DEXECUTEBUFFERDESC)) {
        return DDERR_INVALIDPARAMS;
    }
    if (locked_) {
        return D3DERR_EXECUTE_LOCKED;
    }
    desc->dwFlags = D3DDEB_BUFSIZE | D3DDEB_CAPS | D3DDEB_LPDATA;
    desc->dwCaps = D3DDEBCAPS_SYSTEMMEMORY;
    desc->dwBufferSize = static_cast<DWORD>(bytes_.size());
    desc->lpData = bytes_.data();
    locked_ = true;
    return D3D_OK;
}

HRESULT IDirect3DExecuteBuffer::Unlock()
{
    if (!locked_) {
        return D3DERR_EXECUTE_NOT_LOCKED;
    }
    locked_ = false;
    return D3D_OK;
}

HRESULT IDirect3DExecuteBuffer::SetExecuteData(D3DEXECUTEDATA* data)
{
    if (data == nullptr || data->dwSize != sizeof(D3DEXECUTEDATA)) {
        return DDERR_INVALIDPARAMS;
    }
    const std::uint64_t size = bytes_.size();
    // Summed in 64 bits so that large values cannot wrap past the check: offset 0xFFFFFFF0 plus
    // length 0x20 gives 0x100000010, not 0x10.
    const std::uint64_t instructionEnd = std::uint64_t{data->dwInstructionOffset} + data->dwInstructionLength;
    const std::uint64_t vertexEnd =
        std::uint64_t{data->dwVertexOffset} + std::uint64_t{data->dwVertexCount} * sizeof(D3DTLVERTEX);
    if (instructionEnd > size || vertexEnd > size) {
        return DDERR_INVALIDPARAMS;
    }
    data_ = *data;
    return D3D_OK;
}

HRESULT IDirect3DExecuteBuffer::GetExecuteData(D3DEXECUTEDATA* data)
{
    if (data == nullptr || data->dwSize != sizeof(D3DEXECUTEDATA)) {
        return DDERR_INVALIDPARAMS;
    }
    *data = data_;
    return D3D_OK;
}

HRESULT IDirect3DDevice::CreateExecuteBuffer(D3DEXECUTEBUFFERDESC* desc, IDirect3DExecuteBuffer** buffer,
                                             void* outer)
{
    if (buffer == nullptr || desc == nullptr || outer != nullptr || desc->dwSize != sizeof(D3DEXECUTEBUFFERDESC)) {
        return DDERR_INVALIDPARAMS;
    }
    *buffer = nullptr;
    // *buffer is already null here, so a caller refused for its size holds no stale pointer.
    if ((desc->dwFlags & D3DDEB_BUFSIZE) == 0 || desc->dwBufferSize == 0 ||
        desc->dwBufferSize > kMaxExecuteBufferSize) {
        return D3DERR_EXECUTE_CREATE_FAILED;
    }
    *buffer = new IDirect3DExecuteBuffer(desc->dwBufferSize);
    return D3D_OK;
}
