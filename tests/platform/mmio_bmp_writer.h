// SPDX-License-Identifier: MIT
// Writes small bitmap files byte by byte for the image tests: every header kind, any field value,
// so that both good and hostile files can be made. Also a scratch folder for the files.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bmp_test {

using Bytes = std::vector<uint8_t>;

struct Colour {
    uint8_t blue, green, red;
};

struct BitmapFile {
    uint32_t headerSize = 40;  // 12: OS/2 1.x; 16 to 64: OS/2 2.x; 40, 52, 56, 108, 124: Windows
    int64_t width = 1;         // written as 16 bits for OS/2 1.x, else 32
    int64_t height = 1;        // negative: top row first (Windows)
    uint16_t planes = 1;
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    std::vector<Colour> palette{};  // 3 bytes each for OS/2 1.x, else 4
    std::vector<uint32_t> masks{};  // written inside headers of 52 bytes and more, else after the header
    Bytes pels{};                   // the pel data exactly as stored
    int64_t pelOffset = -1;         // -1: right after the palette
};

inline void put16(Bytes& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v), out[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(Bytes& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

inline Bytes build(const BitmapFile& f) {
    Bytes out(14 + f.headerSize, 0);
    out[0] = 'B', out[1] = 'M';
    const size_t h = 14;
    put32(out, h, f.headerSize);
    if (f.headerSize == 12) {
        put16(out, h + 4, static_cast<uint32_t>(f.width));
        put16(out, h + 6, static_cast<uint32_t>(f.height));
        put16(out, h + 8, f.planes);
        put16(out, h + 10, f.bits);
    } else {
        if (f.headerSize >= 12) {
            put32(out, h + 4, static_cast<uint32_t>(f.width));
            put32(out, h + 8, static_cast<uint32_t>(f.height));
        }
        if (f.headerSize >= 16) put16(out, h + 12, f.planes), put16(out, h + 14, f.bits);
        if (f.headerSize >= 20) put32(out, h + 16, f.compression);
        if (f.headerSize >= 36) put32(out, h + 32, f.coloursUsed);
    }
    if (f.headerSize >= 52) {
        for (size_t i = 0; i < f.masks.size() && 40 + 4 * i + 4 <= f.headerSize; ++i) {
            put32(out, h + 40 + 4 * i, f.masks[i]);
        }
    } else {
        for (uint32_t m : f.masks) {
            out.resize(out.size() + 4);
            put32(out, out.size() - 4, m);
        }
    }
    for (const Colour& c : f.palette) {
        out.push_back(c.blue), out.push_back(c.green), out.push_back(c.red);
        if (f.headerSize != 12) out.push_back(0);
    }
    const size_t pelsAt = f.pelOffset >= 0 ? static_cast<size_t>(f.pelOffset) : out.size();
    put32(out, 10, static_cast<uint32_t>(pelsAt));
    if (out.size() < pelsAt) out.resize(pelsAt, 0);
    out.insert(out.end(), f.pels.begin(), f.pels.end());
    put32(out, 2, static_cast<uint32_t>(out.size()));
    return out;
}

// A grey ramp palette of n entries with distinct colours (entry i: blue i, green 255 - i, red 3i).
inline std::vector<Colour> rampPalette(int n) {
    std::vector<Colour> palette;
    for (int i = 0; i < n; ++i) {
        palette.push_back(
            {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(3 * i)});
    }
    return palette;
}

// A fresh folder for one test binary's files, removed when the object goes.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "torvan-images-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Writes the bytes to a file of this name in the folder; its full path.
    std::string write(const std::string& name, const Bytes& bytes) const {
        const std::string file = (path_ / name).string();
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file;
    }
    std::string path(const std::string& name) const { return (path_ / name).string(); }
    bool valid() const { return !path_.empty(); }

private:
    std::filesystem::path path_;
};

// A minimal RIFF WAVE file: 8-bit mono at 11025 Hz, a few samples of silence.
inline Bytes waveFile() {
    Bytes out = {'R', 'I', 'F', 'F', 0, 0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
                 ' ', 16,  0,   0,   0, 1, 0,   1,   0,   0x11, 0x2B, 0,   0,   0x11, 0x2B,
                 0,   0,   1,   0,   8, 0, 'd', 'a', 't', 'a',  8,    0,   0,   0};
    out.insert(out.end(), 8, 0x80);
    put32(out, 4, static_cast<uint32_t>(out.size() - 8));
    return out;
}

}  // namespace bmp_test
