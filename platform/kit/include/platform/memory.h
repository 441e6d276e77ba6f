// SPDX-License-Identifier: MIT
// Memory the program freed, handed back to the system. The allocator keeps freed pages for reuse,
// and over long play they gather between the blocks still in use: the resident size creeps up
// although nothing leaks. Called where play stops for a moment (the title, a level's intro).
#pragma once

void releaseFreedMemory();
