// SPDX-License-Identifier: MIT
#include "platform/memory.h"

// Any C library header says which library this is.
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

void releaseFreedMemory() {
#if defined(__GLIBC__)
    // 0: keep no slack at the top; every arena's free whole pages go back too.
    malloc_trim(0);
#endif
}
