/*
 * Carries the four calls over to sem_init, sem_post, sem_wait and sem_destroy. The handle is a
 * pointer to a heap object that create allocates and destroy frees, and a null handle answers
 * EINVAL.
 */
#include "PlatformDependent/MachSemaphore/MachSemaphore.h"

#include <cerrno>
#include <new>

kern_return_t semaphore_create(semaphore_t* semaphore, int policy, int value)
{
    if (semaphore == nullptr || policy != SYNC_POLICY_FIFO || value < 0)
        return EINVAL;
    MachSemaphore* created = new (std::nothrow) MachSemaphore;
    if (created == nullptr)
        return ENOMEM;
    if (sem_init(&created->semaphore, 0, unsigned(value)) != 0)
    {
        // Kept before the delete, which may change errno.
        const int error = errno;
        delete created;
        return error;
    }
    *semaphore = created;
    return KERN_SUCCESS;
}

kern_return_t semaphore_signal(semaphore_t semaphore)
{
    if (semaphore == nullptr)
        return EINVAL;
    return sem_post(&semaphore->semaphore) == 0 ? KERN_SUCCESS : errno;
}

kern_return_t semaphore_wait(semaphore_t semaphore)
{
    if (semaphore == nullptr)
        return EINVAL;
    while (sem_wait(&semaphore->semaphore) != 0)
        if (errno != EINTR)
            return errno;
    return KERN_SUCCESS;
}

kern_return_t semaphore_destroy(semaphore_t semaphore)
{
    if (semaphore == nullptr)
        return EINVAL;
    const int result = sem_destroy(&semaphore->semaphore) == 0 ? KERN_SUCCESS : errno;
    // Freed even when sem_destroy failed, so the handle is dead whatever the result says.
    delete semaphore;
    return result;
}
