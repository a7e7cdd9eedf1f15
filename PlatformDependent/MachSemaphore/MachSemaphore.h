#pragma once
#include <semaphore.h>

// Our stand-in for the four Mach semaphore calls the engine makes, over an unnamed POSIX
// semaphore. Each answers KERN_SUCCESS (0) or the errno of the failed POSIX call.
typedef int kern_return_t;
enum
{
    KERN_SUCCESS = 0
};
enum
{
    SYNC_POLICY_FIFO = 0
};

struct MachSemaphore
{
    sem_t semaphore;
};
typedef MachSemaphore* semaphore_t;

// Makes a semaphore with the initial count. Only the FIFO policy is known; a semaphore
// with one waiter, as every engine use has, wakes the same under any policy.
kern_return_t semaphore_create(semaphore_t* semaphore, int policy, int value);
kern_return_t semaphore_signal(semaphore_t semaphore);
// Waits until the count is above zero and takes one; an interrupted wait goes on waiting.
kern_return_t semaphore_wait(semaphore_t semaphore);
kern_return_t semaphore_destroy(semaphore_t semaphore);
