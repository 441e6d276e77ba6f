// SPDX-License-Identifier: MIT
#include "platform/memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void releaseFreedMemory() {
#if defined(__GLIBC__)
    // 0: keep no slack at the top; every arena's free whole pages go back too.
    malloc_trim(0);
#endif
}
