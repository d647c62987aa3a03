// Mutex: a std::mutex with a name.
#include "Platform/Mutex.h"

#include <cstdio>

Mutex::Mutex(const char* name) {
    std::snprintf(m_name, sizeof m_name, "%s", name ? name : "");
}

Mutex::~Mutex() = default;

bool Mutex::Lock() {
    m_lock.lock();
    return true;
}

void Mutex::Unlock() {
    m_lock.unlock();
}
