// SPDX-License-Identifier: MIT
#include "server/upload.h"

#include "game/replay_file.h"
#include "server/sha256.h"

namespace hallserver {

namespace {

// Turns uploaded bytes into a refusal or two hashes, and checks holders' names. examine decodes
// only what checkPlayable accepts, then writes the inputs through put32 into one string for
// gameHash, while contentHash covers the raw bytes. put32 puts the lowest byte first on every
// machine: 0x01020304 becomes 04 03 02 01.
void put32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

Upload examine(const std::vector<unsigned char>& bytes) {
    Upload upload;
    int version = 0;
    const replay::ReadResult result = replay::checkPlayable(bytes, &version);
    if (result != replay::ReadResult::Ok) {
        upload.problem = replay::describe(result, "The recording", version);
        return upload;
    }
    replay::Recording recording;
    replay::decode(bytes, &recording, &version);
    // Checkpoints follow from the inputs in a game that replays; the ending's stored best and
    // holder are the recording machine's, not the game's.
    std::string inputs = "torvan-inputs " + std::to_string(version) + "\n";
    for (const replay::Record& record : recording.records) {
        if (record.kind == replay::RecordKind::Checkpoint) continue;
        // Each record takes 4+1+4+4+1 = 14 bytes, so no separators are needed. A change to this
        // layout changes every gameHash, and games already stored would no longer be recognised as
        // duplicates.
        put32(inputs, record.tick);
        inputs += static_cast<char>(record.kind);
        put32(inputs, record.mp1);
        put32(inputs, record.mp2);
        inputs += static_cast<char>(record.keyDown ? 1 : 0);
    }
    upload.gameHash = sha256Hex(inputs.data(), inputs.size());
    upload.contentHash = sha256Hex(bytes.data(), bytes.size());
    return upload;
}

bool validName(const std::string& name) {
    if (name.empty() || name.size() > 15) return false;
    for (const char c : name)
        if (c < ' ' || c > '~') return false;
    return true;
}

}  // namespace hallserver
