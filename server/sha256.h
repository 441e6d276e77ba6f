// SPDX-License-Identifier: MIT
// SHA-256 of a byte string, as 64 lower-case hex digits: the names of stored recordings and games.
#pragma once

#include <cstddef>
#include <string>

namespace hallserver {

std::string sha256Hex(const void* data, std::size_t size);

}  // namespace hallserver
