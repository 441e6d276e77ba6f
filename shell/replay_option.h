// SPDX-License-Identifier: MIT
// The command line's --replay option.
#pragma once

#include <string>

// Finds "--replay NAME" or "--replay=NAME"; *name stays empty when the option is absent. False
// with a message when the option has no name.
bool findReplayOption(int argc, char* argv[], std::string* name, std::string* error);
