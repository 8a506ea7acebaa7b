/*
 * Keeps the track as a row-by-row grid of square blocks and answers where things are on it and
 * which blocks a camera can see. QvInitialiseTrackBlocks measures the grid from the block centres,
 * then files fixed models, actors and wall lines in lists on their blocks; the lookups, the
 * visible set and the segment test all rest on those measurements. Blocks must be stored with x
 * rising along a row and z falling from row to row, since neighbours are found by index arithmetic
 * alone. For each view, QvComputeVisibleTrackBlocks fills the visible list and its bit set, and
 * QvSortVisibleTrackBlocks then orders the list. A separate part turns queued quads into an
 * execute buffer.
 */
#include "engine/3d/tblk.h"

#include "engine/3d/3dinit.h"
#include "engine/3d/drawprim.h"
#include "engine/3d/mats.h"
#include "engine/3d/renderdevice.h"
#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "host/d3d/d3dcore.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kSource = "Qv_tblk";
constexpr std::int32_t kOne = QV_FIXED_ONE;
// Start value for the two searches for a least distance. 32767.0 is the largest whole number that
// 16.16 holds.
constexpr std::int32_t kNoBlockSize = 32767 * kOne;
constexpr std::int32_t kNeighbourReach = 4 * kOne + kOne / 2;  // 4.5
constexpr std::int32_t kSegmentMargin = 2 * kOne + kOne / 2;   // 2.5
// Differences are divided by 100 before they are multiplied, to keep the products within 16.16:
// 1000 times 1000 would not fit, but 10 times 10 does.
constexpr std::int32_t kTriangleScale = 100 * kOne;
// Height of a grid vertex when none of the blocks around it has a model.
constexpr std::int32_t kNoCornerHeight = 10 * kOne;
constexpr int kBitsPerWord = 32;

// With gnLargestCentreZ this fixes the corner of the grid from which columns and rows are counted.
std::int32_t gnSmallestCentreX;
std::int32_t gnLargestCentreZ;
// One bit for each block, holding the same set as the visible list: block 70 is bit 6 of word 2.
std::uint32_t gVisibleBits[MAXTRACKBLOCKS / kBitsPerWord];
std::int32_t gboAllTrackBlocksVisible;
std::int32_t gboTrackDestructorRegistered;
// The caller's records, kept by pointer and changed in place: FileWallLines turns the block field
// of each into a list link.
std::uint8_t* gpWallLines;
std::uint32_t guNumWallLines;

constexpr std::uint8_t kLowLevelGrey[4] = {150, 150, 150, 255};
constexpr std::uint8_t kNoSpecular[3] = {0, 0, 0};
// The same grey as kLowLevelGrey, as 0x96 is 150.
constexpr D3DCOLOR kLowLevelColour = 0xFF969696;
constexpr D3DCOLOR kLowLevelSpecular = 0xFF000000;
constexpr float kQuadU[4] = {0.0f, 1.0f, 1.0f, 0.0f};
constexpr float kQuadV[4] = {0.0f, 0.0f, 1.0f, 1.0f};
// Status, vertex processing, the material's state and the triangle instruction before the
// triangles, and the exit after them. The vertices before them fill whole multiples of 32 bytes,
// so the triangle data start on a multiple of 8.
constexpr DWORD kLowLevelInstructionBytes = 5 * sizeof(D3DINSTRUCTION) + sizeof(D3DSTATUS) +
                                            sizeof(D3DPROCESSVERTICES) + sizeof(D3DSTATE);
// Everything except the exit comes before the triangle data: 4 instructions of 4 bytes, then 24,
// 16 and 8 bytes of records, which makes 64. Another record in front must keep that sum a multiple
// of 8.
static_assert((kLowLevelInstructionBytes - sizeof(D3DINSTRUCTION)) % 8 == 0);

std::int32_t gboLowLevelTBlockEB;
int gnLowLevelEBSlot = -1;  // in the execute-buffer table
std::int16_t gnLowLevelMaterial;

// The sign is tested before the cast, since a negative index would otherwise turn into a huge
// unsigned one. With no blocks at all, every index fails.
bool IsBlock(int block)
{
    return block >= 0 && static_cast<std::uint32_t>(block) < guNumTrackBlocks;
}

// A difference of two 16.16 values that does not wrap, clamped to the 32-bit range.
std::int32_t ClampedDifference(std::int32_t a, std::int32_t b)
{
    const std::int64_t d = static_cast<std::int64_t>(a) - b;
    if (d > INT32_MAX)
        return INT32_MAX;
    if (d < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(d);
}

// The second term is 64-bit so that callers can pass a product such as column times block size
// before anything is cut to 32 bits.
std::int32_t ClampedSum(std::int32_t a, std::int64_t b)
{
    const std::int64_t sum = a + b;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

// The subtraction is done in 64 bits, as two far-apart 32-bit values can differ by almost twice
// the signed range.
std::int64_t AbsDifference(std::int32_t a, std::int32_t b)
{
    return std::llabs(static_cast<std::int64_t>(a) - b);
}

// The whole number of blocks in a ground distance; the report and -1 for a zero block size.
std::int64_t BlocksIn(std::int64_t distance)
{
    if (gnTrackBlockSize == 0)
        return QvFixedDiv(0, 0) >> 16;
    // Both values are 16.16, so the scale cancels and the result is a plain count rounded down:
    // 25.0 over a size of 10.0 gives 2.
    return distance / gnTrackBlockSize;
}

// Copied with memcpy because the records are raw bytes with no promise of alignment. Before
// FileWallLines the field names a block; afterwards it holds the index of the next line in the
// same block.
std::int32_t WallLineField(std::uint32_t line)
{
    std::int32_t value;
    std::memcpy(&value, gpWallLines + line * QV_WALL_LINE_SIZE + QV_WALL_LINE_BLOCK_OFFSET, sizeof value);
    return value;
}

void SetWallLineField(std::uint32_t line, std::int32_t value)
{
    std::memcpy(gpWallLines + line * QV_WALL_LINE_SIZE + QV_WALL_LINE_BLOCK_OFFSET, &value, sizeof value);
}

// Adds at the tail, so actors stay in the order they were filed. The actor must not be in another
// block's list, because its link is overwritten here. pLastActor is left alone; FileTopLevelActors
// sets it.
void AppendActorToBlock(QV_ACTOR* actor, int block)
{
    QV_TRACK_BLOCK& b = gTrackBlocks[block];
    actor->pNextInBlock = nullptr;
    if (!b.pFirstActor) {
        b.pFirstActor = actor;
    } else {
        QV_ACTOR* last = b.pFirstActor;
        while (last->pNextInBlock)
            last = last->pNextInBlock;
        last->pNextInBlock = actor;
    }
    ++b.nNumActors;
    actor->nTrackBlock = static_cast<std::int16_t>(block);
}

// Unlinks the actor from the block's list; false when the actor is not in it.
bool UnlinkActorFromBlock(QV_ACTOR* actor, int block)
{
    QV_TRACK_BLOCK& b = gTrackBlocks[block];
    // Walking the links rather than the actors lets the first entry be removed by the same
    // assignment as a later one.
    QV_ACTOR** link = &b.pFirstActor;
    while (*link && *link != actor)
        link = &(*link)->pNextInBlock;
    if (!*link)
        return false;
    *link = actor->pNextInBlock;
    actor->pNextInBlock = nullptr;
    if (--b.nNumActors <= 0) {
        b.nNumActors = 0;
        b.pLastActor = nullptr;
    }
    return true;
}

// Takes the smallest x distance between consecutive blocks of a row as the block size, so centres
// at 0, 10 and 20 give 10. It also empties each block's corners and wall-line list, which
// FileWallLines and QvBuildTrackGrid then fill.
void MeasureBlockSize()
{
    gnTrackBlockSize = kNoBlockSize;
    for (std::uint32_t i = 0; i < guNumTrackBlocks; ++i) {
        QV_TRACK_BLOCK& block = gTrackBlocks[i];
        for (QV_VECTOR& corner : block.Corners)
            corner = QV_VECTOR{};
        block.nFirstWallLine = QV_TRACK_BLOCK_NONE;
        block.nNumWallLines = 0;
        // The last block has no successor, and a change of z means the next block starts a new
        // row, where the x distance says nothing about the spacing. If no row has two blocks, the
        // size stays at kNoBlockSize.
        if (i + 1 == guNumTrackBlocks || block.Centre.z != gTrackBlocks[i + 1].Centre.z)
            continue;
        const std::int64_t d = AbsDifference(gTrackBlocks[i + 1].Centre.x, block.Centre.x);
        if (d < gnTrackBlockSize)
            gnTrackBlockSize = static_cast<std::int32_t>(d);
    }
    gnHalfTrackBlockSize = QvFixedDiv(gnTrackBlockSize, 2 * kOne);
}

// Finds the grid's origin and shape. Twelve blocks whose first four share a z give 4 per row and 3
// rows. With no blocks, all four values become 0, and QvComputeVisibleTrackBlocks relies on that
// zero to stop early.
void MeasureGrid()
{
    gnSmallestCentreX = guNumTrackBlocks ? gTrackBlocks[0].Centre.x : 0;
    gnLargestCentreZ = guNumTrackBlocks ? gTrackBlocks[0].Centre.z : 0;
    for (std::uint32_t i = 0; i < guNumTrackBlocks; ++i) {
        if (gTrackBlocks[i].Centre.x < gnSmallestCentreX)
            gnSmallestCentreX = gTrackBlocks[i].Centre.x;
        if (gTrackBlocks[i].Centre.z > gnLargestCentreZ)
            gnLargestCentreZ = gTrackBlocks[i].Centre.z;
    }
    // The first row is the run of blocks sharing block 0's z; a grid of one row is that whole row.
    std::uint32_t perRow = guNumTrackBlocks ? 1 : 0;
    while (perRow < guNumTrackBlocks && gTrackBlocks[perRow].Centre.z == gTrackBlocks[perRow - 1].Centre.z)
        ++perRow;
    gnTrackBlocksPerRow = static_cast<std::int32_t>(perRow);
    gnTrackBlockRows = perRow ? static_cast<std::int32_t>(guNumTrackBlocks / perRow) : 0;
}

// Hangs each fixed model on the block with the nearest centre. Models are pushed at the head, so a
// block lists them in the reverse of their table order. Null entries are skipped.
void FileFixedModels()
{
    for (std::uint32_t i = 0; i < guNumFixedModels && i < MAXFIXEDMODELS; ++i) {
        QV_FIXED_MODEL* fixed = gpFixedModels[i];
        if (!fixed)
            continue;
        const int block = QvFindNearestTrackBlock(&fixed->Centre);
        if (!IsBlock(block))
            continue;
        fixed->pNext = gTrackBlocks[block].pFirstFixedModel;
        gTrackBlocks[block].pFirstFixedModel = fixed;
        ++gTrackBlocks[block].nNumFixedModels;
    }
}

// Files only the direct children of the world actor, with the camera left out; deeper descendants
// get no entry of their own. The position is the translation row of the local matrix, while later
// updates read the world matrix.
void FileTopLevelActors()
{
    if (!gpWorldActor)
        return;
    for (QV_ACTOR* actor = gpWorldActor->pChild; actor; actor = actor->pNext) {
        if (actor->uId == QV_CAMERA_ACTOR_ID)
            continue;
        const QV_VECTOR position{actor->LocalMatrix.m[3][0], actor->LocalMatrix.m[3][1], actor->LocalMatrix.m[3][2]};
        const int block = QvFindNearestTrackBlock(&position);
        if (!IsBlock(block))
            continue;
        AppendActorToBlock(actor, block);
        // The append has just put this actor at the tail, so it is the last one.
        gTrackBlocks[block].pLastActor = actor;
    }
}

void FileWallLines()
{
    for (std::uint32_t line = 0; line < guNumWallLines; ++line) {
        const std::int32_t block = WallLineField(line);
        if (!IsBlock(block)) {
            QvTryBoolFailed(QvFormatString("Wall line %d names track block %d, which does not exist", line, block),
                            __LINE__, kSource);
            // Cleared so that the leftover block number cannot be taken for a link; the line then
            // belongs to no list.
            SetWallLineField(line, QV_TRACK_BLOCK_NONE);
            continue;
        }
        QV_TRACK_BLOCK& b = gTrackBlocks[block];
        SetWallLineField(line, b.nFirstWallLine);
        b.nFirstWallLine = static_cast<std::int32_t>(line);
        ++b.nNumWallLines;
    }
}

// Puts a block in both the visible list and the bit set, which must stay in step. A pass may mark
// a block only once, because the list has one slot for each possible block.
void MarkVisible(int block, const QV_VECTOR& camera)
{
    QV_TRACK_BLOCK& b = gTrackBlocks[block];
    const std::int32_t dx = ClampedDifference(b.Centre.x, camera.x);
    const std::int32_t dz = ClampedDifference(b.Centre.z, camera.z);
    // Squared ground distance, used only for ordering, so no root is needed: offsets of 3.0 and
    // 4.0 give 25.0. The sum is unsigned so that overflow wraps instead of being undefined.
    b.nDistanceKey = static_cast<std::int32_t>(static_cast<std::uint32_t>(QvFixedMul(dx, dx)) +
                                               static_cast<std::uint32_t>(QvFixedMul(dz, dz)));
    b.nClipCode = 0;
    b.nVisible = 1;
    gnVisibleTrackBlocks[guNumVisibleTrackBlocks++] = static_cast<std::int16_t>(block);
    gVisibleBits[block / kBitsPerWord] |= 1u << (block % kBitsPerWord);
}

// True for the camera's own block and the eight around it. With 10 blocks to a row and the camera
// in 25, these are 14 to 16, 24 to 26 and 34 to 36.
bool IsCameraNeighbour(int k, int c)
{
    const int row = gnTrackBlocksPerRow;
    for (int dr : {-row, 0, row})
        for (int dc : {-1, 0, 1})
            if (k == c + dr + dc)
                return true;
    return false;
}

// One point inside is enough. The order in which the points are tried changes only how soon the
// answer comes.
bool AnyBoundPointInTriangle(const QV_TRACK_BLOCK& block, const std::int32_t triangle[3][2])
{
    for (int point : {2, 3, 1, 0})
        if (QvBlockInViewTriangle(block.BoundPoints[point][0], block.BoundPoints[point][1], triangle))
            return true;
    return false;
}

// Neighbouring blocks within 4.5 of the block's edges, in the order left or right, then the row
// above or below and its corner.
void FindNeighbours(int block, std::int32_t x, std::int32_t z, std::int16_t out[3])
{
    // Slots that are not filled below keep this value, so callers see between none and three
    // neighbours.
    out[0] = out[1] = out[2] = QV_TRACK_BLOCK_NONE;
    const QV_TRACK_BLOCK& b = gTrackBlocks[block];
    const std::int64_t h = gnHalfTrackBlockSize;
    const std::int64_t cx = b.Centre.x;
    const std::int64_t cz = b.Centre.z;
    // Take a block centred at x 50 with half size 10, so its left edge is at 40. A point at 43
    // reaches back to 38.5 and counts as near that edge, while one at 50 reaches neither side.
    // Left is tried first, so at most one side is chosen.
    const bool left = x - std::int64_t{kNeighbourReach} < cx - h;
    const bool right = !left && cx + h < x + std::int64_t{kNeighbourReach};
    int n = 0;
    if (left)
        out[n++] = static_cast<std::int16_t>(block - 1);
    else if (right)
        out[n++] = static_cast<std::int16_t>(block + 1);
    // Rows run towards smaller z, so the row with larger z is one row length lower in index. From
    // block 25 in rows of 10, a point near the left and upper edges gets 24, 15 and 14.
    int rowStep = 0;
    if (cz + h < z + std::int64_t{kNeighbourReach})
        rowStep = -gnTrackBlocksPerRow;
    else if (z - std::int64_t{kNeighbourReach} < cz - h)
        rowStep = gnTrackBlocksPerRow;
    if (rowStep == 0)
        return;
    out[n++] = static_cast<std::int16_t>(block + rowStep);
    if (left)
        out[n] = static_cast<std::int16_t>(block + rowStep - 1);
    else if (right)
        out[n] = static_cast<std::int16_t>(block + rowStep + 1);
}

bool ModelHasVertices(const QV_MODEL* model)
{
    return model && model->pVertexList && model->uNumVertices > 0;
}

// Block models must hold their vertices in the D3DVERTEX layout for this cast to be right.
const D3DVERTEX* Vertices(const QV_MODEL* model)
{
    return static_cast<const D3DVERTEX*>(model->pVertexList);
}

// The least of the given blocks' corner heights, over those that exist and have a model.
std::int32_t GridVertexHeight(const int blocks[4], const int corners[4])
{
    bool found = false;
    std::int32_t least = 0;
    for (int i = 0; i < 4; ++i) {
        if (blocks[i] < 0 || !gTrackBlocks[blocks[i]].pModel)
            continue;
        const std::int32_t height = QvCheckBlockHeight(corners[i], blocks[i]);
        if (!found || height < least)
            least = height;
        found = true;
    }
    // The vertex sits one unit above the lowest surface found: corner heights of 3.0 and 5.0 give
    // 4.0.
    return found ? least + kOne : kNoCornerHeight;
}

// The grid's buffer while it is still in the table: the objects' kill-off may have released it.
IDirect3DExecuteBuffer* LowLevelBuffer()
{
    if (!gboLowLevelTBlockEB || gnLowLevelEBSlot < 0)
        return nullptr;
    return gpExecuteBuffers[gnLowLevelEBSlot];
}

// Returns a buffer that the caller must hand to the execute-buffer table or release, or null after
// a failure has been reported.
IDirect3DExecuteBuffer* CreateLowLevelBuffer()
{
    if (!d3d->lpD3DDevice) {
        QvTryDDFailed(DDERR_INVALIDOBJECT, __LINE__, kSource);
        return nullptr;
    }
    D3DEXECUTEBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = D3DDEB_BUFSIZE;
    desc.dwBufferSize = QV_LOWLEVEL_EB_SIZE;
    IDirect3DExecuteBuffer* buffer = nullptr;
    const HRESULT result = d3d->lpD3DDevice->CreateExecuteBuffer(&desc, &buffer, nullptr);
    if (result != D3D_OK)
        QvTryDDFailed(result, __LINE__, kSource);
    return buffer;
}

// The corner number, 0 to 3, selects the texture coordinates, so the queue must hold each quad's
// corners in order round its edge.
D3DLVERTEX LowLevelVertex(const QV_VECTOR& point, int corner)
{
    return D3DLVERTEX{static_cast<float>(point.x / 65536.0),
                      static_cast<float>(point.y / 65536.0),
                      static_cast<float>(point.z / 65536.0),
                      0,
                      kLowLevelColour,
                      kLowLevelSpecular,
                      kQuadU[corner],
                      kQuadV[corner]};
}

// The quads' vertices, then the instructions that transform them and draw two triangles a quad.
void WriteLowLevelQuads(QV_EB_CURSOR* cursor, std::uint32_t quads)
{
    // What is written here must match the sizes that QvProcessLowLevelTrackBlocks works out
    // beforehand: 4 vertices a quad, directly followed by five instructions with their records. A
    // new record needs kLowLevelInstructionBytes changed with it.
    const std::uint32_t vertices = 4 * quads;
    for (std::uint32_t v = 0; v < vertices; ++v)
        QvPutEBRecord(cursor, LowLevelVertex(gLowLevelTrackVertices[v], static_cast<int>(v % 4)));
    QvPutEBInstruction(cursor, D3DOP_SETSTATUS, sizeof(D3DSTATUS), 1);
    QvPutEBRecord(cursor, D3DSTATUS{D3DSETSTATUS_ALL, 0, D3DRECT{}});
    QvPutEBInstruction(cursor, D3DOP_PROCESSVERTICES, sizeof(D3DPROCESSVERTICES), 1);
    // The vertices already carry their colours, so they are only transformed and not lit.
    QvPutEBRecord(cursor, D3DPROCESSVERTICES{D3DPROCESSVERTICES_TRANSFORM, 0, 0, vertices, 0});
    QvPutEBInstruction(cursor, D3DOP_STATELIGHT, sizeof(D3DSTATE), 1);
    QvPutEBRecord(cursor, D3DSTATE{D3DLIGHTSTATE_MATERIAL, QvMaterialHandle(gnLowLevelMaterial)});
    QvPutEBInstruction(cursor, D3DOP_TRIANGLE, sizeof(D3DTRIANGLE), static_cast<WORD>(2 * quads));
    for (std::uint32_t q = 0; q < quads; ++q) {
        const auto first = static_cast<WORD>(4 * q);
        // Both triangles start from the quad's first vertex: quad 3 gives 12, 13, 14 and 12, 14,
        // 15.
        QvPutEBRecord(cursor, D3DTRIANGLE{first, static_cast<WORD>(first + 1), static_cast<WORD>(first + 2),
                                          D3DTRIFLAG_EDGEENABLETRIANGLE});
        QvPutEBRecord(cursor, D3DTRIANGLE{first, static_cast<WORD>(first + 2), static_cast<WORD>(first + 3),
                                          D3DTRIFLAG_EDGEENABLETRIANGLE});
    }
    QvPutEBInstruction(cursor, D3DOP_EXIT, 0, 0);
}

}  // namespace

// Queue of quad corners, four to a quad; QvProcessLowLevelTrackBlocks empties it.
QV_VECTOR gLowLevelTrackVertices[QV_MAX_LOWLEVEL_VERTICES];
std::uint32_t guNumLowLevelTrackVertices;
QV_TRACK_BLOCK gTrackBlocks[MAXTRACKBLOCKS];
std::uint32_t guNumTrackBlocks;
// Only the first guNumVisibleTrackBlocks entries count. They are in grid order until
// QvSortVisibleTrackBlocks has run.
std::int16_t gnVisibleTrackBlocks[MAXTRACKBLOCKS];
std::uint32_t guNumVisibleTrackBlocks;
std::int32_t gnTrackBlockSize;
std::int32_t gnHalfTrackBlockSize;
std::int32_t gnTrackBlocksPerRow;
std::int32_t gnTrackBlockRows;
std::int32_t gboTrackGridExists;

// Must come before QvInitialiseTrackBlocks for the lines to be filed. The array is not copied, so
// it has to outlive its use here. A null array forces the count to 0, which keeps the filing loop
// off it.
void QvSetTrackWallLines(std::uint8_t* lines, std::uint32_t count)
{
    gpWallLines = lines;
    guNumWallLines = lines ? count : 0;
}

// Expects the blocks and their number to be loaded already. The measuring steps go first because
// the corner grid and the bounds need the half size and the row length, and because the wall lines
// need emptied list heads. The fixed models and actors need only the centres.
void QvInitialiseTrackBlocks()
{
    if (!gboTrackDestructorRegistered) {
        QvAddDestructor(QvClearTrackBlocks, "Track Destructor");
        gboTrackDestructorRegistered = 1;
    }
    gboTrackGridExists = 1;
    // The count is cut to the size of the array before any loop uses it as a limit.
    if (guNumTrackBlocks > MAXTRACKBLOCKS)
        guNumTrackBlocks = MAXTRACKBLOCKS;
    MeasureBlockSize();
    MeasureGrid();
    // The actor lists should be empty before filing; one that is not gets reported.
    for (std::uint32_t i = 0; i < guNumTrackBlocks; ++i)
        if (gTrackBlocks[i].pFirstActor)
            QvTryBoolFailed(QvFormatString("Trackblock %d is not NULL", i), __LINE__, kSource);
    FileFixedModels();
    FileTopLevelActors();
    FileWallLines();
    QvBuildTrackGrid();
    QvInitialiseLowLevelTBlockEB();
    QvComputeBlockBounds();
}

// The screen change unwinds the registration with the rest, so the next grid registers again.
int QvClearTrackBlocks()
{
    // Resets the whole array, including slots beyond the current number of blocks.
    for (QV_TRACK_BLOCK& block : gTrackBlocks)
        block = QV_TRACK_BLOCK{};
    gboTrackDestructorRegistered = 0;
    return 1;
}

// Works out the block from the position without a search, counting from the outer corner of the
// first block. With size 10, smallest centre x 0, largest centre z 30 and 4 blocks to a row, the
// corner is at x -5 and z 35. The point (12, 18) is 17 from it both ways, so it is in column 1 of
// row 1, block 5.
std::int16_t QvFindTrackBlockForPoint(const QV_VECTOR* point)
{
    const std::int64_t top = static_cast<std::int64_t>(gnLargestCentreZ) + gnHalfTrackBlockSize;
    const std::int64_t left = static_cast<std::int64_t>(gnSmallestCentreX) - gnHalfTrackBlockSize;
    const std::int64_t row = BlocksIn(std::llabs(point->z - top));
    const std::int64_t column = BlocksIn(std::llabs(point->x - left));
    const std::int64_t index = column + row * gnTrackBlocksPerRow;
    // An index outside the grid falls back to block 0. An empty grid gives 0 as well, so callers
    // still have to check that the block exists.
    if (index < 0 || index >= guNumTrackBlocks)
        return 0;
    return static_cast<std::int16_t>(index);
}

// Compares every centre by the mean of its x, y and z distances, so height counts here, unlike in
// QvFindTrackBlockForPoint. A tie keeps the lower index. The result is QV_TRACK_BLOCK_NONE if
// there are no blocks or none has a mean below 32767.0.
std::int16_t QvFindNearestTrackBlock(const QV_VECTOR* point)
{
    std::int64_t best = kNoBlockSize;
    std::int16_t nearest = QV_TRACK_BLOCK_NONE;
    for (std::uint32_t i = 0; i < guNumTrackBlocks; ++i) {
        const QV_VECTOR& c = gTrackBlocks[i].Centre;
        const std::int64_t sum =
            AbsDifference(point->x, c.x) + AbsDifference(point->y, c.y) + AbsDifference(point->z, c.z);
        const std::int64_t mean = sum / 3;
        if (mean < best) {
            best = mean;
            nearest = static_cast<std::int16_t>(i);
        }
    }
    return nearest;
}

void QvComputeVisibleTrackBlocks(const QV_ACTOR* camera, int /*viewport*/)
{
    guNumVisibleTrackBlocks = 0;
    std::memset(gVisibleBits, 0, sizeof gVisibleBits);
    // Height is dropped, since visibility is decided on the ground plane.
    const QV_VECTOR position{camera->WorldMatrix.m[3][0], 0, camera->WorldMatrix.m[3][2]};

    // In this mode blocks without a model are left out; the normal path below does not look at the
    // model.
    if (gboAllTrackBlocksVisible) {
        for (std::uint32_t k = 0; k < guNumTrackBlocks; ++k)
            if (gTrackBlocks[k].pModel)
                MarkVisible(static_cast<int>(k), position);
        return;
    }
    // The divisions by the row length below need it to be positive.
    if (gnTrackBlocksPerRow <= 0)
        return;

    // The window is the far clip distance in whole blocks plus one block on each side, cut to the
    // grid. With a far distance of 100, size 20 and the camera in column 7, the reach is 5 and the
    // columns run from 1 up to, but not including, 14.
    const std::int64_t reach = BlocksIn(gFarClipDistance);
    const int c = QvFindTrackBlockForPoint(&position);
    const std::int64_t cc = c % gnTrackBlocksPerRow;
    const std::int64_t cr = c / gnTrackBlocksPerRow;
    const std::int64_t firstColumn = std::max<std::int64_t>(0, cc - reach - 1);
    const std::int64_t endColumn = std::min<std::int64_t>(gnTrackBlocksPerRow, cc + reach + 2);
    const std::int64_t firstRow = std::max<std::int64_t>(0, cr - reach - 1);
    const std::int64_t endRow = std::min<std::int64_t>(gnTrackBlockRows, cr + reach + 2);

    // The view direction is flattened and brought back to unit length, so looking up or down does
    // not shorten the triangle.
    QV_VECTOR forward{camera->WorldMatrix.m[2][0], 0, camera->WorldMatrix.m[2][2]};
    QvVecNormalise(&forward, &forward);
    const std::int32_t far = gFarClipDistance;
    // The camera is the apex, and the far corners lie 45 degrees to either side of the view
    // direction. At the origin, facing +z with a far distance of 100, they are (-100, 100) and
    // (100, 100). QvBlockInViewTriangle accepts only this winding, so the corner order matters.
    const std::int32_t triangle[3][2] = {
        {position.x, position.z},
        {ClampedSum(position.x, QvFixedMul(far, forward.x - forward.z)),
         ClampedSum(position.z, QvFixedMul(far, forward.z + forward.x))},
        {ClampedSum(position.x, QvFixedMul(far, forward.x + forward.z)),
         ClampedSum(position.z, QvFixedMul(far, forward.z - forward.x))},
    };

    for (std::int64_t row = firstRow; row < endRow; ++row) {
        for (std::int64_t column = firstColumn; column < endColumn; ++column) {
            const int k = static_cast<int>(column + row * gnTrackBlocksPerRow);
            if (!IsBlock(k))
                continue;
            // The blocks around the camera are taken without the triangle test, as the camera may
            // stand on one whose corners all lie outside the view.
            if (IsCameraNeighbour(k, c) || AnyBoundPointInTriangle(gTrackBlocks[k], triangle))
                MarkVisible(k, position);
        }
    }
}

// Orders the list from farthest to nearest by repeated passes that swap neighbours until a pass
// makes no swap. The strict comparison leaves equal keys alone, without which two of them would be
// swapped for ever. The keys are those stored by MarkVisible, so the visible set must be computed
// first.
void QvSortVisibleTrackBlocks()
{
    bool swapped = true;
    while (swapped) {
        swapped = false;
        // Written as i + 1 < count because count - 1 would wrap to a huge number for an empty
        // list.
        for (std::uint32_t i = 0; i + 1 < guNumVisibleTrackBlocks; ++i) {
            std::int16_t& a = gnVisibleTrackBlocks[i];
            std::int16_t& b = gnVisibleTrackBlocks[i + 1];
            if (gTrackBlocks[a].nDistanceKey < gTrackBlocks[b].nDistanceKey) {
                std::swap(a, b);
                swapped = true;
            }
        }
    }
}

int QvIsTrackBlockVisible(int block)
{
    return gboAllTrackBlocksVisible ? 1 : QvIsTrackBlockInVisibleSet(block);
}

int QvIsTrackBlockInVisibleSet(int block)
{
    // An empty set means no restriction, so the answer is yes for any block number, even one out
    // of range.
    if (guNumVisibleTrackBlocks == 0)
        return 1;
    if (block < 0 || block >= MAXTRACKBLOCKS)
        return 0;
    return (gVisibleBits[block / kBitsPerWord] >> (block % kBitsPerWord)) & 1u;
}

// Only the low 16 bits of the flag are looked at, and a value other than 0 or 1 leaves the setting
// as it was.
void QvSetAllTrackBlocksVisible(std::int32_t flag)
{
    const std::uint16_t value = static_cast<std::uint16_t>(flag);
    if (value == 0 || value == 1)
        gboAllTrackBlocksVisible = value;
}

int QvBlockInViewTriangle(std::int32_t x, std::int32_t z, const std::int32_t triangle[3][2])
{
    // The bounding box rejects most distant points cheaply before any division is done.
    std::int32_t minX = triangle[0][0], maxX = triangle[0][0];
    std::int32_t minZ = triangle[0][1], maxZ = triangle[0][1];
    for (int i = 1; i < 3; ++i) {
        minX = std::min(minX, triangle[i][0]);
        maxX = std::max(maxX, triangle[i][0]);
        minZ = std::min(minZ, triangle[i][1]);
        maxZ = std::max(maxZ, triangle[i][1]);
    }
    if (x < minX || x > maxX || z < minZ || z > maxZ)
        return 0;
    // Each edge is tested by the sign of a cross product. A point is inside when no edge gives a
    // negative value, so points on an edge count as inside, and a triangle wound the other way
    // would reject its interior.
    for (int i = 0; i < 3; ++i) {
        const std::int32_t* from = triangle[i];
        const std::int32_t* to = triangle[(i + 1) % 3];
        const std::int32_t px = QvFixedDiv(ClampedDifference(x, from[0]), kTriangleScale);
        const std::int32_t pz = QvFixedDiv(ClampedDifference(z, from[1]), kTriangleScale);
        const std::int32_t ex = QvFixedDiv(ClampedDifference(to[0], from[0]), kTriangleScale);
        const std::int32_t ez = QvFixedDiv(ClampedDifference(to[1], from[1]), kTriangleScale);
        if (static_cast<std::int64_t>(QvFixedMul(px, ez)) - QvFixedMul(pz, ex) < 0)
            return 0;
    }
    return 1;
}

// Brings an actor's block and its nearby blocks into line with its world position. An actor with
// no valid block is left with no neighbours and is not filed; that is the work of
// QvAddActorToTrackBlock.
void QvUpdateActorTrackBlock(QV_ACTOR* actor)
{
    for (std::int16_t& further : actor->nFurtherBlocks)
        further = QV_TRACK_BLOCK_NONE;
    const int current = actor->nTrackBlock;
    if (!IsBlock(current))
        return;
    const std::int32_t x = actor->WorldMatrix.m[3][0];
    const std::int32_t z = actor->WorldMatrix.m[3][2];
    const QV_TRACK_BLOCK& b = gTrackBlocks[current];
    const std::int64_t h = gnHalfTrackBlockSize;
    // A position exactly on the edge still belongs to the current block, so an actor resting there
    // is not moved back and forth.
    const bool outside = x < b.Centre.x - h || x > b.Centre.x + h || z < b.Centre.z - h || z > b.Centre.z + h;
    int next = current;
    if (outside) {
        const QV_VECTOR position{x, actor->WorldMatrix.m[3][1], z};
        next = QvFindTrackBlockForPoint(&position);
    }
    // The neighbours are refreshed even when the block stays the same, since moving within a block
    // can bring the actor closer to another edge.
    FindNeighbours(next, x, z, actor->nFurtherBlocks);
    if (next == current || !IsBlock(next))
        return;
    if (!gTrackBlocks[current].pFirstActor) {
        QvTryBoolFailed("ERROR: Cannot find actor within the track block", __LINE__, kSource);
        return;
    }
    // An actor missing from its block's list leaves that list and its count as they are.
    UnlinkActorFromBlock(actor, current);
    AppendActorToBlock(actor, next);
}

// Starts from the nearest centre rather than from the grid position. All three outputs are written
// in every case, with QV_TRACK_BLOCK_NONE where there is no neighbour.
std::int16_t QvFindTrackBlocksForModel(const QV_VECTOR* point, std::int16_t* first, std::int16_t* second,
                                       std::int16_t* third)
{
    std::int16_t neighbours[3] = {QV_TRACK_BLOCK_NONE, QV_TRACK_BLOCK_NONE, QV_TRACK_BLOCK_NONE};
    const std::int16_t block = QvFindNearestTrackBlock(point);
    if (IsBlock(block))
        FindNeighbours(block, point->x, point->z, neighbours);
    *first = neighbours[0];
    *second = neighbours[1];
    *third = neighbours[2];
    return block;
}

void QvAddActorToTrackBlock(QV_ACTOR* actor)
{
    if (!actor) {
        QvTryBoolFailed("ERROR (QvAddActorToTrackBlock): Actor is NULL!", __LINE__, kSource);
        return;
    }
    // An actor may be in only one list, because it has a single link. It has to leave its old
    // block through QvRemoveActorFromTrackBlock before it can be added again.
    if (actor->nTrackBlock != QV_TRACK_BLOCK_NONE) {
        QvTryBoolFailed("ERROR (QvAddActorToTrackBlock): Actor already connected to track block!", __LINE__,
                        kSource);
        return;
    }
    const QV_VECTOR position{actor->WorldMatrix.m[3][0], actor->WorldMatrix.m[3][1], actor->WorldMatrix.m[3][2]};
    const int block = QvFindTrackBlockForPoint(&position);
    if (!IsBlock(block)) {
        QvTryBoolFailed("ERROR (QvAddActorToTrackBlock): cannot find actors track block!", __LINE__, kSource);
        return;
    }
    AppendActorToBlock(actor, block);
}

// Takes the block from the caller and does not look at the actor's current one, so the actor must
// already be out of any list.
bool QvAppendActorToTrackBlock(QV_ACTOR* actor, int block)
{
    if (!IsBlock(block))
        return false;
    AppendActorToBlock(actor, block);
    return true;
}

// Hands the actor back in every case but null, so the return value does not tell whether the
// removal worked. The sign of success is nTrackBlock, which is set to QV_TRACK_BLOCK_NONE only
// then.
QV_ACTOR* QvRemoveActorFromTrackBlock(QV_ACTOR* actor)
{
    if (!actor) {
        QvTryBoolFailed("ERROR (QvRemoveActorFromTrackBlock): Actor is NULL!", __LINE__, kSource);
        return nullptr;
    }
    const int block = actor->nTrackBlock;
    if (!IsBlock(block)) {
        QvTryBoolFailed(QvFormatString("ERROR (QvRemoveActorFromTrackBlock): TBlock Index out of range!: "
                                       "%d\nTotal number of t blocks=%d",
                                       block, guNumTrackBlocks),
                        __LINE__, kSource);
        return actor;
    }
    if (!gTrackBlocks[block].pFirstActor) {
        QvTryBoolFailed("ERROR (QvRemoveActorFromTrackBlock): TBlock has no moveable objects", __LINE__, kSource);
        return actor;
    }
    if (!UnlinkActorFromBlock(actor, block)) {
        QvTryBoolFailed("ERROR (QvRemoveActorFromTrackBlock): Actor NOT found in Track Block!", __LINE__, kSource);
        return actor;
    }
    actor->nTrackBlock = QV_TRACK_BLOCK_NONE;
    return actor;
}

int QvSegmentCrossesTrackBlock(const QV_VECTOR* from, const QV_VECTOR* to, int block)
{
    if (!IsBlock(block)) {
        QvTryBoolFailed(QvFormatString("QvSegmentCrossesTrackBlock(): Block Index out of range!: %d", block),
                        __LINE__, kSource);
        return 0;
    }
    const QV_TRACK_BLOCK& b = gTrackBlocks[block];
    // The square is widened by 2.5 on each side, so a segment passing close to the block also
    // counts.
    const std::int64_t reach = std::int64_t{gnHalfTrackBlockSize} + kSegmentMargin;
    const std::int32_t left = ClampedSum(b.Centre.x, -reach);
    const std::int32_t right = ClampedSum(b.Centre.x, reach);
    const std::int32_t bottom = ClampedSum(b.Centre.z, -reach);
    const std::int32_t top = ClampedSum(b.Centre.z, reach);
    const int first = QvOutCode(from->x, from->z, left, bottom, right, top);
    const int second = QvOutCode(to->x, to->z, left, bottom, right, top);
    if (first == 0 || second == 0)
        return 1;
    // A shared bit means both ends lie beyond the same edge, so the segment cannot reach the
    // square.
    if (first == second || (first & second))
        return 0;
    const std::int32_t dx = ClampedDifference(to->x, from->x);
    const std::int32_t dz = ClampedDifference(to->z, from->z);
    // Finds x where the segment meets a given z. It is used only when the start lies beyond that
    // edge and the end does not, so dz is not zero. For a square from -12.5 to 12.5 and a segment
    // from (0, 20) to (20, 0), the top edge is met at 0.375 of the way, x 7.5, which is a
    // crossing.
    auto xAtZ = [&](std::int32_t z) {
        return ClampedSum(from->x, QvFixedMul(dx, QvFixedDiv(ClampedDifference(z, from->z), dz)));
    };
    auto zAtX = [&](std::int32_t x) {
        return ClampedSum(from->z, QvFixedMul(dz, QvFixedDiv(ClampedDifference(x, from->x), dx)));
    };
    std::int32_t along;
    if (first & 8) {
        along = xAtZ(top);
        return along >= left && along <= right;
    }
    if (first & 4) {
        along = xAtZ(bottom);
        return along >= left && along <= right;
    }
    along = (first & 2) ? zAtX(right) : zAtX(left);
    return along >= bottom && along <= top;
}

// Sets bit 1 for left, 2 for right, 4 for bottom and 8 for top, so a point beyond the top left
// corner gives 9. Points on an edge count as inside, and 0 means inside the rectangle.
int QvOutCode(std::int32_t x, std::int32_t z, std::int32_t left, std::int32_t bottom, std::int32_t right,
              std::int32_t top)
{
    int code = 0;
    if (x < left)
        code |= 1;
    else if (x > right)
        code |= 2;
    if (z < bottom)
        code |= 4;
    else if (z > top)
        code |= 8;
    return code;
}

// Visits each corner point of the grid, one more than the blocks in both directions, and gives it
// to the blocks that meet there. Three rows of four blocks have 20 such points.
void QvBuildTrackGrid()
{
    const int row = gnTrackBlocksPerRow;
    const int count = static_cast<int>(guNumTrackBlocks);
    for (int r = 0; r <= gnTrackBlockRows; ++r) {
        for (int k = 0; k <= row; ++k) {
            const int g = (r - 1) * row + k - 1;
            const int e = (r - 1) * row + k;
            const int f = r * row + k - 1;
            const int j = r * row + k;
            // The four blocks are upper left, upper right, lower left and lower right of the
            // point. In rows of 4, the point r = 1, k = 1 joins blocks 0, 1, 4 and 5. The tests on
            // k keep an index at the end of a row from running into the next one.
            const int blocks[4] = {
                k >= 1 && g >= 0 ? g : -1,
                k < row && e >= 0 ? e : -1,
                k >= 1 && f < count ? f : -1,
                k < row && j < count ? j : -1,
            };
            // The corner that each of those blocks has at this point: the upper left block touches
            // it with its corner 2, and so on.
            constexpr int corners[4] = {2, 3, 1, 0};
            const std::int64_t h = gnHalfTrackBlockSize;
            const QV_VECTOR vertex{
                ClampedSum(gnSmallestCentreX, std::int64_t{k} * gnTrackBlockSize - h),
                GridVertexHeight(blocks, corners),
                ClampedSum(gnLargestCentreZ, h - std::int64_t{r} * gnTrackBlockSize),
            };
            // Every block around the point gets the same vertex, so the quads of adjacent blocks
            // meet without a gap.
            for (int i = 0; i < 4; ++i)
                if (blocks[i] >= 0)
                    gTrackBlocks[blocks[i]].Corners[corners[i]] = vertex;
        }
    }
}

// Takes the height of the model vertex closest to the corner on the ground plane. Corners go round
// from 0 at low x and high z, through 1 at high x and high z and 2 at high x and low z, to 3. The
// vertices are compared directly with positions derived from the centre, so they must be in the
// same coordinates.
std::int32_t QvCheckBlockHeight(int corner, int block)
{
    if (!IsBlock(block)) {
        QvTryBoolFailed(QvFormatString("QvCheckBlockHeight(): Block Index out of range!: %d", block), __LINE__,
                        kSource);
        return 0;
    }
    const QV_TRACK_BLOCK& b = gTrackBlocks[block];
    if (!ModelHasVertices(b.pModel)) {
        QvTryBoolFailed("QvCheckBlockHeight(): vertex Block doens't have a model!", __LINE__, kSource);
        return 0;
    }
    if (corner < 0 || corner > 3) {
        QvTryBoolFailed("QvCheckBlockHeight(): Incorrect corner", __LINE__, kSource);
        return 0;
    }
    const std::int64_t h = gnHalfTrackBlockSize;
    const std::int32_t cornerX = ClampedSum(b.Centre.x, (corner == 0 || corner == 3) ? -h : h);
    const std::int32_t cornerZ = ClampedSum(b.Centre.z, corner <= 1 ? h : -h);
    const D3DVERTEX* vertices = Vertices(b.pModel);
    std::uint32_t best = 0;
    std::int32_t height = 0;
    for (std::uint32_t i = 0; i < b.pModel->uNumVertices; ++i) {
        const QV_VECTOR offset{ClampedDifference(QvFloatToFixed(vertices[i].x), cornerX), 0,
                               ClampedDifference(QvFloatToFixed(vertices[i].z), cornerZ)};
        const std::uint32_t distance = QvVecLength(&offset);
        // The first vertex always sets the best distance; later ones must be strictly closer, so a
        // tie keeps the earlier vertex.
        if (i == 0 || distance < best) {
            best = distance;
            height = QvFloatToFixed(vertices[i].y);
        }
    }
    return height;
}

void QvComputeBlockBounds()
{
    for (std::uint32_t i = 0; i < guNumTrackBlocks; ++i) {
        QV_TRACK_BLOCK& b = gTrackBlocks[i];
        std::int32_t minX, maxX, minZ, maxZ;
        // Without vertices to measure, the bounds are the block's square. The two branches number
        // their points from opposite z sides, which makes no difference to the visibility test, as
        // it tries all four.
        if (!ModelHasVertices(b.pModel)) {
            const std::int64_t h = gnHalfTrackBlockSize;
            minX = ClampedSum(b.Centre.x, -h);
            maxX = ClampedSum(b.Centre.x, h);
            minZ = ClampedSum(b.Centre.z, -h);
            maxZ = ClampedSum(b.Centre.z, h);
            b.BoundPoints[0][0] = minX, b.BoundPoints[0][1] = minZ;
            b.BoundPoints[1][0] = maxX, b.BoundPoints[1][1] = minZ;
            b.BoundPoints[2][0] = maxX, b.BoundPoints[2][1] = maxZ;
            b.BoundPoints[3][0] = minX, b.BoundPoints[3][1] = maxZ;
            continue;
        }
        const D3DVERTEX* vertices = Vertices(b.pModel);
        float lowX = vertices[0].x, highX = vertices[0].x, lowZ = vertices[0].z, highZ = vertices[0].z;
        for (std::uint32_t v = 1; v < b.pModel->uNumVertices; ++v) {
            lowX = std::min(lowX, vertices[v].x);
            highX = std::max(highX, vertices[v].x);
            lowZ = std::min(lowZ, vertices[v].z);
            highZ = std::max(highZ, vertices[v].z);
        }
        // The cast drops the fraction towards zero, so 12.7 becomes 12 and -12.7 becomes -12
        // before scaling to 16.16.
        minX = static_cast<std::int32_t>(lowX) * kOne;
        maxX = static_cast<std::int32_t>(highX) * kOne;
        minZ = static_cast<std::int32_t>(lowZ) * kOne;
        maxZ = static_cast<std::int32_t>(highZ) * kOne;
        b.BoundPoints[0][0] = minX, b.BoundPoints[0][1] = maxZ;
        b.BoundPoints[1][0] = maxX, b.BoundPoints[1][1] = maxZ;
        b.BoundPoints[2][0] = maxX, b.BoundPoints[2][1] = minZ;
        b.BoundPoints[3][0] = minX, b.BoundPoints[3][1] = minZ;
    }
}

void QvInitialiseLowLevelTBlockEB()
{
    if (gboLowLevelTBlockEB) {
        QvTryBoolFailed("QvInitialiseLowLevelTBlockEB(): Already Initialised!", __LINE__, kSource);
        return;
    }
    gnLowLevelEBSlot = -1;
    if (IDirect3DExecuteBuffer* buffer = CreateLowLevelBuffer()) {
        // Once the table has taken the buffer, the table owns it. If there was no slot, the buffer
        // must be released here.
        gnLowLevelEBSlot = QvAddExecuteBuffer(buffer);
        if (gnLowLevelEBSlot < 0)
            buffer->Release();
    }
    QV_MATERIAL* material = nullptr;
    gnLowLevelMaterial =
        QvCreateMaterial(&material, nullptr, 0, kLowLevelGrey, kLowLevelGrey, kNoSpecular, 20.0f, 16);
    // Set even when no buffer could be made; the slot of -1 then makes LowLevelBuffer return null,
    // and processing reports it.
    gboLowLevelTBlockEB = 1;
    guNumLowLevelTrackVertices = 0;
    QvAddDestructor(QvDestroyLowLevelTBlockEB, "Lowlevel track Destructor");
}

// The buffer stays in the execute-buffer table, whose kill-off releases it.
int QvDestroyLowLevelTBlockEB()
{
    if (!gboLowLevelTBlockEB)
        QvTryBoolFailed("QvDestroyLowLevelTBlockEB(): Not Initialised!", __LINE__, kSource);
    // Clearing the flag lets the set-up run again, and until then LowLevelBuffer returns null.
    gboLowLevelTBlockEB = 0;
    gnLowLevelEBSlot = -1;
    return 1;
}

// The buffer is written and described but not executed: nothing creates the execute viewport it
// would be executed in, and the device stand-in executes no buffers.
void QvProcessLowLevelTrackBlocks()
{
    if (guNumLowLevelTrackVertices == 0)
        return;
    QvTryBoolFailed("QvProcessLowLevelTrackBlocks(): USING EB's! Need to change to drawprim if you want to use these",
                    __LINE__, kSource);
    const std::uint32_t queued =
        std::min<std::uint32_t>(guNumLowLevelTrackVertices, QV_MAX_LOWLEVEL_VERTICES);
    // Emptied before any of the early returns below, so a failure does not leave old quads in the
    // queue.
    guNumLowLevelTrackVertices = 0;
    if (queued % 4 != 0)
        QvTryBoolFailed("QvProcessLowLevelTrackBlocks(): Invalid number of vertices!", __LINE__, kSource);
    IDirect3DExecuteBuffer* buffer = LowLevelBuffer();
    if (!buffer) {
        QvTryBoolFailed("QvProcessLowLevelTrackBlocks(): Not Initialised!", __LINE__, kSource);
        return;
    }
    // Spare vertices are dropped: 10 queued make 2 quads, with 8 vertices in 256 bytes and 68 + 32
    // = 100 bytes of instructions.
    const std::uint32_t quads = queued / 4;
    const DWORD vertexBytes = 4 * quads * sizeof(D3DLVERTEX);
    const DWORD instructionBytes = kLowLevelInstructionBytes + 2 * quads * sizeof(D3DTRIANGLE);
    D3DEXECUTEBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    const HRESULT locked = buffer->Lock(&desc);
    if (locked != D3D_OK) {
        QvTryDDFailed(locked, __LINE__, kSource);
        return;
    }
    // Checked before anything is written, and summed in 64 bits so that it cannot wrap. When the
    // data do not fit, the buffer still goes through the unlock below.
    const bool fits = std::uint64_t{vertexBytes} + instructionBytes < desc.dwBufferSize;
    if (fits) {
        QV_EB_CURSOR cursor{static_cast<BYTE*>(desc.lpData), 0, desc.dwBufferSize};
        WriteLowLevelQuads(&cursor, quads);
    } else {
        QvTryBoolFailed("Execute buffer size exceeded!!!", __LINE__, kSource);
    }
    const HRESULT unlocked = buffer->Unlock();
    if (unlocked != D3D_OK)
        QvTryDDFailed(unlocked, __LINE__, kSource);
    if (!fits)
        return;
    // Tells the buffer where its parts lie: the vertices from the start, and the instructions
    // directly after them.
    D3DEXECUTEDATA data{};
    data.dwSize = sizeof data;
    data.dwVertexCount = 4 * quads;
    data.dwInstructionOffset = vertexBytes;
    data.dwInstructionLength = instructionBytes;
    const HRESULT described = buffer->SetExecuteData(&data);
    if (described != D3D_OK)
        QvTryDDFailed(described, __LINE__, kSource);
}
