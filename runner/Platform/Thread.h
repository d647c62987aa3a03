// Thread: starts one worker thread (the Ogg streaming engine's) and waits for its end.
// Depends on nothing else of the runner; the worker must not use the consoles or the memory
// manager, which belong to the main thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <pthread.h>

class Thread;
// Runs on the worker with the Thread record itself (the argument is in it); the result is
// the thread's exit code.
typedef uint32_t (*ThreadFunction)(Thread* thread);

class Thread {
  public:
    Thread() = default;
    // A thread still running is waited for: its function reads this record.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Stores function and argument, sets running and starts the thread (default stack size).
    // False when the system refuses: the error code is in lastError and running is cleared.
    bool Start(ThreadFunction function, void* argument);
    // Waits without a time-out for the thread's end: 0, or the system's error code (for a
    // thread never started or already waited for).
    int Wait();

    void* Argument() const { return argument; }
    bool IsRunning() const { return running.load(std::memory_order_acquire); }
    uint32_t LastError() const { return lastError; }
    // The function's result, once Wait has returned 0.
    uint32_t ExitCode() const { return exitCode; }

    pthread_t handle{};
    uint32_t lastError = 0;
    std::atomic<bool> running{false}; // read by the owner while the worker runs
    void* argument = nullptr;
    ThreadFunction function = nullptr;

  private:
    static void* Entry(void* self);
    bool m_joinable = false;
    uint32_t exitCode = 0;
};

// The calling thread sleeps for ms milliseconds (0 or less returns at once).
void Thread_Sleep(int32_t ms);
