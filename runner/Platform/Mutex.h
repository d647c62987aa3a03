// Mutex: a named process-local lock ("OggMutex", "comsachievementcache", "comsiapevents",
// "comsdwlcallbacks"). Depends on nothing else of the runner.
#pragma once
#include <mutex>

class Mutex {
  public:
    // name identifies the lock (kept as a copy, at most 63 bytes).
    explicit Mutex(const char* name);
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Blocks until the lock is held; always true.
    bool Lock();
    void Unlock();
    const char* Name() const { return m_name; }

  private:
    std::mutex m_lock;
    char m_name[64];
};
