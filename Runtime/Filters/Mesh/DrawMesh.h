#pragma once
#include <cstdint>

class Mesh;
class Matrix4x4f;
class VertexChannelBindings;
struct ChannelBindingsView;
struct Quaternionf;
struct Vector3f;

// Draws one sub-mesh of the mesh through the bindings: the mesh's buffer is first brought up
// to date for the bindings' source channels. An index past the last sub-mesh draws the last;
// a mesh without a buffer (no index data) draws nothing.
void DrawSubMesh(const ChannelBindingsView& bindings, Mesh& mesh, int subMeshIndex);
void DrawSubMesh(const VertexChannelBindings& bindings, Mesh& mesh, int subMeshIndex);

// Draws the mesh at once through the current pass's bindings, placed by a position and a
// unit rotation (normals left as they are) or by a matrix (normals rescaled): the sub-mesh of
// the index, or every sub-mesh in order for -1. The device's view and world matrices are as
// they were afterwards.
void DrawMeshNowWithTR(const VertexChannelBindings& bindings, Mesh& mesh, const Vector3f& position,
                       const Quaternionf& rotation, int subMeshIndex);
void DrawMeshNowWithMatrix(const VertexChannelBindings& bindings, Mesh& mesh, const Matrix4x4f& matrix,
                           int subMeshIndex);
