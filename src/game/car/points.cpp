/*
 * Keeps the stage's wall-line table and a second way of filling it from a points image.
 * ResetStageLines adopts a caller's table and zeroes the split count, so CountSplitLines has to
 * run after it. LoadRacingLines instead parses an image into static tables and, once every part
 * has been read, points the stage at them. SaveRacingLines parses the same layout from disk and
 * writes it out again. Both parsers fill the same static tables, so each overwrites what the other
 * left there.
 */
#include "game/car/points.h"

#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"
#include "engine/sys/file.h"
#include "engine/sys/heap.h"
#include "game/car/walllines.h"

#include <cstring>
#include <vector>

namespace {

constexpr const char* kSource = "Game/C_Files/Points";
// Where the development converter finds a points image and writes its full-layout copy.
constexpr const char* kPointsInput = "c:\\qvrally\\points.pnt";
constexpr const char* kPointsOutput = "c:\\qvrally\\points.dat";
constexpr std::int32_t kMaxRacingLines = 500;
constexpr std::int32_t kMaxPointsWallLines = 1024;
constexpr std::int32_t kNoParameter = -32768;

std::int16_t gnSplitLines;
// The block that FreeStageLinesBlock hands to the heap. LoadRacingLines leaves it alone, because
// gaPointsWallLines is static and must not reach QvHeapFree.
void* gpStageLinesBlock;

RACING_LINE gaRacingLines[kMaxRacingLines];
std::uint8_t gauRacingLineByte[kMaxRacingLines];
WALL_LINE gaPointsWallLines[kMaxPointsWallLines];

// A points image read front to back; a read past its end fails and reads nothing.
class PointsReader {
public:
    PointsReader(const std::uint8_t* image, std::size_t size) : mImage(image), mSize(image != nullptr ? size : 0) {}

    bool Read(void* out, std::size_t count)
    {
        // mAt never exceeds mSize, so the subtraction cannot wrap, whereas mAt + count could for a
        // huge count. With 10 bytes and mAt at 8, a 4-byte read fails and mAt stays 8.
        if (count > mSize - mAt)
            return false;
        std::memcpy(out, mImage + mAt, count);
        mAt += count;
        return true;
    }

private:
    const std::uint8_t* mImage;
    std::size_t mSize;
    std::size_t mAt = 0;
};

bool RacingLineCountFits(std::int32_t count, const char* message)
{
    // Accepts 0 to 499. The negative test matters because callers later cast the count to
    // std::size_t, where -1 would become an enormous length.
    if (count >= 0 && count < kMaxRacingLines)
        return true;
    QvTryBoolFailed(message, __LINE__, kSource);
    return false;
}

bool WallLineCountFits(std::int32_t count)
{
    if (count < 0) {
        QvTryBoolFailed("ERROR, Number of wall lines less than 0", __LINE__, kSource);
        return false;
    }
    if (count >= kMaxPointsWallLines) {
        QvTryBoolFailed("ERROR, Too many wall lines", __LINE__, kSource);
        return false;
    }
    return true;
}

bool ReadPointsWallLines(PointsReader& reader, std::int32_t count)
{
    for (std::int32_t j = 0; j < count; ++j) {
        WALL_LINE& line = gaPointsWallLines[j];
        if (!reader.Read(&line.vEnd0, sizeof line.vEnd0) || !reader.Read(&line.vEnd1, sizeof line.vEnd1))
            return false;
        // The image carries just the two ends, so these fields get starting values here; the rest
        // of the record keeps what the static table already held.
        line.nParameter = kNoParameter;
        line.uDoneMask = 0;
    }
    return true;
}

void ReportShortImage()
{
    QvTryBoolFailed("The points image ends before its tables", __LINE__, kSource);
}

template <typename T>
void Append(std::vector<std::uint8_t>& out, const T& value)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

// Heights are ignored, so lines stacked above each other match. The ends are compared in order:
// the same line stored with its ends swapped does not match.
bool AtSamePlace(const WALL_LINE& a, const WALL_LINE& b)
{
    return a.vEnd0.x == b.vEnd0.x && a.vEnd0.z == b.vEnd0.z && a.vEnd1.x == b.vEnd1.x && a.vEnd1.z == b.vEnd1.z;
}

}  // namespace

WALL_LINE* gpStageLines;
std::uint32_t guNumStageLines;

void CountSplitLines(WALL_LINE* table, std::uint32_t count)
{
    gnSplitLines = 0;
    std::uint32_t i = 0;
    while (table != nullptr && i < count) {
        // Each pass handles one run of neighbouring records at the same place. Only the run's
        // first record is counted, and its parameter is copied over the rest: a split line at 0
        // with stacked copies at 1 and 2 adds 1, and the next pass starts at 3. Copies separated
        // by another line form separate runs.
        const WALL_LINE& first = table[i];
        if (first.nKind == WALL_SPLIT)
            ++gnSplitLines;
        for (++i; i < count && AtSamePlace(table[i], first); ++i)
            table[i].nParameter = first.nParameter;
    }
    QvLog(QvFormatString("%d Split Lines found", gnSplitLines));
}

void ResetStageLines(WALL_LINE* table, std::uint32_t count)
{
    gpStageLines = table;
    // Whatever count says, a null table yields 0 lines, so the loop below never touches it.
    guNumStageLines = table != nullptr ? count : 0;
    gpStageLinesBlock = table;
    gnSplitLines = 0;
    for (std::uint32_t i = 0; i < guNumStageLines; ++i)
        ClearLineDoneMask(&table[i]);
}

void ClearLineDoneMask(WALL_LINE* line)
{
    line->uDoneMask = 0;
}

std::int16_t GetSplitLineCount()
{
    return gnSplitLines;
}

int FreeStageLinesBlock()
{
    QvHeapFree(gpStageLinesBlock);
    gpStageLinesBlock = nullptr;
    return 1;
}

// The stage's tables take the points image only when it is whole: a short image or a count
// beyond the tables leaves them as they were.
void LoadRacingLines(const std::uint8_t* image, std::size_t size)
{
    PointsReader reader(image, size);
    std::int32_t racing = 0;
    if (!reader.Read(&racing, sizeof racing)) {
        ReportShortImage();
        return;
    }
    QvLog(QvFormatString("Number of racing lines: %d\n", racing));
    if (!RacingLineCountFits(racing, "Error, must be < 500 lines"))
        return;
    QvLog(QvFormatString("Number racing lines: %d\n", racing));
    // Image order: racing count, that many 64-byte records, wall count, the wall ends, then one
    // byte per racing line. Two racing lines put the wall count at offset 4 + 2 * 64 = 132.
    for (std::int32_t i = 0; i < racing; ++i) {
        if (!reader.Read(&gaRacingLines[i], sizeof gaRacingLines[i])) {
            ReportShortImage();
            return;
        }
        QvLog(QvFormatString("%d %d\n", gaRacingLines[i].anPoint[0][0], gaRacingLines[i].anPoint[0][1]));
    }
    std::int32_t walls = 0;
    if (!reader.Read(&walls, sizeof walls)) {
        ReportShortImage();
        return;
    }
    QvLog(QvFormatString("Num of wall lines: %d\n", walls));
    if (!WallLineCountFits(walls))
        return;
    if (!ReadPointsWallLines(reader, walls) || !reader.Read(gauRacingLineByte, static_cast<std::size_t>(racing))) {
        ReportShortImage();
        return;
    }
    // The count and the table it counts go together, so that the wall walk never reads past
    // the lines it was given.
    gpStageLines = gaPointsWallLines;
    guNumStageLines = static_cast<std::uint32_t>(walls);
    QvAddDestructor(FreeStageLinesBlock, "Points Destructor!");
}

void SaveRacingLines()
{
    const auto* image = static_cast<const std::uint8_t*>(QvMallocLoadFile(kPointsInput, QV_PATH_FULL));
    if (image == nullptr) {
        QvLog("Error: Unable to open points file !");
        return;
    }
    PointsReader reader(image, QvGetLastFileSize());
    std::int32_t racing = 0;
    std::int32_t walls = 0;
    // whole stays true while reads succeed and short-circuits the later ones, so an image that
    // ends early at any point reaches the single report below.
    bool whole = reader.Read(&racing, sizeof racing);
    if (whole) {
        QvLog(QvFormatString(" Number of racing lines hmm: %d\n", racing));
        if (!RacingLineCountFits(racing, "Error, array value out of range"))
            return;
        for (std::int32_t i = 0; whole && i < racing; ++i)
            whole = reader.Read(&gaRacingLines[i], sizeof gaRacingLines[i]);
    }
    whole = whole && reader.Read(&walls, sizeof walls);
    if (whole) {
        QvLog(QvFormatString("Number of wall lines: %d\n", walls));
        if (!WallLineCountFits(walls))
            return;
    }
    whole = whole && ReadPointsWallLines(reader, walls) &&
            reader.Read(gauRacingLineByte, static_cast<std::size_t>(racing));
    if (!whole) {
        ReportShortImage();
        return;
    }
    QvLog("About to open the points file to save");
    // The parts go out in the order they were read, but each wall line is now a complete WALL_LINE
    // instead of two bare ends, so ReadPointsWallLines cannot read this output back.
    std::vector<std::uint8_t> out;
    QvLog("About to write the number of lines");
    Append(out, racing);
    QvLog("About to write lines");
    for (std::int32_t i = 0; i < racing; ++i)
        Append(out, gaRacingLines[i]);
    QvLog(QvFormatString("Number of racing lines saved: %d\n", racing));
    QvLog("About to write num of wall lines");
    Append(out, walls);
    QvLog(QvFormatString("Number of wall lines saved: %d\n", walls));
    QvLog("About to write wall lines");
    for (std::int32_t j = 0; j < walls; ++j)
        Append(out, gaPointsWallLines[j]);
    out.insert(out.end(), gauRacingLineByte, gauRacingLineByte + racing);
    QvLog("About to close file");
    if (!QvSaveFile(kPointsOutput, QV_PATH_FULL, out.data(), static_cast<DWORD>(out.size())))
        QvLog("Error: Unable to open points file !");
}
