#include "common/player.h"

void CopyBoundedName(char* destination, int size, const char* source)
{
    if (size <= 0)
        return;
    int n = 0;
    if (source) {
        while (n < size - 1 && source[n] != '\0') {
            destination[n] = source[n];
            ++n;
        }
    }
    destination[n] = '\0';
}
