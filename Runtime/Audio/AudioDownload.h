#pragma once
#include <cstddef>
#include <cstdint>

// What a clip streaming from a download needs of it (the web request sits above audio; the
// web bindings adapt it). The partial data may be read only between Lock and Unlock; the
// kit's file callbacks read it from the kit's streaming thread.
class AudioDownload
{
public:
    virtual ~AudioDownload() = default;
    virtual void Retain() = 0;
    virtual void Release() = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual const uint8_t* GetPartialData() = 0;
    virtual size_t GetPartialSize() = 0;
    // Downloaded bytes over expected bytes; 0 while the expected size is unknown.
    virtual float GetProgress() = 0;
    virtual const char* GetUrl() = 0;
};
