// SPDX-License-Identifier: MIT
#include "soundengine.h"

#include <SDL.h>

#include <QCoreApplication>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/sdl_subsystem.h"
#include "platform/trace.h"
#include "soundtone.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int sampleRate = 44100;
// The device holds one block ahead: 23 ms. A tone is heard within a block or two (about 27 ms
// here), and a busy machine still refills the device in time; at 12 ms, tones got gaps under
// load.
constexpr Uint16 blockFrames = 1024;
constexpr auto latestStart = std::chrono::milliseconds(500);
constexpr std::int64_t latestStartFrames = sampleRate / 2;

struct Pending {
    double frequency;
    std::int64_t frames;
    Clock::time_point asked;
};

enum class State { Closed, Opening, Open, Silent };

// Never destroyed: the device's thread may still call in while the process ends abnormally.
struct Engine {
    std::mutex mutex;
    std::condition_variable settled;
    State state = State::Closed;
    bool shutdownHooked = false;
    std::thread opener;
    SDL_AudioDeviceID device = 0;
    std::deque<Pending> queue;
    std::int64_t queuedFrames = 0;
    std::optional<SoundTone> playing;
};

Engine& engine() {
    static Engine* e = new Engine;
    return *e;
}

// Told once for the process, however many applications come and go.
bool toldNoApplication = false;
bool toldNoDevice = false;
bool toldDropped = false;

// On the device's thread: the next block, tones back to back, silence when none waits.
void SDLCALL fill(void*, Uint8* stream, int bytes) {
    Engine& e = engine();
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    std::int64_t left = bytes / static_cast<int>(sizeof(std::int16_t));
    {
        std::lock_guard lock(e.mutex);
        const Clock::time_point now = Clock::now();
        while (left > 0) {
            if (!e.playing) {
                if (e.queue.empty()) break;
                const Pending next = e.queue.front();
                e.queue.pop_front();
                e.queuedFrames -= next.frames;
                // Asked while the device was still opening, long ago: it would no longer match
                // what the game showed.
                if (now - next.asked > latestStart) continue;
                e.playing.emplace(next.frequency, next.frames, sampleRate);
            }
            const std::int64_t written = e.playing->render(out, left);
            out += written;
            left -= written;
            if (e.playing->framesLeft() == 0) e.playing.reset();
        }
    }
    std::memset(out, 0, static_cast<std::size_t>(left) * sizeof(std::int16_t));
}

// On a thread of its own: opening can take a while, and the message thread must not wait.
void open() {
    Engine& e = engine();
    std::string why;
    SDL_AudioDeviceID device = 0;
    if (sdlStartSubsystem(SDL_INIT_AUDIO, &why)) {
        SDL_AudioSpec wanted{};
        wanted.freq = sampleRate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 1;
        wanted.samples = blockFrames;
        wanted.callback = &fill;
        SDL_AudioSpec obtained{};
        // No changes allowed: SDL converts to whatever the device takes.
        device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (device == 0) {
            why = SDL_GetError();  // copied: stopping SDL frees the text
            sdlStopSubsystem(SDL_INIT_AUDIO);
        }
    }
    {
        std::lock_guard lock(e.mutex);
        e.device = device;
        e.state = device != 0 ? State::Open : State::Silent;
        if (device == 0) {
            e.queue.clear();
            e.queuedFrames = 0;
            traceOnce(toldNoDevice, "DosBeep: no sound device, beeps are silent (" + why + ")\n");
        }
    }
    e.settled.notify_all();
    if (device != 0) SDL_PauseAudioDevice(device, 0);
    // SDL keeps an error text for each thread that met one; this thread ends here.
    SDL_TLSCleanup();
}

// Before the application object goes: the device and SDL's sound threads stop here, not in
// the process's exit handlers.
void shutdown() {
    Engine& e = engine();
    if (e.opener.joinable()) e.opener.join();
    SDL_AudioDeviceID device = 0;
    {
        std::lock_guard lock(e.mutex);
        device = e.device;
        e.device = 0;
    }
    if (device != 0) {
        // Waits for the device's thread, which takes the lock in fill: not held here.
        SDL_CloseAudioDevice(device);
        sdlStopSubsystem(SDL_INIT_AUDIO);
    }
    std::lock_guard lock(e.mutex);
    e.state = State::Closed;
    e.queue.clear();
    e.queuedFrames = 0;
    e.playing.reset();
    e.shutdownHooked = false;
}

}  // namespace

namespace SoundEngine {

void request(ULONG frequency, ULONG durationMs) {
    if (QCoreApplication::instance() == nullptr) {
        traceOnce(toldNoApplication, "DosBeep: no application, beeps are silent\n");
        return;
    }
    Engine& e = engine();
    const auto frames = static_cast<std::int64_t>(std::llround(durationMs * (sampleRate / 1000.0)));
    if (frames <= 0) return;
    std::lock_guard lock(e.mutex);
    if (e.state == State::Silent) return;
    if (e.state == State::Closed) {
        e.state = State::Opening;
        if (!e.shutdownHooked) {
            e.shutdownHooked = true;
            qAddPostRoutine(&shutdown);
        }
        e.opener = std::thread(&open);
    }
    const std::int64_t ahead = e.queuedFrames + (e.playing ? e.playing->framesLeft() : 0);
    if (ahead > latestStartFrames) {
        traceOnce(toldDropped, "DosBeep: tones are queued too far ahead, a tone was dropped\n");
        return;
    }
    e.queue.push_back({static_cast<double>(frequency), frames, Clock::now()});
    e.queuedFrames += frames;
}

void settle() {
    Engine& e = engine();
    std::unique_lock lock(e.mutex);
    e.settled.wait(lock, [&e] { return e.state != State::Opening; });
}

}  // namespace SoundEngine
