// SPDX-License-Identifier: MIT
// Feeds each input as an initial.txt to the game's settings reader, through a memory stream. Each
// name buffer is a heap block of exactly the game's size, so a write past it stops the run; every
// name must come back terminated and equal to its word of the file cut to 255 bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/game_window.h"

namespace {

constexpr int kNames = 15;
constexpr std::size_t kBuffer = GameWindow::nameBufferSize;

bool isSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The first white-space separated words of the input, as fscanf's %s sees them in the C locale.
std::vector<std::string> wordsOf(const uint8_t* data, size_t size, std::size_t count) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (words.size() < count) {
        while (i < size && isSpace(data[i])) ++i;
        if (i == size) break;
        const std::size_t start = i;
        while (i < size && !isSpace(data[i])) ++i;
        words.emplace_back(reinterpret_cast<const char*>(data) + start, i - start);
    }
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // fmemopen refuses an empty buffer; one blank byte reads the same as none.
    static const uint8_t blank = ' ';
    std::FILE* file = size > 0 ? fmemopen(const_cast<uint8_t*>(data), size, "r")
                               : fmemopen(const_cast<uint8_t*>(&blank), 1, "r");
    if (file == nullptr) std::abort();

    // Zeroed as the game's buffers are.
    std::unique_ptr<char[]> buffers[kNames];
    char* names[kNames];
    for (int i = 0; i < kNames; ++i) {
        buffers[i] = std::make_unique<char[]>(kBuffer);
        names[i] = buffers[i].get();
    }
    LONG tints[5][3] = {};
    GameWindow::readSettingsFrom(file, names, tints);
    std::fclose(file);

    const std::vector<std::string> words = wordsOf(data, size, kNames);
    for (int i = 0; i < kNames; ++i) {
        if (std::memchr(names[i], '\0', kBuffer) == nullptr) __builtin_trap();
        // A word is cut to 255 bytes; a NUL byte inside it ends the name early.
        std::string expected = i < static_cast<int>(words.size()) ? words[i].substr(0, kBuffer - 1) : "";
        expected = expected.c_str();
        if (std::strlen(names[i]) > kBuffer - 1 || expected != names[i]) __builtin_trap();
    }
    // The tints come only after all fifteen names.
    if (words.size() < kNames) {
        for (const auto& level : tints) {
            for (LONG tint : level) {
                if (tint != 0) __builtin_trap();
            }
        }
    }
    return 0;
}
