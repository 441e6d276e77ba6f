// SPDX-License-Identifier: MIT
#pragma once

// The test binary replaces the global allocation functions (all over malloc and free); this makes
// the next nothrow array allocation answer null.
void failNextNothrowArrayAllocation();
// Whether that failure is still waiting for its allocation.
bool nothrowArrayFailurePending();
