// SPDX-License-Identifier: MIT
// SDL for the services that use it (sound and controllers). The program does not link SDL: the
// library is loaded the first time a service needs it, from the thread that asks, and its few
// functions are called through sdl(). Each service starts and stops only its own subsystems,
// never SDL as a whole, and never SDL's window or video.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

// The functions of SDL's the services call, by their own names.
#define TORVAN_SDL_FUNCTIONS(X)        \
    X(SDL_GetError)                    \
    X(SDL_SetHint)                     \
    X(SDL_InitSubSystem)               \
    X(SDL_QuitSubSystem)               \
    X(SDL_WasInit)                     \
    X(SDL_TLSCleanup)                  \
    X(SDL_OpenAudioDevice)             \
    X(SDL_PauseAudioDevice)            \
    X(SDL_CloseAudioDevice)            \
    X(SDL_GetCurrentAudioDriver)       \
    X(SDL_NumJoysticks)                \
    X(SDL_JoystickEventState)          \
    X(SDL_JoystickGetDeviceInstanceID) \
    X(SDL_IsGameController)            \
    X(SDL_GameControllerOpen)          \
    X(SDL_GameControllerClose)         \
    X(SDL_GameControllerName)          \
    X(SDL_GameControllerGetAttached)   \
    X(SDL_GameControllerEventState)    \
    X(SDL_GameControllerUpdate)        \
    X(SDL_GameControllerGetButton)     \
    X(SDL_GameControllerGetAxis)

struct SdlFunctions {
#define TORVAN_SDL_POINTER(name) decltype(&::name) name;
    TORVAN_SDL_FUNCTIONS(TORVAN_SDL_POINTER)
#undef TORVAN_SDL_POINTER
};

// Loads SDL once for the process, from any thread (a second caller waits for the first); false,
// with the reason in *why, when the library or one of its functions is missing.
bool sdlLoad(std::string* why);
// Whether SDL has been loaded by this process (by sdlLoad or by anything else).
bool sdlIsLoaded();
// SDL's functions; only after sdlLoad succeeded.
const SdlFunctions& sdl();

// Loads SDL and starts the subsystems in flags (SDL_INIT_*) from any thread; false, with the
// reason in *why, when they cannot start. SDL is told to leave the process's signals alone.
bool sdlStartSubsystem(std::uint32_t flags, std::string* why);
// Stops what one successful sdlStartSubsystem(flags) started, unless another start has kept SDL
// busy for a second (then the process's end does). SDL itself stays loaded.
void sdlStopSubsystem(std::uint32_t flags);
