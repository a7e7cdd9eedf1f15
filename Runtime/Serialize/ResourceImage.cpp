#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

ResourceImage::ResourceImage(const std::string& path, bool streaming)
{
    if (streaming)
    {
        m_Path = path;
        return;
    }
    int64_t length = GetFileLength(path);
    m_Size = length > 0 ? size_t(length) : 0;
    m_Data = new UInt8[m_Size ? m_Size : 1]();
    bool complete = ReadBytesFromFile(path, m_Data, m_Size);
    if (!complete)
        ErrorString("Resource image couldn't be loaded completely");
}

ResourceImage::~ResourceImage()
{
    delete[] m_Data;
}
