/*
 * Keeps a fixed table of the memory blocks that callers report and checks each report; it
 * allocates and frees nothing itself. InitMemChecker must come first, since before it the other
 * calls only report an error. AddMemBlock takes a free record and raises the totals, FreeMemBlock
 * clears the record of the same address and lowers the total in use, and DumpUsedMemoryBlocks
 * prints what is left. InitMemChecker also registers a destructor that makes the final dump and
 * then marks the tracker as not initialised.
 */
#include "engine/sys/checkmem.h"

#include "engine/sys/debug.h"
#include "engine/sys/destruct.h"

#include <cstdio>

DWORD guTotalMemUsed = 0;

namespace {

constexpr const char* kSource = "Lowlevel/Common/CheckMem";
constexpr int kNameSize = 30;
constexpr int kFileSize = 46;
constexpr int kMaxLoggedLines = 10;
constexpr const char* kStars45 = "*********************************************";
constexpr const char* kStars27 = "***************************";

// One tracked block. Name and file are copies cut to 29 and 45 characters, so a record does not
// depend on the caller's strings staying alive. The other fields mean something only while inUse
// is set.
struct MemBlockRecord {
    const void* address;
    DWORD size;
    char name[kNameSize];
    BOOL inUse;
    int line;
    char file[kFileSize];
};

MemBlockRecord gaMemBlocks[MAX_MEM_BLOCKS];
BOOL gboMemCheckerInitialised = FALSE;
DWORD guNumAdds = 0;
DWORD guNumFrees = 0;
// Highest value of guTotalMemUsed since the tracker was set up; frees leave it alone. Adding 100
// and 50 bytes and then freeing the 100 leaves a total of 50 and a peak of 150.
DWORD guPeakMemUsed = 0;
// Counts over all dumps and is not reset by InitMemChecker, so kMaxLoggedLines limits the whole
// process rather than one dump.
int gnLoggedLines = 0;
// Set by the first free of an unknown address; later ones return without a report.
BOOL gboMissingReported = FALSE;
BOOL gboCheckerFinished = FALSE;

// Linear search for the exact address, so a pointer into the middle of a block does not match.
// Returns the record's index, or -1 when no live record has the address.
int FindRecordInUse(const void* address)
{
    for (int i = 0; i < MAX_MEM_BLOCKS; ++i) {
        if (gaMemBlocks[i].inUse && gaMemBlocks[i].address == address)
            return i;
    }
    return -1;
}

// The lowest free index wins, so cleared records are used again: the table limits the blocks live
// at one time, not the number of adds.
int FindFreeRecord()
{
    for (int i = 0; i < MAX_MEM_BLOCKS; ++i) {
        if (!gaMemBlocks[i].inUse)
            return i;
    }
    return -1;
}

// Declared ahead because InitMemChecker registers it before its body appears.
int MemCheckerDestructor();

}  // namespace

void InitMemChecker()
{
    // A second call must not reach the clearing below, which would forget the blocks recorded so
    // far.
    if (gboMemCheckerInitialised) {
        QvTryBoolFailed("Error : Multiple attempts to initialise the memory checker", __LINE__, kSource);
        return;
    }
    guTotalMemUsed = guNumAdds = guNumFrees = guPeakMemUsed = 0;
    gboCheckerFinished = FALSE;
    for (MemBlockRecord& record : gaMemBlocks)
        record = MemBlockRecord{};
    QvDebugOutput(QvFormatString("\nInitMemChecker() : Can track up to %d memory blocks\n", MAX_MEM_BLOCKS));
    QvAddDestructor(MemCheckerDestructor, "MemCheckerDestructor");
    gboMemCheckerInitialised = TRUE;
}

// Each check that fails reports and returns before the table or the totals change, so a rejected
// block does not appear in the figures. The line and file are those of the caller and go into the
// messages to show where the call was made.
void AddMemBlock(const void* address, DWORD size, const char* name, int line, const char* file)
{
    const char* caller = file ? file : "";
    if (!gboMemCheckerInitialised) {
        QvTryBoolFailed("AddMemBlock() : Memory checker has not been initialised", __LINE__, kSource);
        return;
    }
    if (!address) {
        QvTryBoolFailed(QvFormatString("AddMemBlock() : NULL pointer passed\n\nThe call to add this block was made on line %d, in %s",
                                       line, caller),
                        __LINE__, kSource);
        return;
    }
    if (size == 0) {
        QvTryBoolFailed(QvFormatString("AddMemBlock() : BlockSize cannot be zero\n\nThe call to add this block was made on line %d, in %s",
                                       line, caller),
                        __LINE__, kSource);
        return;
    }
    if (!name) {
        QvTryBoolFailed(QvFormatString("AddMemBlock() : Please specify a name for the blockThe call to add this block was made on line %d, in %s",
                                       line, caller),
                        __LINE__, kSource);
        return;
    }
    // An address may have only one live record; with two, FreeMemBlock could not tell which block
    // is meant.
    int existing = FindRecordInUse(address);
    if (existing >= 0) {
        const MemBlockRecord& old = gaMemBlocks[existing];
        QvTryBoolFailed(QvFormatString("AddMemBlock() : You have tried to add a block of memory\n'%s' on line %d in %s\nwhich is already in the list as :\nBlock #%d ('%s', added in file %s, line %d).\nCheck that you have done FREE_MEM_BLOCK on this object\nif the object is allocated and freed, several times.",
                                       name, line, caller, existing, old.name, old.file, old.line),
                        __LINE__, kSource);
        return;
    }
    int index = FindFreeRecord();
    if (index < 0) {
        QvTryBoolFailed("AddMemBlock() : Too many memory blocks added to memory checker\nPlease re-compile memory checker to allow more memory blocks\n\nYou *MUST* press ABORT, to quit",
                        __LINE__, kSource);
        return;
    }
    MemBlockRecord& record = gaMemBlocks[index];
    std::snprintf(record.name, kNameSize, "%s", name);
    record.inUse = TRUE;
    record.size = size;
    record.address = address;
    record.line = line;
    std::snprintf(record.file, kFileSize, "%s", caller);
    guTotalMemUsed += size;
    ++guNumAdds;
    if (guTotalMemUsed > guPeakMemUsed)
        guPeakMemUsed = guTotalMemUsed;
}

void FreeMemBlock(const void* address, int line, const char* file)
{
    const char* caller = file ? file : "";
    if (!gboMemCheckerInitialised) {
        QvTryBoolFailed("FreeMemBlock() : Memory checker has not been initialised", __LINE__, kSource);
        return;
    }
    if (!address) {
        QvTryBoolFailed(QvFormatString("FreeMemBlock() : Pointer to NULL\n\nThe call to free this block was made on line %d, in %s",
                                       line, caller),
                        __LINE__, kSource);
        return;
    }
    // The scan goes on past the first match to count them all. AddMemBlock keeps live addresses
    // unique, so a count above one means that the table itself is inconsistent.
    int matches = 0;
    DWORD freedSize = 0;
    for (MemBlockRecord& record : gaMemBlocks) {
        if (record.inUse && record.address == address) {
            // The size is saved before the record is cleared, because the total is lowered only
            // once the count of matches has been checked.
            freedSize = record.size;
            record.inUse = FALSE;
            record.address = nullptr;
            record.size = 0;
            ++matches;
        }
    }
    if (matches == 0) {
        if (!gboMissingReported) {
            gboMissingReported = TRUE;
            QvTryBoolFailed(QvFormatString("FreeMemBlock() : Pointer not found in memory check list.\nEither this memory has not been added to the memory checker\nor you are trying to free a memory block more than once.\n\nThe call to free this block was made on line %d, in %s",
                                           line, caller),
                            __LINE__, kSource);
        }
        return;
    }
    if (matches > 1) {
        QvTryBoolFailed("FreeMemBlock() : *** INTERNAL ERROR ***\nPLEASE FIX MEMORY TRACKER CODE!!!", __LINE__, kSource);
        return;
    }
    guTotalMemUsed -= freedSize;
    ++guNumFrees;
}

// Sends every live record to the debug output but only the first ten to the log, then prints the
// totals. It changes no record, so it can also be called in the middle of a run to see what is
// held at that moment.
int DumpUsedMemoryBlocks()
{
    if (!gboMemCheckerInitialised) {
        QvTryBoolFailed("DumpUsedMemoryBlocks() : Memory checker has not been initialised", __LINE__, kSource);
        return 0;
    }
    QvDebugOutput("\n");
    QvDebugOutput(kStars45);
    QvDebugOutput("\nUSED MEMORY BLOCK DUMP\n");
    int inUse = 0;
    for (int i = 0; i < MAX_MEM_BLOCKS; ++i) {
        const MemBlockRecord& record = gaMemBlocks[i];
        if (!record.inUse)
            continue;
        ++inUse;
        constexpr const char* kLine = "Block %d ('%s', added in file %s, line %d), is using %d bytes of memory";
        char line[512];
        std::snprintf(line, sizeof line, kLine, i, record.name, record.file, record.line,
                      static_cast<int>(record.size));
        QvDebugOutput(line);
        QvDebugOutput("\n");
        if (gnLoggedLines < kMaxLoggedLines) {
            ++gnLoggedLines;
            QvLog(line);
        }
    }
    QvDebugOutput(QvFormatString("\n%d memory blocks are **currently** tracked\n", inUse));
    QvDebugOutput(QvFormatString("Current memory in use : %d bytes\n", static_cast<int>(guTotalMemUsed)));
    QvDebugOutput(QvFormatString("ADD_MEM_BLOCK has been called %d times\n", static_cast<int>(guNumAdds)));
    QvDebugOutput(QvFormatString("FREE_MEM_BLOCK has been called %d times\n", static_cast<int>(guNumFrees)));
    QvDebugOutput(QvFormatString("Peak memory usage : %d bytes\n", static_cast<int>(guPeakMemUsed)));
    if (inUse == 0) {
        QvDebugOutput(kStars27);
        QvDebugOutput("\nALL MEMORY BLOCKS ARE FREE!\n");
        QvDebugOutput(kStars27);
        QvDebugOutput("\n");
        // With no live record the sizes added and freed must cancel out to 0; any other total
        // shows that it and the table disagree.
        if (guTotalMemUsed != 0)
            QvTryBoolFailed("All memory blocks are registered free, but guTotalMemUsed is not zero!", __LINE__, kSource);
    }
    QvDebugOutput(kStars45);
    QvDebugOutput("\n");
    return inUse;
}

int GetMemoryUsedByName(const char*)
{
    // The display asks for its surface figures, but no block is ever recorded by name: the
    // answer is always 0.
    if (!gboMemCheckerInitialised)
        QvTryBoolFailed("DumpUsedMemoryBlocks() : Memory checker has not been initialised", __LINE__, kSource);
    return 0;
}

namespace {

// Runs once, at exit: the tracker's report of what is still recorded.
int MemCheckerDestructor()
{
    if (gboCheckerFinished)
        return TRUE;
    gboCheckerFinished = TRUE;
    QvDebugOutput("MemCheckerDestructor()\n");
    int inUse = DumpUsedMemoryBlocks();
    if (inUse > 0) {
        QvTryBoolFailed(QvFormatString("\nMemCheckerDestructor() : %d memory blocks remain used\nCheck the output file to see which blocks have not been freed",
                                       inUse),
                        __LINE__, kSource);
    }
    // The check is over: a later start of the program in the same process sets it up again.
    gboMemCheckerInitialised = FALSE;
    return TRUE;
}

}  // namespace
