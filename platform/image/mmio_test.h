// SPDX-License-Identifier: MIT
// Test-only view into the image file services. Nothing outside platform/ and tests/ uses this.
#pragma once

#include <cstdint>

#include "platform/os2def.h"

namespace platform_test {

// How many files opened with mmioOpen are not closed yet.
int openImageFiles();
// From now on mmioQueryHeaderLength reports this length for every open file; 0 restores the
// true length.
void setReportedHeaderLength(LONG length);
// From now on pictures whose 24-bit rows would take more than this many bytes are refused too; 0
// restores the bitmap limits alone. Lets a fuzzer spend its time on variety rather than on
// clearing large blocks.
void setPictureByteLimit(uint64_t bytes);

}  // namespace platform_test
