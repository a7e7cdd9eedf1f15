#pragma once
#include <nlohmann/json.hpp>

#include <string>

// A Mesh entry of a source may take its geometry from a file beside the source:
//     {"id": "Crate", "class": "Mesh", "geometry": "Meshes/Crate.obj",
//      "fields": {"m_Name": "Crate", "m_MeshCompression": 1}}
// "geometry" is a path relative to the folder of the source file, inside the content folder:
// a Wavefront ".obj" (v, vt, vn, f with polygons fanned, g and usemtl starting a sub-mesh per
// new name in order of first use; turned from its right-handed, counter-clockwise convention
// into the engine's by negating z and reversing the winding) or a ".mesh.json" in the
// engine's convention ("vertices", "normals", "tangents", "uv", "uv1", "colors",
// "boneWeights", "bindPoses" and "subMeshes" of {"triangles": [...]} or {"strip": [...]}).
// A scratch mesh takes the geometry through the mesh's own setters, with their limits, and
// recomputes its bounds and its collision triangles (every sub-mesh's triangles, for mesh
// colliders); its stored channels become the builder's fields. The entry's fields
// may add m_MeshCompression (0 plain, 1 to 3 compressed) and m_MeshUsageFlags. Beside
// "geometry" the entry may ask for "recalculateNormals": true (normals from the faces, in
// place of any given) and "optimize": true (each list sub-mesh that makes one strip stored
// as that strip), in that order.

struct MeshBuildSteps
{
    bool recalculateNormals = false;
    bool optimize = false;
};

struct MeshGeometry
{
    // The stored fields the builder gives the mesh.
    nlohmann::json builderFields;
    // The entry's fields without m_MeshCompression, which is applied after composing: the
    // mesh is composed from its plain channels and compressed only when written.
    nlohmann::json fields;
    int compression = 0;
};

// False on a refusal, with the field at fault ("geometry" for the file) and the reason,
// which names the file and, for OBJ, the line.
bool ComposeMeshGeometry(int classID, const std::string& contentFolder, const std::string& sourceName,
                         const nlohmann::json& geometry, const nlohmann::json* fields, const MeshBuildSteps& steps,
                         MeshGeometry& out, std::string& field, std::string& error);
