#pragma once
#include "Runtime/Graphics/Texture.h"

#include <cstddef>

class Texture2D : public Texture
{
    REGISTER_DERIVED_CLASS(Texture2D, Texture)
public:
    Texture2D(BaseAllocator* allocator, ObjectCreationMode mode);

    // The textures the loading thread made, waiting for their upload on the main thread.
    // The list and its lock exist from program start; both sides may call these.
    static void QueuePendingUpload(Texture2D* texture);
    static size_t CountPendingUploads();
};
