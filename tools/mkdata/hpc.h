// Writer of track height data (".hpc"): a triangle mesh with surface ids and the grid of boxes,
// refined on up to four more levels, that lists the triangles covering each box.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mkdata {

struct HpcVertex {
    std::int32_t x, y, z;  // 16.16
};

struct HpcTriangle {
    std::uint16_t a, b, c;  // wound so that the normal b-a x c-a points up
    std::int16_t surface;
};

struct HpcBox {
    std::int16_t count;  // -1 subdivided
    std::int32_t index;  // first child in the next level, or first entry of the list
};

// The file, field by field; written as it stands, so tests can also build malformed files.
struct HpcImage {
    std::int32_t cornerX = 0;
    std::int32_t cornerZ = 0;
    std::array<std::vector<HpcBox>, 5> levels;
    std::vector<HpcVertex> vertices;
    std::vector<HpcTriangle> triangles;
    std::vector<std::uint16_t> list;
    std::int16_t boxesX = 0;
    std::int16_t boxesZ = 0;
};

struct HpcMesh {
    std::int32_t cornerX = 0;  // 16.16, the grid's smallest x and z
    std::int32_t cornerZ = 0;
    std::int16_t boxesX = 1;   // level-0 boxes of 256 units
    std::int16_t boxesZ = 1;
    std::vector<HpcVertex> vertices;
    std::vector<HpcTriangle> triangles;
};

constexpr std::int32_t kHpcOne = 65536;

// Lists each box's triangles (those whose x-z bounds meet the box) and splits a box into 4 x 4
// children while it holds more than maxLeafTriangles and a finer level is left.
HpcImage HpcBuild(const HpcMesh& mesh, int maxLeafTriangles = 8, int deepestLevel = 4);

// A height field of cellsX x cellsZ square cells, two triangles each (cell by cell, row by
// row along x), heights and surfaces from the functions (x, z in 16.16; cell column and row).
HpcMesh HpcGridMesh(std::int32_t cornerX, std::int32_t cornerZ, int cellsX, int cellsZ, std::int32_t cellSize,
                    const std::function<std::int32_t(std::int32_t, std::int32_t)>& height,
                    const std::function<std::int16_t(int, int)>& surface);

std::vector<std::uint8_t> HpcBytes(const HpcImage& image);
bool HpcWriteFile(const std::string& path, const HpcImage& image);

}  // namespace mkdata
