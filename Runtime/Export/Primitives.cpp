/*
 * Builds ready-made game objects for the basic shapes. The type number picks a table row, which
 * gives the object's name, its collider class and its mesh, and one function then assembles the
 * parts. The order counts: components first, then the mesh, then the collider's reset, which reads
 * that mesh.
 */
#include "Runtime/Export/Primitives.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/Material.h"

namespace
{
struct PrimitiveKind
{
    const char* name;
    const char* collider;
    const char* mesh;
};

// The position of a row is the type number callers pass, so rows must not be reordered: type 3
// reads the fourth row and gives a "Cube" with a BoxCollider. The cylinder uses the capsule's
// collider class.
const PrimitiveKind kPrimitives[] = {
    {"Sphere", "SphereCollider", "New-Sphere.fbx"},   {"Capsule", "CapsuleCollider", "New-Capsule.fbx"},
    {"Cylinder", "CapsuleCollider", "New-Cylinder.fbx"}, {"Cube", "BoxCollider", "Cube.fbx"},
    {"Plane", "MeshCollider", "New-Plane.fbx"}};
}

GameObject* CreatePrimitive(int type)
{
    if (type < 0 || type >= int(sizeof(kPrimitives) / sizeof(kPrimitives[0])))
        return nullptr;
    const PrimitiveKind& kind = kPrimitives[type];
    // The closing null ends the list of component class names.
    GameObject* gameObject = CreateGameObject(kind.name, "MeshFilter", kind.collider, "MeshRenderer", nullptr);
    if (gameObject == nullptr)
        return nullptr;
    Mesh* mesh = GetBuiltinResourceManager().GetResource<Mesh>(kind.mesh);
    if (MeshFilter* filter = gameObject->QueryComponent<MeshFilter>())
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
    // The collider was added before the mesh filter had its mesh: its reset from the game
    // object now sizes it to the mesh (a mesh collider takes the filter's mesh).
    if (Collider* collider = gameObject->QueryComponent<Collider>())
        ResetAndAwakeObject(*collider);
    if (Renderer* renderer = gameObject->QueryComponent<Renderer>())
        renderer->SetMaterial(0, PPtr<Tolvu::Material>(GetBuiltinMaterial("Default-Diffuse.mat")));
    return gameObject;
}
