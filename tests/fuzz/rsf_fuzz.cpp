// Rally-school reference runs (.rsf): loaded for a stage of up to 16 school lines, then a pupil's
// run made of the same file's records one further on is compared with it line by line and marked.
// The first byte picks the number of lines (high nibble) and the lesson (low nibble).
#include "fuzz/support.h"

#include "game/flow/school.h"
#include "game/flow/schoollines.h"
#include "game/flow/schoolmarks.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    fuzz::Round round;
    gSchoolLines = SCHOOL_LINE_STATE{};
    gSchoolLines.nLines = 1 + (data[0] >> 4);
    gSchoolRun = SCHOOL_RUN{};
    gSchoolRun.nLevel = static_cast<std::int8_t>((data[0] & 3) % 3);
    gSchoolRun.nTask = static_cast<std::int8_t>((data[0] >> 2) & 3);
    gSchoolRun.boLooping = gSchoolRun.nTask < 2 && !IsFirstEasyTask(gSchoolRun.nLevel, gSchoolRun.nTask);
    gSchoolMarks = SCHOOL_MARKS{};
    const std::string path = fuzz::Place("input.rsf", data + 1, size - 1);
    if (!LoadRallySchoolReference(path.c_str()))
        return 0;
    const int records = static_cast<int>((size - 1 - sizeof(std::int32_t)) / sizeof(RALLY_SCHOOL_LINE));
    const int compared = std::min(records, kSchoolRecordedLines);
    gSchoolRecording.nTime = gSchoolReference.aLines[0].nSpeed;
    for (int k = 0; k < compared; ++k)
        gSchoolRecording.aLines[k] = gSchoolReference.aLines[k + 1];
    std::int32_t differences[kLineDifferences];
    for (int k = 0; k < compared; ++k)
        CompareSchoolLine(differences, k);
    gSchoolLines.nCurrentIndex = std::max(compared - 1, 0);
    gSchoolLines.nLastCrossedId = gSchoolReference.aLines[0].nLineId;
    ComputeSchoolMarks();
    return 0;
}
