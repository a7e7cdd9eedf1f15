/*
 * Answers bounds queries for a game object through a table of callbacks installed at run time. The
 * public queries all end in GetBounds, which tries the renderer, then the mesh filter's mesh, then
 * settles for a zero box. The table is borrowed through one file-wide pointer, not copied.
 */
#include "Runtime/Math/GameObjectBounds.h"

#include "Runtime/Math/Matrix4x4.h"

namespace
{
const GameObjectBoundsProvider* s_Provider = nullptr;

bool GetBounds(GameObject& gameObject, bool world, AABB& out)
{
    const GameObjectBoundsProvider* provider = s_Provider;
    if (provider != nullptr)
    {
        if (provider->getRendererBounds != nullptr && provider->getRendererBounds(gameObject, world, out))
            return true;

        AABB meshBounds;
        if (provider->getMeshFilterBounds != nullptr && provider->getMeshFilterBounds(gameObject, meshBounds))
        {
            Matrix4x4f localToWorld;
            // Without a matrix a world query still succeeds, with the mesh bounds left in local
            // space.
            if (world && provider->getLocalToWorldMatrix != nullptr &&
                provider->getLocalToWorldMatrix(gameObject, localToWorld))
                TransformAABBByMatrix4x4(meshBounds, localToWorld, out);
            else
                out = meshBounds;
            return true;
        }
    }
    // Overwrites whatever a failed callback left in out, so GetGameObjectWorldAABB can ignore the
    // result.
    out = AABB(Vector3f::zero, Vector3f::zero);
    return false;
}
}

void SetGameObjectBoundsProvider(const GameObjectBoundsProvider* provider)
{
    s_Provider = provider;
}

bool GetGameObjectLocalAABB(GameObject& gameObject, AABB& out)
{
    return GetBounds(gameObject, false, out);
}

bool CalculateGameObjectWorldAABB(GameObject& gameObject, AABB& out)
{
    return GetBounds(gameObject, true, out);
}

AABB GetGameObjectWorldAABB(GameObject& gameObject)
{
    AABB box;
    CalculateGameObjectWorldAABB(gameObject, box);
    return box;
}
