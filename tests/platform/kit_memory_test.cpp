// SPDX-License-Identifier: MIT
// Freed memory goes back to the system: many small blocks freed below one still in use stay
// resident (the allocator cannot shrink its heap past the block in use) until they are handed back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/memory.h"

namespace {

long residentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

}  // namespace

TEST(KitMemoryTest, FreedBlocksBelowOneInUseLeaveTheResidentSet) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps freed memory in its own quarantine";
#endif
    constexpr int blocks = 16384;
    constexpr std::size_t size = 4000;  // Below the size the allocator maps on its own.
    std::vector<char*> kept(blocks);
    for (char*& block : kept) {
        block = static_cast<char*>(std::malloc(size));
        ASSERT_NE(block, nullptr);
        for (std::size_t i = 0; i < size; i += 512) block[i] = 1;
    }
    char* last = static_cast<char*>(std::malloc(size));
    last[0] = 1;
    for (char* block : kept) std::free(block);
    const long before = residentKb();
    releaseFreedMemory();
    const long after = residentKb();
    std::free(last);
    ASSERT_GT(before, 0);
    // About 64 MB were freed; most of it must have gone.
    EXPECT_LT(after, before - 32 * 1024) << "resident " << before << " kB before, " << after << " kB after";
}
