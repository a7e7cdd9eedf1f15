/*
 * Keeps the text in a function-local static, built on first use.
 */
#include "PlatformDependent/iPhonePlayer/CopyBuffer.h"

namespace
{
std::string& Buffer()
{
    static std::string buffer;
    return buffer;
}
}

std::string ReadCopyBuffer()
{
    return Buffer();
}

void WriteCopyBuffer(const std::string& text)
{
    Buffer() = text;
}
