#include "app/window/sound_keeper.h"

#include <SDL3/SDL.h>

namespace {

// The keeper's thread and its handshake with the main thread; host state,
// not emulated.
struct SoundKeeper {
    SDL_Thread* thread = nullptr;
    SDL_Mutex* lock = nullptr;
    SDL_Condition* changed = nullptr; // lent, taken back, a field ended, or stop
    uint64_t (*run_field)() = nullptr;
    bool lent = false;
    uint64_t lends = 0; // counts the lends, so that a new one is never taken for the last
    bool running_field = false;
    bool stopping = false;
};
SoundKeeper keeper;

int SDLCALL keeper_main(void*)
{
    SoundKeeper& k = keeper;
    // As urgent as SDL's own audio thread, which waits on this one's fields;
    // where the host does not allow it, the thread runs as any other.
    SDL_SetCurrentThreadPriority(SDL_THREAD_PRIORITY_HIGH);
    SDL_LockMutex(k.lock);
    while (!k.stopping) {
        if (!k.lent) {
            SDL_WaitCondition(k.changed, k.lock);
            continue;
        }
        uint64_t lend = k.lends;
        k.running_field = true;
        SDL_UnlockMutex(k.lock);
        uint64_t wait_ns = k.run_field();
        SDL_LockMutex(k.lock);
        k.running_field = false;
        SDL_BroadcastCondition(k.changed);
        if (wait_ns == SOUND_KEEPER_IDLE) {
            // Until the next lend.
            while (k.lends == lend && !k.stopping)
                SDL_WaitCondition(k.changed, k.lock);
        } else if (wait_ns && k.lent && !k.stopping) {
            // Rounded down: better a look too early than a request missed.
            Sint32 wait_ms = Sint32(wait_ns / 1000000);
            SDL_WaitConditionTimeout(k.changed, k.lock, wait_ms > 0 ? wait_ms : 1);
        }
    }
    SDL_UnlockMutex(k.lock);
    return 0;
}

} // namespace

void sound_keeper_start(uint64_t (*run_field)())
{
    SoundKeeper& k = keeper;
    k.run_field = run_field;
    k.lent = false;
    k.stopping = false;
    k.lock = SDL_CreateMutex();
    k.changed = SDL_CreateCondition();
    if (k.lock && k.changed)
        k.thread = SDL_CreateThread(keeper_main, "sound keeper", nullptr);
    if (!k.thread)
        sound_keeper_stop();
}

void sound_keeper_stop()
{
    SoundKeeper& k = keeper;
    if (k.thread) {
        SDL_LockMutex(k.lock);
        k.stopping = true;
        k.lent = false;
        SDL_BroadcastCondition(k.changed);
        SDL_UnlockMutex(k.lock);
        SDL_WaitThread(k.thread, nullptr);
        k.thread = nullptr;
    }
    SDL_DestroyCondition(k.changed);
    SDL_DestroyMutex(k.lock);
    k.changed = nullptr;
    k.lock = nullptr;
}

void sound_keeper_lend()
{
    SoundKeeper& k = keeper;
    if (!k.thread)
        return;
    SDL_LockMutex(k.lock);
    k.lent = true;
    ++k.lends;
    SDL_BroadcastCondition(k.changed);
    SDL_UnlockMutex(k.lock);
}

void sound_keeper_take_back()
{
    SoundKeeper& k = keeper;
    if (!k.thread)
        return;
    SDL_LockMutex(k.lock);
    k.lent = false;
    SDL_BroadcastCondition(k.changed);
    while (k.running_field)
        SDL_WaitCondition(k.changed, k.lock);
    SDL_UnlockMutex(k.lock);
}
