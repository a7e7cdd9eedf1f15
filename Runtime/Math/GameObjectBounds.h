#pragma once
#include "Runtime/Math/AABB.h"

class GameObject;
class Matrix4x4f;

// What the bounds queries need of a game object's components. The renderer, mesh and transform
// code install it; until they do, every game object reports the zero box.
struct GameObjectBoundsProvider
{
    // Bounds of the game object's Renderer (class ID 25 or derived), in its own space or in world
    // space, when Renderer::IsActiveAndEnabled holds for it; false otherwise.
    bool (*getRendererBounds)(GameObject& gameObject, bool world, AABB& out);
    // Local bounds of the mesh that the game object's MeshFilter (class ID 33) references; false
    // without a mesh filter or when its mesh reference does not resolve.
    bool (*getMeshFilterBounds)(GameObject& gameObject, AABB& out);
    // The Transform's local-to-world matrix; false without a Transform.
    bool (*getLocalToWorldMatrix)(GameObject& gameObject, Matrix4x4f& out);
};

// The provider must outlive its installation; null uninstalls it.
void SetGameObjectBoundsProvider(const GameObjectBoundsProvider* provider);

// From the active, enabled renderer, else the mesh filter's mesh, else the zero box and false.
bool GetGameObjectLocalAABB(GameObject& gameObject, AABB& out);
bool CalculateGameObjectWorldAABB(GameObject& gameObject, AABB& out);
AABB GetGameObjectWorldAABB(GameObject& gameObject);
