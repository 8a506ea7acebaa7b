// The memory-block tracker: records named blocks with the place that made them and lists those
// still in use when the program ends.
#pragma once

#include "host/win32/windef.h"

constexpr int MAX_MEM_BLOCKS = 16384;

extern DWORD guTotalMemUsed;

void InitMemChecker();
void AddMemBlock(const void* address, DWORD size, const char* name, int line, const char* file);
void FreeMemBlock(const void* address, int line, const char* file);
// Returns the number of records in use.
int DumpUsedMemoryBlocks();
int GetMemoryUsedByName(const char* name);
