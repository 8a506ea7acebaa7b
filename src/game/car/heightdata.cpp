/*
 * Finds the ground triangle under a point and the height of its plane there, from one block of
 * stage data used in place. HeightData_Init walks the block once, checks its counts and indexes,
 * and only then publishes pointers into it through gHeight, the state all queries share; the
 * search relies on those checks and makes none of its own on box or list entries. A query retries
 * the caller's cached triangle first, then descends the box grid to a leaf, picks among the leaf's
 * triangles by height and solves the plane. Positions and heights are 16.16 fixed point.
 */
#include "game/car/heightdata.h"

#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/heap.h"
#include "game/car/gamebits.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

constexpr const char* kSource = "Game/C_Files/HeightData";

// Triangle numbers are handed out as signed 16-bit values with -1 for none, so no number may pass
// 32767.
constexpr int kMaxTriangles = 32767;
// A first-level box is 1 << 24 wide in 16.16, which is 256 units; each level below takes 2 off the
// shift, giving 64, 16, 4 and 1 unit.
constexpr int kLevelZeroShift = 24;
constexpr std::int32_t kLowestPointMargin = 327680;

// The table pointers lead into the block and die with it. A default value is the unloaded state:
// its zero triangle count makes GroundUnder drop any cached triangle, and boLoaded stops the
// search.
struct HeightData {
    const void* pBlock = nullptr;
    const HeightVertex* pVertices = nullptr;
    const HeightTriangle* pTriangles = nullptr;
    const HeightBox* apLevel[kHeightLevels] = {};
    const std::uint16_t* pList = nullptr;
    std::int32_t nCornerX = 0;
    std::int32_t nCornerZ = 0;
    std::int32_t anLevelCount[kHeightLevels] = {};
    std::int32_t nVertexCount = 0;
    std::int32_t nTriangleCount = 0;
    std::int32_t nListLength = 0;
    std::int32_t nBoxesX = 0;
    std::int32_t nBoxesZ = 0;
    int boLoaded = 0;
};

HeightData gHeight;

// Walks a block field by field; every read is checked against the block's end.
class BlockReader {
public:
    BlockReader(const std::uint8_t* pBlock, std::size_t uSize) : m_pBlock(pBlock), m_uSize(uSize) {}

    // Each advance is checked first, so m_uOffset never passes m_uSize and the subtraction cannot
    // wrap.
    bool Has(std::size_t uBytes) const { return uBytes <= m_uSize - m_uOffset; }
    std::size_t Offset() const { return m_uOffset; }
    const std::uint8_t* Here() const { return m_pBlock + m_uOffset; }
    bool Skip(std::size_t uBytes)
    {
        if (!Has(uBytes))
            return false;
        m_uOffset += uBytes;
        return true;
    }

    template <typename T>
    bool Read(T* pValue)
    {
        if (!Has(sizeof(T)))
            return false;
        std::memcpy(pValue, Here(), sizeof(T));
        m_uOffset += sizeof(T);
        return true;
    }

    // Takes nCount records of T in place, after checking they lie inside the block.
    template <typename T>
    bool Take(std::size_t nCount, const T** ppRecords)
    {
        // The division comes first so that nCount * sizeof(T) cannot overflow in the second test.
        if (nCount > m_uSize / sizeof(T) || !Has(nCount * sizeof(T)))
            return false;
        *ppRecords = reinterpret_cast<const T*>(Here());
        m_uOffset += nCount * sizeof(T);
        return true;
    }

private:
    const std::uint8_t* m_pBlock;
    std::size_t m_uSize;
    std::size_t m_uOffset = 0;
};

// Returns 0 so that Init can return the call directly. The block is neither freed nor kept, so it
// stays with the caller.
int Refuse(const char* pszWhy, int nLine)
{
    QvTryBoolFailed(QvFormatString("Height data refused: %s", pszWhy), nLine, kSource);
    gHeight = HeightData{};
    return 0;
}

// Every box must point inside the next level (subdivided) or inside the triangle list (leaf).
bool BoxesAreSound(const HeightData& data)
{
    for (int level = 0; level < kHeightLevels; ++level) {
        for (std::int32_t i = 0; i < data.anLevelCount[level]; ++i) {
            const HeightBox& box = data.apLevel[level][i];
            if (box.nCount == kHeightBoxSubdivided) {
                if (level == kHeightLastLevel)
                    continue;  // the search reports it when a point reaches it
                // Children come as a full 4 by 4 set, so 16 entries from nIndex on must exist; the
                // 64-bit sum cannot overflow for a huge index.
                std::int64_t first = box.nIndex;
                if (first < 0 || first + 16 > data.anLevelCount[level + 1])
                    return false;
            } else {
                std::int64_t first = box.nIndex;
                // An empty leaf is accepted, even with nIndex equal to the list length; counts
                // below -1 are refused.
                if (box.nCount < 0 || first < 0 || first + box.nCount > data.nListLength)
                    return false;
            }
        }
    }
    return true;
}

// Vertex numbers are unsigned and need only the upper bound. List entries are checked because
// PickTriangle uses them as triangle numbers without a test.
bool TrianglesAreSound(const HeightData& data)
{
    for (std::int32_t i = 0; i < data.nTriangleCount; ++i) {
        const HeightTriangle& tri = data.pTriangles[i];
        if (tri.a >= data.nVertexCount || tri.b >= data.nVertexCount || tri.c >= data.nVertexCount)
            return false;
        if (tri.nSurface < 0 || tri.nSurface >= kHeightSurfaceCount)
            return false;
    }
    for (std::int32_t i = 0; i < data.nListLength; ++i)
        if (data.pList[i] >= data.nTriangleCount)
            return false;
    return true;
}

const HeightVertex& Vertex(int nIndex)
{
    return gHeight.pVertices[nIndex];
}

void LogOffGrid(const QV_VECTOR* pPoint, std::int32_t ix, std::int32_t iz)
{
    QvLog("*** OI - That point is off the height data altogether!!!\n");
    QvLog(QvFormatString("Bottom Left %d %d", gHeight.nCornerX, gHeight.nCornerZ));
    QvLog(QvFormatString("Point %d %d", pPoint->x, pPoint->z));
    QvLog(QvFormatString("Indices %d %d", ix, iz));
    QvLog(QvFormatString("Boxes %d %d", gHeight.nBoxesX, gHeight.nBoxesZ));
}

}  // namespace

int HeightData_Init(const void* pBlock, std::size_t uSize)
{
    gHeight = HeightData{};
    if (pBlock == nullptr)
        return Refuse("no block", __LINE__);
    if (reinterpret_cast<std::uintptr_t>(pBlock) % alignof(std::int32_t) != 0)
        return Refuse("block not aligned", __LINE__);

    // Everything is gathered in a local copy, and gHeight is assigned only after the last check,
    // so a query never sees a half-read block.
    HeightData data;
    BlockReader reader(static_cast<const std::uint8_t*>(pBlock), uSize);
    std::int16_t anCounts[kHeightLevels];
    if (!reader.Read(&data.nCornerX) || !reader.Read(&data.nCornerZ))
        return Refuse("file too short", __LINE__);
    for (std::int16_t& count : anCounts)
        if (!reader.Read(&count))
            return Refuse("file too short", __LINE__);
    // The corner takes 8 bytes and the five counts 10; skipping 2 puts the first box table at byte
    // 20, a multiple of four as its 32-bit nIndex fields need when read in place.
    if (!reader.Skip(2))
        return Refuse("file too short", __LINE__);
    for (int level = 0; level < kHeightLevels; ++level) {
        if (anCounts[level] < 0)
            return Refuse("negative box count", __LINE__);
        data.anLevelCount[level] = anCounts[level];
        if (!reader.Take(static_cast<std::size_t>(anCounts[level]), &data.apLevel[level]))
            return Refuse("box tables beyond the end", __LINE__);
    }

    std::uint16_t uVertices = 0;
    std::uint16_t uTriangles = 0;
    if (!reader.Read(&uVertices) || !reader.Skip(2))
        return Refuse("file too short", __LINE__);
    if (!reader.Take(uVertices, &data.pVertices))
        return Refuse("vertices beyond the end", __LINE__);
    if (!reader.Read(&uTriangles) || !reader.Skip(2))
        return Refuse("file too short", __LINE__);
    if (uTriangles > kMaxTriangles)
        return Refuse("too many triangles", __LINE__);
    if (!reader.Take(uTriangles, &data.pTriangles))
        return Refuse("triangles beyond the end", __LINE__);
    if (!reader.Read(&data.nListLength) || data.nListLength < 0)
        return Refuse("bad triangle list length", __LINE__);
    if (!reader.Take(static_cast<std::size_t>(data.nListLength), &data.pList))
        return Refuse("triangle list beyond the end", __LINE__);
    std::int16_t nBoxesX = 0;
    std::int16_t nBoxesZ = 0;
    if (!reader.Read(&nBoxesX) || !reader.Read(&nBoxesZ))
        return Refuse("file too short", __LINE__);
    data.nBoxesX = nBoxesX;
    data.nBoxesZ = nBoxesZ;
    data.nVertexCount = uVertices;
    data.nTriangleCount = uTriangles;

    // The search indexes the first table as iz * nBoxesX + ix, so it must hold exactly one box per
    // grid cell. The product of two 16-bit values fits in 32 bits.
    if (nBoxesX <= 0 || nBoxesZ <= 0 || std::int32_t{nBoxesX} * nBoxesZ != data.anLevelCount[0])
        return Refuse("grid size does not match the first box table", __LINE__);
    if (!BoxesAreSound(data))
        return Refuse("box index out of range", __LINE__);
    if (!TrianglesAreSound(data))
        return Refuse("triangle index or surface out of range", __LINE__);

    data.pBlock = pBlock;
    data.boLoaded = 1;
    gHeight = data;
    return QvAddDestructor(HeightData_Destroy, "Height Data Destructor") >= 0 ? 1 : 0;
}

int HeightData_Destroy()
{
    // The state is cleared before the block is freed, so a second call finds null and frees
    // nothing.
    const void* block = gHeight.pBlock;
    gHeight = HeightData{};
    if (block != nullptr)
        QvHeapFree(const_cast<void*>(block));
    return 1;
}

int HeightData_IsLoaded()
{
    return gHeight.boLoaded;
}

// nTriangle must be in range, as it is not checked here, and pVertices needs room for three
// vectors.
int HeightData_GetTriangle(QV_VECTOR* pVertices, int nTriangle)
{
    const HeightTriangle& tri = gHeight.pTriangles[nTriangle];
    for (int i = 0; const std::uint16_t index : {tri.a, tri.b, tri.c}) {
        const HeightVertex& v = Vertex(index);
        pVertices[i++] = QV_VECTOR{v.x, v.y, v.z};
    }
    return 1;
}

int HeightData_PointInTriangle(const QV_VECTOR* pPoint, int nTriangle)
{
    QV_VECTOR v[3];
    HeightData_GetTriangle(v, nTriangle);
    if (pPoint->x < v[0].x && pPoint->x < v[1].x && pPoint->x < v[2].x)
        return 0;
    if (pPoint->x > v[0].x && pPoint->x > v[1].x && pPoint->x > v[2].x)
        return 0;
    if (pPoint->z < v[0].z && pPoint->z < v[1].z && pPoint->z < v[2].z)
        return 0;
    if (pPoint->z > v[0].z && pPoint->z > v[1].z && pPoint->z > v[2].z)
        return 0;
    // In 32 bits throughout, wrapping as the products do, however far apart the vertices lie.
    for (int edge = 0; edge < 3; ++edge) {
        const QV_VECTOR& first = v[edge];
        const QV_VECTOR& second = v[(edge + 1) % 3];
        // Zero or more means on or inside this edge, so a point on a shared edge belongs to both
        // triangles. The vertices must wind as (0,0), (0,1), (1,0) do in x and z: the point (0.25,
        // 0.25) then gives 0.25, 0.5 and 0.25. With the opposite winding inner points come out
        // negative.
        std::int32_t side =
            WrapSum(QvFixedMul(WrapDifference(pPoint->x, first.x), WrapDifference(second.z, first.z)),
                    QvFixedMul(WrapDifference(pPoint->z, first.z), WrapDifference(first.x, second.x)));
        if (side < 0)
            return 0;
    }
    return 1;
}

// Several triangles can cover a point where one road passes over another; the one whose mean
// height is nearest the reference wins. With a reference of 10 and means of 2 and 12 the distances
// are 8 and 2, so the second is taken. A tie keeps the earlier list entry, and *pTriangle is
// untouched when none covers the point.
int HeightData_PickTriangle(const QV_VECTOR* pPoint, std::int16_t* pTriangle, std::int32_t nReferenceHeight,
                            int nCount, const std::uint16_t* pList)
{
    int found = 0;
    std::int64_t best = 0;
    for (int i = 0; i < nCount; ++i) {
        int tri = pList[i];
        if (!HeightData_PointInTriangle(pPoint, tri))
            continue;
        const HeightTriangle& t = gHeight.pTriangles[tri];
        std::int64_t mean = (std::int64_t{Vertex(t.a).y} + Vertex(t.b).y + Vertex(t.c).y) / 3;
        std::int64_t distance = std::llabs(std::int64_t{nReferenceHeight} - mean);
        if (!found || distance < best) {
            found = 1;
            best = distance;
            *pTriangle = static_cast<std::int16_t>(tri);
        }
    }
    return found;
}

int HeightData_FindTriangle(const QV_VECTOR* pPoint, std::int16_t* pTriangle, std::int32_t nReferenceHeight)
{
    if (!gHeight.boLoaded)
        return 0;
    // Wrapping as the engine's sums do, however far the file puts its corner from the point.
    std::int32_t dx = WrapDifference(pPoint->x, gHeight.nCornerX);
    std::int32_t dz = WrapDifference(pPoint->z, gHeight.nCornerZ);
    // The shift rounds downward, so a point just short of the corner gets index -1 and fails the
    // range test instead of landing in box 0.
    std::int32_t ix = dx >> kLevelZeroShift;
    std::int32_t iz = dz >> kLevelZeroShift;
    if (ix < 0 || ix >= gHeight.nBoxesX || iz < 0 || iz >= gHeight.nBoxesZ) {
        LogOffGrid(pPoint, ix, iz);
        return 0;
    }
    std::int32_t entry = iz * gHeight.nBoxesX + ix;
    int shift = kLevelZeroShift;
    for (int level = 0;; ++level) {
        const HeightBox& box = gHeight.apLevel[level][entry];
        if (box.nCount != kHeightBoxSubdivided)
            return HeightData_PickTriangle(pPoint, pTriangle, nReferenceHeight, box.nCount,
                                           gHeight.pList + box.nIndex);
        // Init lets a subdivided box through at the last level, but no table lies below it, so the
        // search must stop here.
        if (level == kHeightLastLevel) {
            QvLog("*** SUBDIVISION ARSE!\n");
            return 0;
        }
        // The mask keeps the offset within the current box, and the smaller shift turns it into a
        // child column or row from 0 to 3. An x offset of 300 units takes column 1 and leaves 44;
        // the levels below then take columns 0, 2, 3 and 0.
        std::int32_t mask = static_cast<std::int32_t>((std::uint32_t{1} << shift) - 1);
        dx &= mask;
        dz &= mask;
        shift -= 2;
        entry = box.nIndex + (dx >> shift) + 4 * (dz >> shift);
    }
}

std::int32_t HeightData_TriangleHeight(const QV_VECTOR* pPoint, int nTriangle, std::int32_t nReferenceHeight,
                                       QV_VECTOR* pNormal, std::int16_t* pSurface)
{
    *pSurface = gHeight.pTriangles[nTriangle].nSurface;
    QV_VECTOR v[3];
    HeightData_GetTriangle(v, nTriangle);
    // In 32 bits throughout, wrapping as the vector routines do, however far apart the vertices lie.
    QV_VECTOR e1{WrapDifference(v[1].x, v[0].x), WrapDifference(v[1].y, v[0].y), WrapDifference(v[1].z, v[0].z)};
    QV_VECTOR e2{WrapDifference(v[2].x, v[0].x), WrapDifference(v[2].y, v[0].y), WrapDifference(v[2].z, v[0].z)};
    QvVecNormalise(&e1, &e1);
    QvVecNormalise(&e2, &e2);
    QV_VECTOR n;
    QvVecCross(&n, &e1, &e2);
    QvVecNormalise(&n, &n);
    *pNormal = n;
    // A vertical plane has no single height at a point, and the division below would be by zero.
    // The normal and surface are already written by now.
    if (n.y == 0)
        return nReferenceHeight;
    // Solves the plane n . p = n . v[0] for y, giving (n . v[0] - x * n.x - z * n.z) / n.y. On
    // level ground n.x and n.z are 0 and the vertex's own y comes back.
    return QvFixedDiv(WrapDifference(WrapDifference(QvVecDot(&v[0], &n), QvFixedMul(pPoint->x, n.x)),
                                     QvFixedMul(pPoint->z, n.z)),
                      n.y);
}

std::int32_t HeightData_GroundUnder(const QV_VECTOR* pPoint, QV_VECTOR* pNormal, std::int16_t* pSurface,
                                    std::int16_t* pCachedTriangle, std::int32_t nReferenceHeight, int* pnFound)
{
    if (pnFound != nullptr)
        *pnFound = 0;
    // A cache from another stage's data may name a triangle this data does not have.
    if (*pCachedTriangle < 0 || *pCachedTriangle >= gHeight.nTriangleCount)
        *pCachedTriangle = -1;

    bool wasCached = *pCachedTriangle != -1;
    // The cached triangle wins as long as the point is inside it, without weighing the reference
    // height. That spares the search and keeps a point on its own level where roads overlap.
    if (wasCached && HeightData_PointInTriangle(pPoint, *pCachedTriangle)) {
        if (pnFound != nullptr)
            *pnFound = 1;
        return HeightData_TriangleHeight(pPoint, *pCachedTriangle, nReferenceHeight, pNormal, pSurface);
    }
    if (HeightData_FindTriangle(pPoint, pCachedTriangle, nReferenceHeight)) {
        if (pnFound != nullptr)
            *pnFound = 1;
        return HeightData_TriangleHeight(pPoint, *pCachedTriangle, nReferenceHeight, pNormal, pSurface);
    }
    *pCachedTriangle = -1;
    // A point that had a triangle until now leaves without a message; logging starts at its next
    // miss, when the cache already holds -1.
    if (!wasCached && !IsSecretStageEvent())
        QvLog(QvFormatString("find tri failed - returning %d", nReferenceHeight >> 16));
    return nReferenceHeight;
}

std::int32_t HeightData_LowestPoint()
{
    QvLog("about to show no polys in track *******");
    QvLog(QvFormatString("Number of polys in track: %d", gHeight.nTriangleCount));
    // Starting from 0 makes a stage that lies wholly above zero count as 0. The margin of 5 units
    // then comes off, so a lowest vertex at 8 leads to -5 and one at -12 to -17.
    std::int32_t lowest = 0;
    for (std::int32_t i = 0; i < gHeight.nVertexCount; ++i)
        if (gHeight.pVertices[i].y < lowest)
            lowest = gHeight.pVertices[i].y;
    QvLog(QvFormatString("Low point in track: %d", lowest >> 16));
    return HeldDifference(lowest, kLowestPointMargin);
}
