#pragma once
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>

// One CPU skinning job. Every vertex is moved by a blend of 1, 2 or 4 skin matrices
// (root x bone x bind pose); its normal and tangent are turned by the same blend and not
// renormalised; a block of words is copied unchanged. The position is at offset 0 of a
// vertex; the normal, the copied block and the tangent sit at their offsets, the same in input
// and output, which may differ in stride only.
struct SkinMeshInfo
{
    Matrix4x4f rootMatrix;             // world space to the renderer's space, applied after the bones
    const Matrix4x4f* boneMatrices = nullptr;  // world matrix of every bone, in bone order
    const Matrix4x4f* bindPoses = nullptr;     // one per bone; null reads as identities
    int bonesPerVertex = 0;            // 1, 2 or 4; any other value skins nothing
    const void* influences = nullptr;  // Mesh::GetBoneInfluences for bonesPerVertex
    int boneCount = 0;
    const void* inVertices = nullptr;
    void* outVertices = nullptr;
    int inStride = 0;
    int outStride = 0;
    int copyOffset = 0;  // bytes within a vertex of the block copied unchanged
    int copySize = 0;    // its size, a multiple of 4
    int normalOffset = 0;
    int tangentOffset = 0;
    bool hasNormals = false;
    bool hasTangents = false;  // only looked at together with normals
    bool writesIntoVertexBuffer = false;
    AABB* boundsOutput = nullptr;  // receives the box of the skinned positions; null: none wanted
    int vertexCount = 0;
    Matrix4x4f* skinMatrices = nullptr;  // scratch, filled and freed by DeformSkinnedMesh
};

// Runs the job. The caller guarantees every bone index below the bone count and output room
// for vertexCount x outStride bytes; a job without bones or vertices does nothing. A
// bones-per-vertex value other than 1, 2 or 4 leaves the output as it is and, when bounds are
// wanted, writes a zero box at the origin.
void DeformSkinnedMesh(SkinMeshInfo info);

// Hands a job without bounds to the packed skinning routines of the math library when its
// layout is theirs: position, the normal when skinned, then exactly `copiedWords` (2 or 4)
// words, in both strides. False, nothing done, otherwise (always with tangents). The skin
// matrices must be filled.
bool TrySkinVerticesVFP(const SkinMeshInfo& info, int copiedWords);
