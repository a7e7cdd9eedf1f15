#pragma once
#include <string>
#include <vector>

class GameObject;
class Mesh;

// A static batch group of a level: game objects, each with a mesh filter and a mesh
// renderer, whose meshes are combined into one mesh in world space (one sub-mesh per source
// sub-mesh). Each filter then names the combined mesh and each renderer draws its own
// sub-meshes of it (m_SubsetIndices for its slots, no m_StaticBatchRoot).
struct StaticBatchMember
{
    GameObject* gameObject;
    std::string description;  // names the object in refusals
};

// False, with the reason in `error` and nothing changed, when a member lacks its filter,
// renderer or mesh, sits in a hierarchy deeper than any real one, or the group's vertices
// would pass the 65535 that 16-bit indices reach.
bool BuildStaticBatch(const std::vector<StaticBatchMember>& members, Mesh& combined, std::string& error);
