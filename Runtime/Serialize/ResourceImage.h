#pragma once
#include "Runtime/Serialize/SerializeTypes.h"

#include <string>

// The side files of a serialized file whose bytes objects can refer to. The plain
// and "gpu" images are loaded whole; the streaming one keeps only its path.
enum ActiveResourceImage
{
    kResourceImageInactive = -1,
    kGPUResourceImage = 0,
    kResourceImage = 1,
    kStreamingResourceImage = 2,
    kResourceImageCount = 3
};

class ResourceImage
{
public:
    ResourceImage(const std::string& path, bool streaming);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    UInt8* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }
    const std::string& GetPath() const { return m_Path; }

    // The data is used in place by loaded objects (arrays that borrow it), which may outlive
    // the file that loaded them: a lent image's bytes are kept until the program exits.
    void MarkLent() { m_Lent = true; }

private:
    UInt8* m_Data = nullptr;
    bool m_Lent = false;
    size_t m_Size = 0;
    std::string m_Path;
};

// The three images of one file (any may be null); the file owns them.
struct ResourceImageGroup
{
    ResourceImage* resourceImages[kResourceImageCount] = {nullptr, nullptr, nullptr};
};
