// SPDX-License-Identifier: MIT
#include "soundengine.h"

#include <pthread.h>
#include <sched.h>

#include <QCoreApplication>
#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/sdl_subsystem.h"
#include "platform/trace.h"
#include "tonemixer.h"

namespace {

using Clock = std::chrono::steady_clock;

// The device's first blocks: 128 frames, 2.9 ms, so a tone is heard about 6 ms after its call.
// A device that ran dry (its thread or the sound server too slow for such blocks on a busy
// machine) is opened again with blocks twice as long, up to 1024 frames (23.2 ms).
constexpr int smallestBlock = 128;
constexpr int largestBlock = 1024;

enum class State { Closed, Opening, Ready, Silent };

// Never destroyed: the device's thread, or a keeper given up on, may still call in while the
// process ends.
struct Engine {
    std::mutex mutex;
    std::condition_variable settled;
    // Wakes the keeper: a tone for a closed device, a device with nothing left to play, the end.
    std::condition_variable wake;
    std::condition_variable kept;
    State state = State::Closed;
    bool shutdownHooked = false;
    // Counts the applications that went; a keeper of an earlier one closes what it opened.
    int generation = 0;
    bool keeperRunning = false;
    std::thread keeper;
    // Owned by the keeper; open only while there is something to play. Each device has a serial
    // number: one that is closing is fed silence.
    SDL_AudioDeviceID device = 0;
    std::intptr_t serial = 0;
    std::intptr_t lastSerial = 0;
    bool closeWanted = false;
    int blockFrames = smallestBlock;
    ToneMixer mixer;
    bool toldNoApplication = false;
    bool toldNoDevice = false;
    bool toldDropped = false;
    bool toldStuck = false;
    bool toldGrown[4] = {};
};

Engine& engine() {
    static Engine* e = new Engine;
    return *e;
}

// Blocks of a few milliseconds keep coming on a busy machine only at real-time priority: asked
// for once per thread, where the system grants it; else the thread keeps its own. The threads
// SDL and the sound client start from the keeper inherit it.
void prioritise() {
    thread_local bool prioritised = false;
    if (prioritised) return;
    prioritised = true;
    sched_param parameter{};
    parameter.sched_priority = std::min(10, sched_get_priority_max(SCHED_RR));
    pthread_setschedparam(pthread_self(), SCHED_RR, &parameter);
}

// On the device's thread: the next block. The device's userdata is its serial number.
void SDLCALL fill(void* serial, Uint8* stream, int bytes) {
    prioritise();
    Engine& e = engine();
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    const std::int64_t count = bytes / static_cast<int>(sizeof(std::int16_t));
    std::lock_guard lock(e.mutex);
    if (reinterpret_cast<std::intptr_t>(serial) != e.serial || e.closeWanted) {
        // A device that is done: tones that came meanwhile wait for the next one, whole.
        std::fill(out, out + count, 0);
        return;
    }
    e.mixer.fill(out, count, Clock::now());
    if (e.mixer.ranDry() && e.blockFrames == e.mixer.blockFrames() && e.blockFrames < largestBlock) {
        // The next device, opened when this one has played what it has, gets longer blocks.
        e.blockFrames *= 2;
        traceOnce(e.toldGrown[std::countr_zero(static_cast<unsigned>(e.blockFrames / smallestBlock))],
                  "DosBeep: the sound device ran dry, its blocks grow to " + std::to_string(e.blockFrames) +
                      " frames\n");
    }
    if (e.mixer.quiet()) {
        // Nothing left to play: an open device would be fed silence for nothing.
        e.closeWanted = true;
        e.wake.notify_all();
    }
}

SDL_AudioDeviceID openDevice(std::intptr_t serial, int blockFrames, std::string* why) {
    SDL_AudioSpec wanted{};
    wanted.freq = ToneMixer::sampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = static_cast<Uint16>(blockFrames);
    wanted.callback = &fill;
    wanted.userdata = reinterpret_cast<void*>(serial);
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the device takes.
    const SDL_AudioDeviceID device = sdl().SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) *why = sdl().SDL_GetError();
    return device;
}

// A keeper's devices that are done, closed one after another on a thread of their own: closing
// waits for the device's thread, which lets the sound server play what it was given, and the
// next tone's device need not wait for that.
struct Closer {
    std::deque<SDL_AudioDeviceID> devices;
    bool done = false;
    std::condition_variable wake;
};

void closeDevices(Closer& closer) {
    Engine& e = engine();
    std::unique_lock lock(e.mutex);
    while (true) {
        closer.wake.wait(lock, [&closer] { return !closer.devices.empty() || closer.done; });
        if (closer.devices.empty()) break;
        const SDL_AudioDeviceID device = closer.devices.front();
        closer.devices.pop_front();
        // The device's thread takes the lock in fill.
        lock.unlock();
        sdl().SDL_CloseAudioDevice(device);
        lock.lock();
    }
    lock.unlock();
    sdl().SDL_TLSCleanup();
}

// On a thread of its own for each application: loading SDL and opening the device can take a
// while, or never end with a sound server that does not answer; the message thread must not
// wait for either. It opens the device first to know that there is one, then whenever a tone
// comes for it, and hands it to be closed whenever nothing is left to play.
void keep(int generation) {
    prioritise();
    Engine& e = engine();
    std::string why;
    const bool started = sdlStartSubsystem(SDL_INIT_AUDIO, &why);
    Closer closer;
    std::thread closing;
    if (started) closing = std::thread(&closeDevices, std::ref(closer));
    std::unique_lock lock(e.mutex);
    bool first = true;
    while (started && generation == e.generation) {
        if (e.device == 0 && (first || e.mixer.busy())) {
            const int blockFrames = e.blockFrames;
            const std::intptr_t serial = ++e.lastSerial;
            lock.unlock();
            const SDL_AudioDeviceID device = openDevice(serial, blockFrames, &why);
            lock.lock();
            if (device == 0) break;
            e.device = device;
            e.serial = serial;
            e.closeWanted = false;
            e.mixer.start(blockFrames);
            if (first) {
                first = false;
                e.state = State::Ready;
                e.settled.notify_all();
            }
            lock.unlock();
            sdl().SDL_PauseAudioDevice(device, 0);
            lock.lock();
            continue;
        }
        if (e.device != 0 && e.closeWanted) {
            closer.devices.push_back(e.device);
            closer.wake.notify_all();
            e.device = 0;
            continue;
        }
        e.wake.wait(lock);
    }
    if (e.device != 0) closer.devices.push_back(e.device);
    e.device = 0;
    if (generation == e.generation && e.state != State::Ready) {
        e.state = State::Silent;
        e.mixer.clear();
        traceOnce(e.toldNoDevice, "DosBeep: no sound device, beeps are silent (" + why + ")\n");
    } else if (generation == e.generation) {
        // A device that opened once and not again.
        e.state = State::Silent;
        e.mixer.clear();
        traceOnce(e.toldNoDevice, "DosBeep: the sound device is gone, beeps are silent (" + why + ")\n");
    }
    e.settled.notify_all();
    closer.done = true;
    closer.wake.notify_all();
    lock.unlock();
    if (closing.joinable()) closing.join();
    if (started) sdlStopSubsystem(SDL_INIT_AUDIO);
    // SDL keeps an error text for each thread that met one; this thread ends here.
    if (sdlLoad(nullptr)) sdl().SDL_TLSCleanup();
    lock.lock();
    e.keeperRunning = false;
    e.kept.notify_all();
}

// Starts the keeper; with the lock held and the state Closed.
void startKeeping(Engine& e) {
    if (e.keeperRunning) {
        // A keeper given up on at the last application's end is still waiting for its sound
        // server; a second one would wait beside it.
        traceOnce(e.toldStuck, "DosBeep: the sound server does not answer, beeps are silent\n");
        return;
    }
    if (e.keeper.joinable()) e.keeper.join();
    e.state = State::Opening;
    if (!e.shutdownHooked) {
        e.shutdownHooked = true;
        qAddPostRoutine([] { SoundEngine::shutdown(); });
    }
    e.keeperRunning = true;
    e.keeper = std::thread(&keep, e.generation);
}

}  // namespace

namespace SoundEngine {

void prepare() {
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    if (QCoreApplication::instance() == nullptr) {
        traceOnce(e.toldNoApplication, "DosBeep: no application, beeps are silent\n");
        return;
    }
    if (e.state == State::Closed) startKeeping(e);
}

void request(ULONG frequency, ULONG durationMs) {
    Engine& e = engine();
    const Clock::time_point asked = Clock::now();
    const auto frames =
        static_cast<std::int64_t>(std::llround(durationMs * (ToneMixer::sampleRate / 1000.0)));
    std::lock_guard lock(e.mutex);
    if (QCoreApplication::instance() == nullptr) {
        traceOnce(e.toldNoApplication, "DosBeep: no application, beeps are silent\n");
        return;
    }
    if (frames <= 0) return;
    if (e.state == State::Closed) startKeeping(e);
    if (e.state != State::Opening && e.state != State::Ready) return;
    if (!e.mixer.request(static_cast<double>(frequency), frames, asked)) {
        traceOnce(e.toldDropped, "DosBeep: tones are queued too far ahead, a tone was dropped\n");
        return;
    }
    if (e.device == 0) e.wake.notify_all();
}

void settle() {
    Engine& e = engine();
    std::unique_lock lock(e.mutex);
    e.settled.wait(lock, [&e] { return e.state != State::Opening; });
}

void shutdown() {
    Engine& e = engine();
    std::unique_lock lock(e.mutex);
    ++e.generation;
    e.state = State::Closed;
    e.mixer.clear();
    e.shutdownHooked = false;
    e.settled.notify_all();
    e.wake.notify_all();
    if (!e.keeper.joinable()) return;
    // The keeper closes the device, which waits for the device's thread and that for the sound
    // server; a server that stopped answering would hold up the end: given up on after a moment.
    if (e.kept.wait_for(lock, std::chrono::milliseconds(500), [&e] { return !e.keeperRunning; })) {
        lock.unlock();
        e.keeper.join();
    } else {
        e.keeper.detach();
    }
}

}  // namespace SoundEngine
