// SPDX-License-Identifier: MIT
// Feeds each input to the recording reader twice: as a whole file, and as the payload of a file
// whose header and check sum are made to fit, so that the records themselves are reached. A file
// that is read must write back to what was read; the record reader must hand out the same
// records as the whole decode; a playable file must decode.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/replay_file.h"

namespace {

constexpr char kMagic[] = "TORVANRP";
constexpr std::size_t kHeaderSize = 20;

std::uint32_t crc32(const unsigned char* data, std::size_t size) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

void put32(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// A version 1 header around the payload.
std::vector<unsigned char> wrapped(const unsigned char* payload, std::size_t size) {
    std::vector<unsigned char> file(kMagic, kMagic + 8);
    file.insert(file.end(), {1, 0, 0, 0});
    put32(file, static_cast<std::uint32_t>(size));
    put32(file, crc32(payload, size));
    file.insert(file.end(), payload, payload + size);
    return file;
}

void check(const std::vector<unsigned char>& bytes) {
    using namespace replay;
    Recording recording;
    int version = 0;
    const ReadResult decoded = decode(bytes, &recording, &version);
    const ReadResult playable = checkPlayable(bytes, &version);
    if (playable == ReadResult::Ok && decoded != ReadResult::Ok) std::abort();
    if (decoded != ReadResult::Ok) {
        if (!(recording == Recording{})) std::abort();
        return;
    }
    Recording again;
    if (decode(encode(recording), &again, &version) != ReadResult::Ok || !(again == recording)) std::abort();
    RecordReader reader;
    if (reader.open(bytes, &version) != ReadResult::Ok || !(reader.ending() == recording.ending))
        std::abort();
    Record record;
    for (const Record& expected : recording.records) {
        if (!reader.next(&record) || !(record == expected)) std::abort();
    }
    if (reader.next(&record) || !reader.endedCleanly()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > replay::maxFileSize) return 0;
    check(std::vector<unsigned char>(data, data + size));
    // A file's own header is set aside, so that the seed recordings lead straight to records.
    const bool whole = size >= kHeaderSize && std::memcmp(data, kMagic, 8) == 0;
    const std::size_t skip = whole ? kHeaderSize : 0;
    check(wrapped(data + skip, size - skip));
    return 0;
}
