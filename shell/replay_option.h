// SPDX-License-Identifier: MIT
// The command line's --replay, --verify and --share options, and --share's --to.
#pragma once

#include <string>

// Finds "--replay NAME" or "--replay=NAME"; *name stays empty when the option is absent. False
// with a message when the option has no name.
bool findReplayOption(int argc, char* argv[], std::string* name, std::string* error);
// The same for "--verify NAME".
bool findVerifyOption(int argc, char* argv[], std::string* name, std::string* error);
// The same for "--share NAME".
bool findShareOption(int argc, char* argv[], std::string* name, std::string* error);
// "--to ADDRESS", the hall server --share sends to.
bool findToOption(int argc, char* argv[], std::string* address, std::string* error);
