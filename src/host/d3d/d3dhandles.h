// The handles that materials and textures give out, and how a device finds them again. A
// handle is never reused, so a handle kept after its object is gone finds nothing.
#pragma once

#include "host/d3d/d3d.h"

#include <unordered_map>

// The next unused handle; handle 0 means "none" in every state that takes one.
DWORD NextD3DHandle();

template <typename Object>
class HandleTable {
public:
    DWORD Register(Object* object)
    {
        const DWORD handle = NextD3DHandle();
        objects_[handle] = object;
        return handle;
    }
    void Forget(DWORD handle) { objects_.erase(handle); }
    Object* Find(DWORD handle) const
    {
        const auto found = objects_.find(handle);
        return found == objects_.end() ? nullptr : found->second;
    }

private:
    std::unordered_map<DWORD, Object*> objects_;
};

HandleTable<IDirect3DMaterial>& MaterialHandles();
HandleTable<IDirect3DTexture2>& TextureHandles();
