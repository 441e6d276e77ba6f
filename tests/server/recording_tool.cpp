// SPDX-License-Identifier: MIT
// Makes the server tests' recordings from genuine ones (not a test):
//   hall_recording_tool swap IN OUT       the first arrow key pressed after a tenth of the game
//                                         the other way: one input changed, a checkpoint fails
//   hall_recording_tool holder IN OUT NAME  the same game with another stored holder in its ending
//   hall_recording_tool vary IN PREFIX TICK...  the same play with a release of a key the game
//                                         does not use at TICK, as PREFIX-TICK.tvr: another game
//                                         for each TICK, which replays as well
//   hall_recording_tool dump IN           its records, one a line
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/replay_file.h"

namespace {

bool load(const char* path, replay::Recording* recording) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    int version = 0;
    if (replay::decode(bytes, recording, &version) != replay::ReadResult::Ok) {
        std::fprintf(stderr, "%s is not a recording\n", path);
        return false;
    }
    return true;
}

bool save(const char* path, const replay::Recording& recording) {
    const std::vector<unsigned char> bytes = replay::encode(recording);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// WM_CHAR's first parameter: flags, repeat count, scan code.
constexpr std::uint32_t kKeyUp = 0x0040;
constexpr std::uint32_t kChar = 0x0001;
constexpr std::uint32_t kScanCode = 0x2C;  // Z: no key of the game
// WM_CHAR's second parameter: the character, then the virtual key.
constexpr std::uint32_t kLeft = 0x15;
constexpr std::uint32_t kRight = 0x17;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string what = argv[1];
    replay::Recording recording;
    if (!load(argv[2], &recording)) return 1;
    if (what == "dump") {
        for (const replay::Record& r : recording.records)
            std::printf("%u %d %08x %08x %d\n", r.tick, static_cast<int>(r.kind), r.mp1, r.mp2,
                        r.keyDown ? 1 : 0);
        return 0;
    }
    if (argc < 4) return 2;
    if (what == "swap") {
        const std::uint32_t from = recording.ending.ticks / 10;
        for (replay::Record& r : recording.records) {
            const std::uint32_t key = r.mp2 >> 16;
            if (r.kind == replay::RecordKind::Key && r.tick >= from && (r.mp1 & kKeyUp) == 0 &&
                (key == kLeft || key == kRight)) {
                r.mp2 = (r.mp2 & 0xFFFF) | ((key == kLeft ? kRight : kLeft) << 16);
                return save(argv[3], recording) ? 0 : 1;
            }
        }
        std::fprintf(stderr, "%s has no arrow key press after tick %u\n", argv[2], from);
        return 1;
    }
    if (what == "holder" && argc == 5) {
        recording.ending.storedHolder = argv[4];
        return save(argv[3], recording) ? 0 : 1;
    }
    if (what == "vary" && argc >= 5) {
        for (int i = 4; i < argc; ++i) {
            replay::Recording varied = recording;
            replay::Record extra;
            extra.tick = static_cast<std::uint32_t>(std::strtoul(argv[i], nullptr, 10));
            extra.kind = replay::RecordKind::Key;
            extra.mp1 = kKeyUp | kChar | (1u << 16) | (kScanCode << 24);
            extra.mp2 = 'z';
            auto at = varied.records.begin();
            while (at != varied.records.end() && at->tick <= extra.tick) ++at;
            varied.records.insert(at, extra);
            if (!save((std::string(argv[3]) + "-" + argv[i] + ".tvr").c_str(), varied)) return 1;
        }
        return 0;
    }
    return 2;
}
