// SPDX-License-Identifier: MIT
#include "platform/sdl_subsystem.h"

#include <dlfcn.h>

#include <chrono>
#include <mutex>

namespace {

constexpr const char* libraryName = "libSDL2-2.0.so.0";

SdlFunctions functions;
bool loaded = false;
std::string loadProblem;

void ignoreAlsa(const char*, int, const char*, int, const char*, ...) {}

// ALSA, which SDL falls back to without a sound server, writes its complaints to standard
// error itself; the sound service says in one line of its own that sound is silent.
void quietAlsa() {
    using SetHandler = int (*)(decltype(&ignoreAlsa));
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (alsa == nullptr) return;
    auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set != nullptr) set(&ignoreAlsa);
    dlclose(alsa);
}

void load() {
    // Kept for the process: SDL's threads may run until it ends.
    void* library = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* error = dlerror();
        loadProblem = error != nullptr ? error : libraryName;
        return;
    }
#define TORVAN_SDL_RESOLVE(name)                                                        \
    functions.name = reinterpret_cast<decltype(functions.name)>(dlsym(library, #name)); \
    if (functions.name == nullptr) {                                                    \
        loadProblem = std::string(libraryName) + " has no " #name;                      \
        return;                                                                         \
    }
    TORVAN_SDL_FUNCTIONS(TORVAN_SDL_RESOLVE)
#undef TORVAN_SDL_RESOLVE
    quietAlsa();
    // Set once, before any subsystem starts: SDL reads its hints without a lock.
    // Qt and the program handle SIGINT and SIGTERM as they always did.
    functions.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    functions.SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "TORVAN");
    // The window has the focus when its keys count; the pads are read whatever window SDL sees.
    functions.SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    loaded = true;
}

std::once_flag loadOnce;

// SDL keeps its subsystem counts without a lock of its own; the sound and controller services
// start theirs on threads of their own.
std::timed_mutex& sdlMutex() {
    static std::timed_mutex mutex;
    return mutex;
}

}  // namespace

bool sdlLoad(std::string* why) {
    std::call_once(loadOnce, load);
    if (!loaded && why != nullptr) *why = loadProblem;
    return loaded;
}

bool sdlIsLoaded() {
    void* library = dlopen(libraryName, RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr) return false;
    dlclose(library);
    return true;
}

const SdlFunctions& sdl() {
    return functions;
}

bool sdlStartSubsystem(std::uint32_t flags, std::string* why) {
    if (!sdlLoad(why)) return false;
    // Held for as long as SDL takes, which is forever with a sound server that never answers.
    std::lock_guard lock(sdlMutex());
    if (functions.SDL_InitSubSystem(flags) == 0) return true;
    if (why != nullptr) *why = functions.SDL_GetError();
    return false;
}

void sdlStopSubsystem(std::uint32_t flags) {
    // Behind a start that never ends, the subsystem is left to the process's end.
    std::unique_lock lock(sdlMutex(), std::chrono::seconds(1));
    if (lock.owns_lock()) functions.SDL_QuitSubSystem(flags);
}
