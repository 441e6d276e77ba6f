// SPDX-License-Identifier: MIT
// SDL for the services that use it (sound now, controllers later): each starts and stops only
// its own subsystems, never SDL as a whole, and never SDL's window or video.
#pragma once

#include <cstdint>
#include <string>

// Starts the SDL subsystems in flags (SDL_INIT_*) from any thread; false, with SDL's reason in
// *why, when they cannot start. SDL is told to leave the process's signals alone.
bool sdlStartSubsystem(std::uint32_t flags, std::string* why);
// Stops what one successful sdlStartSubsystem(flags) started; the last one out releases SDL.
void sdlStopSubsystem(std::uint32_t flags);
