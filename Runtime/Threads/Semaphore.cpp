/*
 * Wraps a Mach semaphore, with a null handle meaning that none exists, so that Create and Destroy
 * can be repeated while Signal and WaitForSignal need a created one.
 */
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
void ReportFailure(const char* action, kern_return_t result)
{
    if (result != KERN_SUCCESS)
        ErrorString(Format("Failed to %s a semaphore (errno:%d)\n", action, result));
}
}

void Semaphore::Create()
{
    if (m_Semaphore != nullptr)
        return;
    ReportFailure("open", semaphore_create(&m_Semaphore, SYNC_POLICY_FIFO, 0));
}

void Semaphore::Destroy()
{
    if (m_Semaphore == nullptr)
        return;
    ReportFailure("close", semaphore_destroy(m_Semaphore));
    // Without this a later Create would return early and keep the destroyed handle.
    m_Semaphore = nullptr;
}

void Semaphore::Signal()
{
    ReportFailure("post to", semaphore_signal(m_Semaphore));
}

void Semaphore::WaitForSignal()
{
    ReportFailure("wait on", semaphore_wait(m_Semaphore));
}
