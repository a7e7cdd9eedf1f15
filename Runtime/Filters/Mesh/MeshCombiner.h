#pragma once
#include "Runtime/Math/Matrix4x4.h"

#include <cstddef>
#include <vector>

class Mesh;

// One source of a combined mesh: the mesh, which of its sub-meshes gives indices, and the
// matrix its positions, normals and tangents are moved by when matrices are used.
struct CombineInstance
{
    Mesh* mesh = nullptr;  // null entries are skipped
    int subMeshIndex = 0;
    Matrix4x4f transform = Matrix4x4f::identity;
};

// Rebuilds the output from the sources one after the other: every per-vertex channel any
// source has (defaults where a source lacks it), bone weights and bind poses of skinned
// sources, the chosen sub-meshes' indices moved onto the combined vertices (one sub-mesh, or
// one per source), and the collision triangles. The output has 16-bit indices. An output
// among the sources, a sub-mesh index out of range or more vertices than 16-bit indices
// reach is logged and leaves the output unchanged.
void CombineMeshes(const CombineInstance* instances, size_t count, Mesh& output, bool mergeSubMeshes,
                   bool useMatrices);
inline void CombineMeshes(const std::vector<CombineInstance>& instances, Mesh& output, bool mergeSubMeshes,
                          bool useMatrices)
{
    CombineMeshes(instances.data(), instances.size(), output, mergeSubMeshes, useMatrices);
}
