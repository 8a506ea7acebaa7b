/*
 * Builds the collision grid over a triangle mesh and turns it into the bytes of a height file. A
 * mesh, made by hand or by HpcGridMesh, goes through HpcBuild, whose Builder sorts triangles into
 * boxes and splits crowded boxes level by level; HpcBytes then lays out the resulting image and
 * HpcWriteFile stores it. Triangles are known by 16-bit index throughout, and boxes refer to
 * children or list entries by position, so the order in which boxes and list entries are appended
 * is part of the result.
 */
#include "mkdata/hpc.h"

#include <algorithm>
#include <cstdio>

namespace mkdata {

namespace {

// Must match the number of level vectors in HpcImage.
constexpr int kLevels = 5;
// A box side is 1 << (24 - 2 * level) in 16.16, a quarter of the level above: 256, 64, 16, 4 and 1
// units for levels 0 to 4.
constexpr int kLevelZeroShift = 24;

// Held in 64 bits, as are the box corners, so that adding a box size near the end of the 32-bit
// range can't overflow.
struct Bounds {
    std::int64_t minX, maxX, minZ, maxZ;
};

// at() throws when a triangle names a vertex the mesh lacks, so a bad index ends the build here.
Bounds TriangleBounds(const HpcMesh& mesh, const HpcTriangle& t)
{
    const HpcVertex& a = mesh.vertices.at(t.a);
    const HpcVertex& b = mesh.vertices.at(t.b);
    const HpcVertex& c = mesh.vertices.at(t.c);
    return Bounds{std::min({a.x, b.x, c.x}), std::max({a.x, b.x, c.x}), std::min({a.z, b.z, c.z}),
                  std::max({a.z, b.z, c.z})};
}

// Keeps a reference to the mesh, which must outlive it, and m_bounds runs parallel to the mesh's
// triangles. Build appends to m_image, so a Builder is good for one call.
class Builder {
public:
    Builder(const HpcMesh& mesh, int maxLeaf, int deepest) : m_mesh(mesh), m_maxLeaf(maxLeaf), m_deepest(deepest)
    {
        for (const HpcTriangle& t : mesh.triangles)
            m_bounds.push_back(TriangleBounds(mesh, t));
    }

    HpcImage Build()
    {
        m_image.cornerX = m_mesh.cornerX;
        m_image.cornerZ = m_mesh.cornerZ;
        m_image.boxesX = m_mesh.boxesX;
        m_image.boxesZ = m_mesh.boxesZ;
        m_image.vertices = m_mesh.vertices;
        m_image.triangles = m_mesh.triangles;
        m_image.levels[0].resize(static_cast<std::size_t>(m_mesh.boxesX) * m_mesh.boxesZ);
        // Each level-0 box starts with all triangles as candidates. The indices are 16-bit, and
        // the file's triangle count too, so a mesh can have at most 65535 triangles.
        std::vector<std::uint16_t> all(m_mesh.triangles.size());
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = static_cast<std::uint16_t>(i);
        for (int iz = 0; iz < m_mesh.boxesZ; ++iz)
            for (int ix = 0; ix < m_mesh.boxesX; ++ix) {
                std::int64_t x = m_mesh.cornerX + (std::int64_t{ix} << kLevelZeroShift);
                std::int64_t z = m_mesh.cornerZ + (std::int64_t{iz} << kLevelZeroShift);
                Fill(0, static_cast<std::size_t>(iz) * m_mesh.boxesX + ix, x, z, all);
            }
        return m_image;
    }

private:
    std::vector<std::uint16_t> Covering(int level, std::int64_t x, std::int64_t z,
                                        const std::vector<std::uint16_t>& candidates) const
    {
        std::int64_t size = std::int64_t{1} << (kLevelZeroShift - 2 * level);
        std::vector<std::uint16_t> out;
        for (std::uint16_t t : candidates) {
            const Bounds& b = m_bounds[t];
            // The comparisons include the edges, so a triangle that ends exactly at x = 256 units
            // is listed in the boxes on both sides of that line. Bounds are compared, not the
            // triangle's true shape, so a box may also list a triangle that only passes near it.
            if (b.maxX >= x && b.minX <= x + size && b.maxZ >= z && b.minZ <= z + size)
                out.push_back(t);
        }
        return out;
    }

    void Fill(int level, std::size_t entry, std::int64_t x, std::int64_t z, const std::vector<std::uint16_t>& candidates)
    {
        std::vector<std::uint16_t> covering = Covering(level, x, z, candidates);
        // Too many triangles don't split a box on the deepest level; it then lists them all. The
        // count is stored in 16 signed bits, where -1 is taken to mark a split box.
        if (static_cast<int>(covering.size()) <= m_maxLeaf || level >= m_deepest || level + 1 >= kLevels) {
            // The index is the list's length before the insert below, so the two steps can't be
            // swapped. An empty box gets count 0 and still an index.
            m_image.levels[level][entry] =
                HpcBox{static_cast<std::int16_t>(covering.size()), static_cast<std::int32_t>(m_image.list.size())};
            m_image.list.insert(m_image.list.end(), covering.begin(), covering.end());
            return;
        }
        std::vector<HpcBox>& next = m_image.levels[level + 1];
        std::size_t first = next.size();
        // All 16 children are reserved together, so one index finds them: if first is 16, the
        // child at cx 2, cz 1 is entry 16 + 2 + 4 = 22.
        next.resize(first + 16);
        m_image.levels[level][entry] = HpcBox{-1, static_cast<std::int32_t>(first)};
        std::int64_t childSize = std::int64_t{1} << (kLevelZeroShift - 2 * (level + 1));
        // A child lies inside its parent, so the parent's covering triangles are the only
        // candidates it needs.
        for (int cz = 0; cz < 4; ++cz)
            for (int cx = 0; cx < 4; ++cx)
                Fill(level + 1, first + cx + 4 * cz, x + cx * childSize, z + cz * childSize, covering);
    }

    const HpcMesh& m_mesh;
    int m_maxLeaf;
    int m_deepest;
    std::vector<Bounds> m_bounds;
    HpcImage m_image;
};

class ByteWriter {
public:
    // Writes the low byte first and as many bytes as T has, so the argument's type sets the
    // field's width: an int16_t of -1 gives FF FF.
    template <typename T>
    void Put(T value)
    {
        auto raw = static_cast<std::uint64_t>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i)
            m_bytes.push_back(static_cast<std::uint8_t>(raw >> (8 * i)));
    }
    std::vector<std::uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
};

}  // namespace

HpcImage HpcBuild(const HpcMesh& mesh, int maxLeafTriangles, int deepestLevel)
{
    return Builder(mesh, maxLeafTriangles, deepestLevel).Build();
}

HpcMesh HpcGridMesh(std::int32_t cornerX, std::int32_t cornerZ, int cellsX, int cellsZ, std::int32_t cellSize,
                    const std::function<std::int32_t(std::int32_t, std::int32_t)>& height,
                    const std::function<std::int16_t(int, int)>& surface)
{
    HpcMesh mesh;
    mesh.cornerX = cornerX;
    mesh.cornerZ = cornerZ;
    std::int64_t boxRaw = std::int64_t{1} << kLevelZeroShift;
    // Rounded up, so that a part-filled box at the far edge is kept: 10 cells of 32 units span 320
    // units and need 2 boxes, while 8 cells need just 1.
    mesh.boxesX = static_cast<std::int16_t>((std::int64_t{cellsX} * cellSize + boxRaw - 1) / boxRaw);
    mesh.boxesZ = static_cast<std::int16_t>((std::int64_t{cellsZ} * cellSize + boxRaw - 1) / boxRaw);
    for (int iz = 0; iz <= cellsZ; ++iz)
        for (int ix = 0; ix <= cellsX; ++ix) {
            std::int32_t x = cornerX + ix * cellSize;
            std::int32_t z = cornerZ + iz * cellSize;
            mesh.vertices.push_back(HpcVertex{x, height(x, z), z});
        }
    // Vertices lie row by row with one more a row than there are cells: with 3 cells along x,
    // vertex (2, 1) is 1 * 4 + 2 = 6. The result is 16-bit, which limits the size of the grid.
    auto at = [cellsX](int ix, int iz) { return static_cast<std::uint16_t>(iz * (cellsX + 1) + ix); };
    for (int iz = 0; iz < cellsZ; ++iz)
        for (int ix = 0; ix < cellsX; ++ix) {
            std::int16_t s = surface(ix, iz);
            // The two triangles share the diagonal from (ix + 1, iz) to (ix, iz + 1). Their vertex
            // order makes both normals point up, so keep it when changing the split.
            mesh.triangles.push_back(HpcTriangle{at(ix, iz), at(ix, iz + 1), at(ix + 1, iz), s});
            mesh.triangles.push_back(HpcTriangle{at(ix + 1, iz + 1), at(ix + 1, iz), at(ix, iz + 1), s});
        }
    return mesh;
}

std::vector<std::uint8_t> HpcBytes(const HpcImage& image)
{
    ByteWriter out;
    out.Put(image.cornerX);
    out.Put(image.cornerZ);
    for (const std::vector<HpcBox>& level : image.levels)
        out.Put(static_cast<std::int16_t>(level.size()));
    // Pads the five 16-bit level counts so that the boxes start at byte 20, a multiple of 4. The
    // zeros further down likewise keep 32-bit fields aligned.
    out.Put(std::int16_t{0});
    for (const std::vector<HpcBox>& level : image.levels)
        for (const HpcBox& box : level) {
            out.Put(box.count);
            out.Put(std::int16_t{0});
            out.Put(box.index);
        }
    out.Put(static_cast<std::uint16_t>(image.vertices.size()));
    out.Put(std::uint16_t{0});
    for (const HpcVertex& v : image.vertices) {
        out.Put(v.x);
        out.Put(v.y);
        out.Put(v.z);
    }
    out.Put(static_cast<std::uint16_t>(image.triangles.size()));
    out.Put(std::uint16_t{0});
    for (const HpcTriangle& t : image.triangles) {
        out.Put(t.a);
        out.Put(t.b);
        out.Put(t.c);
        out.Put(t.surface);
    }
    out.Put(static_cast<std::int32_t>(image.list.size()));
    for (std::uint16_t index : image.list)
        out.Put(index);
    // The grid's size comes after the list, at the very end. One cell in one leaf box gives 20 + 8
    // + 52 + 20 + 8 + 4 = 112 bytes.
    out.Put(image.boxesX);
    out.Put(image.boxesZ);
    return out.Take();
}

bool HpcWriteFile(const std::string& path, const HpcImage& image)
{
    std::vector<std::uint8_t> bytes = HpcBytes(image);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the test so that the file is closed after a short write too; it can
    // also fail itself while flushing buffered bytes.
    return std::fclose(file) == 0 && written;
}

}  // namespace mkdata
