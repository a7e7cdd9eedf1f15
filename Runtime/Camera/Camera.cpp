#include "Runtime/Camera/Camera.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <vector>

namespace
{
const int kMainCameraTag = 5;
}

Camera::Camera(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

IMPLEMENT_CLASS(Camera)

Camera* FindMainCamera()
{
    std::vector<GameObject*> tagged;
    FindGameObjectsWithTag(kMainCameraTag, tagged);
    for (GameObject* gameObject : tagged)
    {
        Camera* camera = static_cast<Camera*>(gameObject->FindComponentOfClass(ClassID(Camera)));
        if (camera != nullptr && camera->GetEnabled())
            return camera;
    }
    return nullptr;
}
