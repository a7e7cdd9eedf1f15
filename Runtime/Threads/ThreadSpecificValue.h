#pragma once
#include <pthread.h>

// One pointer-sized value per thread; null in a thread that never set it.
class ThreadSpecificValue
{
public:
    ThreadSpecificValue();
    ~ThreadSpecificValue();
    ThreadSpecificValue(const ThreadSpecificValue&) = delete;
    ThreadSpecificValue& operator=(const ThreadSpecificValue&) = delete;

    void* GetValue() const { return m_Valid ? pthread_getspecific(m_Key) : nullptr; }
    void SetValue(void* value)
    {
        if (m_Valid)
            pthread_setspecific(m_Key, value);
    }

private:
    pthread_key_t m_Key;
    bool m_Valid;
};
