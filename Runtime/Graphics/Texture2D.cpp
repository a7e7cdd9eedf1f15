#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Threads/Mutex.h"

#include <mutex>
#include <vector>

namespace
{
Mutex g_PendingUploadsMutex;
std::vector<Texture2D*> g_PendingUploads;
}

Texture2D::Texture2D(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

void Texture2D::QueuePendingUpload(Texture2D* texture)
{
    std::lock_guard<Mutex> lock(g_PendingUploadsMutex);
    g_PendingUploads.push_back(texture);
}

size_t Texture2D::CountPendingUploads()
{
    std::lock_guard<Mutex> lock(g_PendingUploadsMutex);
    return g_PendingUploads.size();
}

IMPLEMENT_CLASS(Texture2D)
