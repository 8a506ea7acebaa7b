// The objects of a stage's scenery file with their shapes; the trees among them as boxes in the
// world, and whether a track-side camera stands inside one of them: a replay seen from there
// would look out through the leaves.
#pragma once

#include "engine/3d/c3d.h"
#include "game/flow/trackcams.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

struct TreeBox {
    QV_VECTOR low;
    QV_VECTOR high;
};

// A placed object of a scenery file with the shape of its first level.
struct PlacedShape {
    C3D_OBJECT object;
    C3D_SHAPE shape;
    std::string name;
};

// Every placed object whose first level names a shape of the file; an empty list for a file too
// short to hold its records.
inline std::vector<PlacedShape> PlacedShapes(const std::vector<std::uint8_t>& file)
{
    std::vector<PlacedShape> placed;
    C3D_HEADER header;
    if (file.size() < sizeof header)
        return placed;
    std::memcpy(&header, file.data(), sizeof header);
    std::vector<C3D_SHAPE> shapes;
    std::size_t at = static_cast<std::size_t>(header.nShapeOffset);
    for (int i = 0; i < header.uNumShapes && at + sizeof(C3D_SHAPE) <= file.size(); ++i) {
        std::memcpy(&shapes.emplace_back(), file.data() + at, sizeof(C3D_SHAPE));
        at += static_cast<std::size_t>(shapes.back().nLength);
    }
    at = static_cast<std::size_t>(header.nObjectOffset);
    for (int i = 0; i < header.uNumObjects && at + sizeof(C3D_OBJECT) + 2 <= file.size(); ++i) {
        C3D_OBJECT object;
        std::memcpy(&object, file.data() + at, sizeof object);
        std::uint16_t level = QV_C3D_NO_SHAPE;
        if (object.uNumLevels > 0)
            std::memcpy(&level, file.data() + at + sizeof object, sizeof level);
        at += static_cast<std::size_t>(object.nLength);
        if (level >= shapes.size())
            continue;
        const C3D_SHAPE& shape = shapes[level];
        placed.push_back({object, shape, std::string(shape.Name, strnlen(shape.Name, sizeof shape.Name))});
    }
    return placed;
}

// Every placed object whose first level is the pine or the birch, as the box round that shape
// moved to the object's place.
inline std::vector<TreeBox> TreeBoxes(const std::vector<std::uint8_t>& file)
{
    std::vector<TreeBox> boxes;
    for (const auto& [object, shape, name] : PlacedShapes(file)) {
        if (name != "pine" && name != "birch")
            continue;
        const QV_VECTOR place = {object.Matrix.m[3][0], object.Matrix.m[3][1], object.Matrix.m[3][2]};
        boxes.push_back({{place.x + shape.Centre.x - shape.Extent.x, place.y + shape.Centre.y - shape.Extent.y,
                          place.z + shape.Centre.z - shape.Extent.z},
                         {place.x + shape.Centre.x + shape.Extent.x, place.y + shape.Centre.y + shape.Extent.y,
                          place.z + shape.Centre.z + shape.Extent.z}});
    }
    return boxes;
}

// The cameras standing inside a tree, or nearer its box than the view's near plane reaches.
inline int CamerasInTrees(std::span<const TRACK_CAMERA> cameras, const std::vector<TreeBox>& trees)
{
    constexpr std::int32_t kNearPlane = 1 << 16;
    int inside = 0;
    for (const TRACK_CAMERA& camera : cameras) {
        for (const TreeBox& tree : trees) {
            if (camera.nX > tree.low.x - kNearPlane && camera.nX < tree.high.x + kNearPlane &&
                camera.nY > tree.low.y - kNearPlane && camera.nY < tree.high.y + kNearPlane &&
                camera.nZ > tree.low.z - kNearPlane && camera.nZ < tree.high.z + kNearPlane) {
                ++inside;
                break;
            }
        }
    }
    return inside;
}
