// SPDX-License-Identifier: MIT
#include "tests/model/failing_allocation.h"

#include <cstdlib>
#include <new>

namespace {
// Replaces the global allocation functions of the program it is linked into, and lets a test make
// one nothrow array allocation fail. This flag is armed by the test and cleared by the allocation
// that fails, so later ones succeed again.
bool failNext = false;
}

void failNextNothrowArrayAllocation() {
    failNext = true;
}
bool nothrowArrayFailurePending() {
    return failNext;
}

// Every form that pairs with another goes over malloc and free, so the sanitizers see matching pairs.
void* operator new(std::size_t size) {
    // malloc may answer null for a size of 0, but operator new must give a real pointer, so one
    // byte is requested.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    // Other forms of new ignore the flag and leave it armed.
    if (failNext) {
        failNext = false;
        return nullptr;
    }
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
