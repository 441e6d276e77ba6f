// Test-only view into the image file services. Nothing outside platform/ and tests/ uses this.
#pragma once

#include "platform/os2def.h"

namespace platform_test {

// How many files opened with mmioOpen are not closed yet.
int openImageFiles();
// From now on mmioQueryHeaderLength reports this length for every open file; 0 restores the
// true length.
void setReportedHeaderLength(LONG length);

}  // namespace platform_test
