// SPDX-License-Identifier: MIT
#include "platform/sdl_subsystem.h"

#include <SDL.h>

#include <mutex>

namespace {

// SDL keeps its subsystem counts without a lock of its own; the sound service starts its
// subsystem on a thread of its own while others may start theirs on the message thread.
std::mutex& sdlMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

bool sdlStartSubsystem(std::uint32_t flags, std::string* why) {
    std::lock_guard lock(sdlMutex());
    // Qt and the program handle SIGINT and SIGTERM as they always did.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "TORVAN");
    if (SDL_InitSubSystem(flags) == 0) return true;
    if (why != nullptr) *why = SDL_GetError();
    // A subsystem that failed to start leaves nothing to stop, but SDL itself may be left over.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    return false;
}

void sdlStopSubsystem(std::uint32_t flags) {
    std::lock_guard lock(sdlMutex());
    SDL_QuitSubSystem(flags);
    // With nothing of SDL left running, its hints and this thread's error text go too.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}
