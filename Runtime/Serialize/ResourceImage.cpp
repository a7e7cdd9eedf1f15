/*
 * Loads a side file whole into a heap buffer, or only records its path when streaming, and on
 * destruction either frees the buffer or hands it to a process-wide list.
 */
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

#include <memory>
#include <mutex>
#include <vector>

namespace
{
// The bytes of lent images, kept reachable until exit.
std::mutex s_KeptImagesMutex;
std::vector<std::unique_ptr<UInt8[]>> s_KeptImages;
}

ResourceImage::ResourceImage(const std::string& path, bool streaming)
{
    if (streaming)
    {
        m_Path = path;
        return;
    }
    int64_t length = GetFileLength(path);
    m_Size = length > 0 ? size_t(length) : 0;
    // At least one zeroed byte is allocated, so GetData is non-null even for an empty file.
    m_Data = new UInt8[m_Size ? m_Size : 1]();
    bool complete = ReadBytesFromFile(path, m_Data, m_Size);
    if (!complete)
        ErrorString("Resource image couldn't be loaded completely");
}

ResourceImage::~ResourceImage()
{
    if (m_Lent && m_Data)
    {
        std::lock_guard<std::mutex> lock(s_KeptImagesMutex);
        s_KeptImages.emplace_back(m_Data);
        return;
    }
    delete[] m_Data;
}
