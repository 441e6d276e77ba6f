// SPDX-License-Identifier: MIT
// Loading a 420 x 416 picture of each depth through Surface::loadBitmapFile (file identification,
// translation, conversion to 24 bits, bitmap creation and its pels), and tinting a 420 x 416 Surface.
//   build/<tree>/bench/graphics_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "game/layout.h"
#include "graphics/effects.h"
#include "graphics/surface.h"
#include "tests/platform/mmio_bmp_writer.h"

namespace {

// Generates BMP files in a scratch folder and times reading them into a Surface, then times two
// gradient effects on a Surface of the same size. The file for a kind is built and written before
// the timed loop, so only the loading counts.
constexpr int width = layout::screenWidth;
constexpr int height = layout::screenHeight;

size_t rowBytes(size_t bits) {
    // Rounds up to whole 32-bit words, as BMP rows require: at 1 bit, 420 + 31 = 451, which gives
    // 14 words or 56 bytes.
    return (width * bits + 31) / 32 * 4;
}

// Rows of varied pels at the given depth.
bmp_test::Bytes pels(int bits) {
    bmp_test::Bytes rows(rowBytes(bits) * height);
    // The product is taken before the shift, so each byte is bits 13 to 20 of it (byte 1 is 187).
    // The pattern is the same in every run, which keeps the figures comparable.
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    return rows;
}

// An RLE8 picture of horizontal runs, as a painting program writes for flat art.
bmp_test::Bytes rle8() {
    bmp_test::Bytes data;
    for (int y = 0; y < height; ++y) {
        // Each pair is a run length and a palette index. Seven runs of 60 fill the 420 pels
        // exactly; a width that is not a multiple of 60 would make the last run overshoot the row.
        for (int x = 0; x < width; x += 60) data.push_back(60), data.push_back(static_cast<uint8_t>(x + y));
        data.push_back(0), data.push_back(0);
    }
    // 0, 0 closes a row and 0, 1 closes the bitmap.
    data.push_back(0), data.push_back(1);
    return data;
}

const bmp_test::ScratchFolder& folder() {
    static const bmp_test::ScratchFolder instance;
    return instance;
}

std::string pictureFile(const std::string& kind) {
    // Each indexed kind needs a palette of 2 to the power of its bits; 24 and 32 bits go without
    // one. A new kind needs its own branch here.
    bmp_test::BitmapFile file{.width = width, .height = height};
    if (kind == "24") {
        file.bits = 24, file.pels = pels(24);
    } else if (kind == "8") {
        file.bits = 8, file.palette = bmp_test::rampPalette(256), file.pels = pels(8);
    } else if (kind == "4") {
        file.bits = 4, file.palette = bmp_test::rampPalette(16), file.pels = pels(4);
    } else if (kind == "1") {
        file.bits = 1, file.palette = bmp_test::rampPalette(2), file.pels = pels(1);
    } else if (kind == "rle8") {
        file.bits = 8, file.compression = 1, file.palette = bmp_test::rampPalette(256), file.pels = rle8();
    } else if (kind == "32") {
        file.bits = 32, file.pels = pels(32);
    }
    return folder().write("picture-" + kind + ".bmp", bmp_test::build(file));
}

void loadPicture(benchmark::State& state, const std::string& kind) {
    const std::string file = pictureFile(kind);
    Surface surface;
    surface.create(1, width, height, 1, 24);
    for (auto _ : state) {
        // -1 is the success value here, not a failure.
        if (surface.loadBitmapFile(file.c_str()) != -1) {
            state.SkipWithError("the picture did not load");
            // SkipWithError does not leave a range-based loop by itself.
            break;
        }
    }
}

void tint(benchmark::State& state) {
    Surface surface;
    surface.create(1, width, height, 1, 24);
    surface.loadBitmapFile(pictureFile("24").c_str());
    // The picture is not reloaded between passes, so each later pass starts from what the one
    // before left in the surface.
    for (auto _ : state) tintWithGradient(surface.presentationSpace, 0x773322, 0xff0000, 1, 207);
}

void gradient(benchmark::State& state) {
    Surface surface;
    surface.create(1, width, height, 1, 24);
    surface.loadBitmapFile(nullptr);
    for (auto _ : state) fillGradient(surface.presentationSpace, 0, 0, width, height, 0x00ff00, 0, 1);
}

}  // namespace

// The second argument only labels the result; the string picks the branch in pictureFile.
BENCHMARK_CAPTURE(loadPicture, bits24, std::string("24"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadPicture, bits8, std::string("8"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadPicture, bits4, std::string("4"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadPicture, bits1, std::string("1"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadPicture, rle8, std::string("rle8"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadPicture, bits32, std::string("32"))->Unit(benchmark::kMillisecond);
BENCHMARK(tint)->Unit(benchmark::kMillisecond);
BENCHMARK(gradient)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
