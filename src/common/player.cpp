/*
 * Copies names into fixed-size fields, blanking control characters, keeping bytes from 0x80 up and
 * treating a null source as empty.
 */
#include "common/player.h"

void CopyBoundedName(char* destination, int size, const char* source)
{
    if (size <= 0)
        return;
    int n = 0;
    if (source) {
        while (n < size - 1 && source[n] != '\0') {
            const auto c = static_cast<unsigned char>(source[n]);
            destination[n] = c < ' ' || c == 0x7F ? ' ' : source[n];
            ++n;
        }
    }
    destination[n] = '\0';
}
