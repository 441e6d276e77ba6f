// SPDX-License-Identifier: MIT
#include "soundengine.h"

#include <pthread.h>
#include <sched.h>

#include <QCoreApplication>
#include <algorithm>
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
using std::chrono::nanoseconds;

constexpr int sampleRate = 44100;
// The device's block: 23.2 ms. Each tone starts a fixed delay after its call, a block and 2 ms,
// long enough for the device to have asked for the block it falls in, so every tone is heard as
// late as every other (about 43 ms here, spread 0.1 ms) and tones asked 40 ms apart sound 40 ms
// apart, to the sample. Smaller blocks are heard sooner (512 frames: 22 ms, 256: 11 ms), but with
// the sound server's buffer of one block a busy machine ran it dry and tones got gaps.
constexpr Uint16 blockFrames = 1024;
constexpr std::int64_t delayFrames = blockFrames + sampleRate * 2 / 1000;
constexpr std::int64_t latestStartFrames = sampleRate / 2;
// How long a device's earliest block is trusted to tie its sample clock to ours.
constexpr auto clockWindow = std::chrono::milliseconds(500);

nanoseconds durationOf(std::int64_t frames) {
    return nanoseconds(frames * 1000000000 / sampleRate);
}

std::int64_t framesIn(nanoseconds duration) {
    return duration.count() * sampleRate / 1000000000;
}

struct Pending {
    double frequency;
    std::int64_t frames;
    Clock::time_point asked;
};

enum class State { Closed, Opening, Open, Silent };

// Ties the device's sample count to the steady clock: sample 0 as early as any block of the
// last half second or so puts it. A block asked for late (the device's thread was slow) does
// not move it; a device whose clock runs apart from ours, or that lost samples, is followed
// within a second.
class SampleClock {
public:
    void reset() { started_ = false; }
    void observe(Clock::time_point now, std::int64_t frame) {
        const Clock::time_point zero = now - durationOf(frame);
        if (!started_ || now - windowStart_ > clockWindow) {
            previous_ = started_ ? current_ : zero;
            current_ = zero;
            windowStart_ = now;
            started_ = true;
        } else {
            current_ = std::min(current_, zero);
        }
    }
    // The sample at which a time falls.
    std::int64_t frameAt(Clock::time_point t) const { return framesIn(t - std::min(previous_, current_)); }

private:
    bool started_ = false;
    Clock::time_point windowStart_;
    Clock::time_point previous_;
    Clock::time_point current_;
};

// Never destroyed: the device's thread, or an opener given up on, may still call in while the
// process ends.
struct Engine {
    std::mutex mutex;
    std::condition_variable settled;
    State state = State::Closed;
    bool shutdownHooked = false;
    // Counts the applications that went; an opener of an earlier one closes what it opened.
    int generation = 0;
    // A thread of the engine's is opening or closing the device; another waits until it is done.
    bool openerRunning = false;
    bool closerRunning = false;
    std::condition_variable closed;
    std::thread opener;
    SDL_AudioDeviceID device = 0;
    std::deque<Pending> queue;
    std::int64_t queuedFrames = 0;
    std::optional<SoundTone> playing;
    std::int64_t rendered = 0;
    SampleClock clock;
    bool toldNoApplication = false;
    bool toldNoDevice = false;
    bool toldDropped = false;
    bool toldStuck = false;
};

Engine& engine() {
    static Engine* e = new Engine;
    return *e;
}

// On the device's thread: the next block. Each tone starts at its own sample, or right after
// the one before it; silence where none plays.
void SDLCALL fill(void*, Uint8* stream, int bytes) {
    // Blocks of a few milliseconds keep coming on a busy machine only at real-time priority:
    // asked for once, where the system grants it; else the thread keeps SDL's own.
    thread_local bool prioritised = false;
    if (!prioritised) {
        prioritised = true;
        sched_param parameter{};
        parameter.sched_priority = std::min(10, sched_get_priority_max(SCHED_RR));
        pthread_setschedparam(pthread_self(), SCHED_RR, &parameter);
    }
    Engine& e = engine();
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    const std::int64_t count = bytes / static_cast<int>(sizeof(std::int16_t));
    std::int64_t done = 0;
    {
        std::lock_guard lock(e.mutex);
        const std::int64_t first = e.rendered;
        e.clock.observe(Clock::now(), first);
        while (done < count) {
            if (!e.playing) {
                if (e.queue.empty()) break;
                const Pending& next = e.queue.front();
                const std::int64_t wanted = e.clock.frameAt(next.asked) + delayFrames;
                const std::int64_t start = std::max(wanted, first + done);
                if (start - wanted > latestStartFrames) {
                    // It would no longer match what the game showed.
                    e.queuedFrames -= next.frames;
                    e.queue.pop_front();
                    continue;
                }
                if (start >= first + count) break;
                const std::int64_t gap = start - (first + done);
                std::memset(out + done, 0, static_cast<std::size_t>(gap) * sizeof(std::int16_t));
                done += gap;
                e.playing.emplace(next.frequency, next.frames, sampleRate);
                e.queuedFrames -= next.frames;
                e.queue.pop_front();
            }
            done += e.playing->render(out + done, count - done);
            if (e.playing->framesLeft() == 0) e.playing.reset();
        }
        e.rendered = first + count;
    }
    std::memset(out + done, 0, static_cast<std::size_t>(count - done) * sizeof(std::int16_t));
}

// On a thread of its own: loading SDL and opening the device can take a while, or never end
// with a sound server that does not answer; the message thread must not wait for either.
void open(int generation) {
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
        device = sdl().SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (device == 0) {
            why = sdl().SDL_GetError();
            sdlStopSubsystem(SDL_INIT_AUDIO);
        }
    }
    bool current = false;
    {
        std::lock_guard lock(e.mutex);
        e.openerRunning = false;
        current = generation == e.generation;
        if (current) {
            e.device = device;
            e.state = device != 0 ? State::Open : State::Silent;
            e.rendered = 0;
            e.clock.reset();
            if (device == 0) {
                e.queue.clear();
                e.queuedFrames = 0;
                traceOnce(e.toldNoDevice, "DosBeep: no sound device, beeps are silent (" + why + ")\n");
            }
        }
    }
    e.settled.notify_all();
    if (device != 0) {
        if (current) {
            sdl().SDL_PauseAudioDevice(device, 0);
        } else {
            // The application went while this thread was opening: nobody else will close it.
            sdl().SDL_CloseAudioDevice(device);
            sdlStopSubsystem(SDL_INIT_AUDIO);
        }
    }
    // SDL keeps an error text for each thread that met one; this thread ends here.
    if (sdlLoad(nullptr)) sdl().SDL_TLSCleanup();
}

// Starts the opener; with the lock held and the state Closed.
void startOpening(Engine& e) {
    if (e.openerRunning || e.closerRunning) {
        // An opener given up on at the last application's end is still waiting for its sound
        // server; a second one would wait beside it.
        traceOnce(e.toldStuck, "DosBeep: the sound server does not answer, beeps are silent\n");
        return;
    }
    e.state = State::Opening;
    if (!e.shutdownHooked) {
        e.shutdownHooked = true;
        qAddPostRoutine([] { SoundEngine::shutdown(); });
    }
    e.openerRunning = true;
    e.opener = std::thread(&open, e.generation);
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
    if (e.state == State::Closed) startOpening(e);
}

void request(ULONG frequency, ULONG durationMs) {
    Engine& e = engine();
    const Clock::time_point asked = Clock::now();
    const auto frames = static_cast<std::int64_t>(std::llround(durationMs * (sampleRate / 1000.0)));
    std::lock_guard lock(e.mutex);
    if (QCoreApplication::instance() == nullptr) {
        traceOnce(e.toldNoApplication, "DosBeep: no application, beeps are silent\n");
        return;
    }
    if (frames <= 0) return;
    if (e.state == State::Closed) startOpening(e);
    if (e.state != State::Opening && e.state != State::Open) return;
    const std::int64_t ahead = e.queuedFrames + (e.playing ? e.playing->framesLeft() : 0);
    if (ahead > latestStartFrames) {
        traceOnce(e.toldDropped, "DosBeep: tones are queued too far ahead, a tone was dropped\n");
        return;
    }
    e.queue.push_back({static_cast<double>(frequency), frames, asked});
    e.queuedFrames += frames;
}

void settle() {
    Engine& e = engine();
    std::unique_lock lock(e.mutex);
    e.settled.wait(lock, [&e] { return e.state != State::Opening; });
}

void shutdown() {
    Engine& e = engine();
    std::unique_lock lock(e.mutex);
    if (e.opener.joinable()) {
        if (e.openerRunning) {
            // Maybe stuck in a sound server that never answers: given up on, not waited for.
            e.opener.detach();
        } else {
            lock.unlock();
            e.opener.join();
            lock.lock();
        }
    }
    const SDL_AudioDeviceID device = e.device;
    e.device = 0;
    ++e.generation;
    e.state = State::Closed;
    e.queue.clear();
    e.queuedFrames = 0;
    e.playing.reset();
    e.shutdownHooked = false;
    e.settled.notify_all();
    if (device == 0) return;
    // Closing waits for the device's thread, which waits for the sound server and takes the
    // lock in fill; a server that stopped answering would hold up the end: given up on after a
    // moment.
    e.closerRunning = true;
    std::thread([device] {
        sdl().SDL_CloseAudioDevice(device);
        sdlStopSubsystem(SDL_INIT_AUDIO);
        Engine& closing = engine();
        {
            std::lock_guard closerLock(closing.mutex);
            closing.closerRunning = false;
        }
        closing.closed.notify_all();
        sdl().SDL_TLSCleanup();
    }).detach();
    e.closed.wait_for(lock, std::chrono::milliseconds(500), [&e] { return !e.closerRunning; });
}

}  // namespace SoundEngine
