/*
 * Creates and deletes the pthread key behind the per-thread value; when creation fails, reads give
 * null and writes are ignored.
 */
#include "Runtime/Threads/ThreadSpecificValue.h"
#include "Runtime/Utilities/LogAssert.h"

ThreadSpecificValue::ThreadSpecificValue()
{
    int rc = pthread_key_create(&m_Key, nullptr);
    m_Valid = rc == 0;
    if (rc != 0)
        ErrorString("rc != 0");
}

ThreadSpecificValue::~ThreadSpecificValue()
{
    if (!m_Valid)
        return;
    int rc = pthread_key_delete(m_Key);
    if (rc != 0)
        ErrorString("rc != 0");
}
