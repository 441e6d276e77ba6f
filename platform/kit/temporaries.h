// SPDX-License-Identifier: MIT
// The temporary files of atomic writes: "NAME.tmp-PID-XXXXXX" beside NAME. The pid tells whether
// the writer that made one still runs, so that what a killed write left can be told and removed.
#pragma once

#include <string>
#include <string_view>

namespace kit_temporaries {

std::string prefixOf(std::string_view name);
// The name of a new temporary of name for this process (the six letters at random).
std::string newName(std::string_view name);
// Whether entry is a temporary, of name when name is not empty, that no running writer owns. One
// of this process is stale too: it writes one file at a time and removes its own on failure.
bool stale(std::string_view entry, std::string_view name = {});
// Writes all of text to fd; false on an error.
bool writeAll(int fd, std::string_view text);

}  // namespace kit_temporaries
