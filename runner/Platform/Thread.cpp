// Thread: a pthread running a ThreadFunction.
#include "Platform/Thread.h"

#include <cerrno>
#include <cstdint>
#include <ctime>

Thread::~Thread() {
    // Entry reads this record until the function returns, so a thread not yet waited for is joined
    // before the record goes.
    if (m_joinable) Wait();
}

void* Thread::Entry(void* self) {
    auto* t = (Thread*)self;
    uint32_t code = t->function(t);
    // Cleared with release order after the function returns, so an owner that sees IsRunning false
    // also sees what the function wrote.
    t->running.store(false, std::memory_order_release);
    return (void*)(uintptr_t)code;
}

bool Thread::Start(ThreadFunction f, void* arg) {
    if (m_joinable) Wait(); // one record runs one thread at a time
    function = f;
    argument = arg;
    // Set before the thread exists so IsRunning is true at once; a refused start clears it.
    running.store(true, std::memory_order_release);
    int error = pthread_create(&handle, nullptr, Entry, this);
    if (error != 0) {
        lastError = (uint32_t)error;
        running.store(false, std::memory_order_release);
        return false;
    }
    m_joinable = true;
    return true;
}

int Thread::Wait() {
    if (!m_joinable) return ESRCH;
    void* result = nullptr;
    // On success the 32-bit code returned by Entry comes back as the thread's pointer result.
    int error = pthread_join(handle, &result);
    if (error == 0) {
        m_joinable = false;
        exitCode = (uint32_t)(uintptr_t)result;
    }
    return error;
}

void Thread_Sleep(int32_t ms) {
    if (ms <= 0) return;
    timespec t{ms / 1000, (long)(ms % 1000) * 1000000L};
    // An interrupted nanosleep stores the time left in t, so each retry sleeps only the remainder;
    // 1500 ms starts as 1 s and 500000000 ns.
    while (nanosleep(&t, &t) == -1 && errno == EINTR) {
    }
}
