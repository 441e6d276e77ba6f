// SPDX-License-Identifier: MIT
// The values the profile writer stores: each shows whether it was written whole.
#pragma once

#include <string>

// Its number at both ends and a run of letters whose length the number gives.
inline std::string numberedValue(long number) {
    const std::string tag = std::to_string(number);
    return tag + ":" + std::string(1000 + number % 3000, static_cast<char>('a' + number % 26)) + ":" + tag;
}
