#pragma once
#include "PlatformDependent/MachSemaphore/MachSemaphore.h"

// A counting semaphore with FIFO policy, made with count 0. A failure of any call is
// logged and the caller carries on: a lost signal costs a wake-up, never a crash.
class Semaphore
{
public:
    Semaphore() { Create(); }
    ~Semaphore() { Destroy(); }
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void Create();
    void Destroy();
    void Signal();
    void WaitForSignal();

private:
    semaphore_t m_Semaphore = nullptr;
};
