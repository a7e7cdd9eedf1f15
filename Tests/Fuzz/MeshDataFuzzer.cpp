// Fuzz target for the stored form of Mesh, plain and compressed, as a file delivers it: the
// bytes are read into a mesh through its binary transfer with every engine class
// registered. A mesh that accepted its data then has its triangles, bounds and bone caches
// walked, and is written back plain and compressed and read again.
//
// Built with TOLVU_FUZZ_SEED_WRITER, the same source is a program that writes the stored
// forms of a few valid meshes (plain and compressed, with and without every channel, lists
// and strips, 16- and 32-bit indices) into the folder it is given.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Misc/ClassRegistration.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
void RegisterClasses()
{
    RegisterAllClasses();
    Object::InitializeClasses();
}

Mesh* NewMesh()
{
    return static_cast<Mesh*>(Object::CreateByClassID(ClassID(Mesh)));
}

std::vector<UInt8> WriteStoredForm(Mesh& mesh)
{
    std::vector<UInt8> bytes;
    MemoryCacher cache(bytes, false);
    BinaryWriteTransfer transfer;
    transfer.GetCachedWriter().Init(cache);
    mesh.TransferBinaryWrite(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return bytes;
}

void ReadStoredForm(Mesh& mesh, std::vector<UInt8>& bytes)
{
    MemoryCacher cache(bytes, true);
    BinaryReadTransfer transfer;
    transfer.GetCachedReader().Init(cache, 0, bytes.size());
    mesh.TransferBinaryRead(transfer);
    transfer.GetCachedReader().End();
}
}

#if defined(TOLVU_FUZZ_SEED_WRITER)

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    RegisterClasses();
    int written = 0, wanted = 0;
    for (int channels = 0; channels < 4; ++channels)
    {
        for (int compression : {0, 1})
        {
            ++wanted;
            Mesh* mesh = NewMesh();
            const int n = 5 + channels * 3;
            std::vector<Vector3f> positions, normals;
            std::vector<Vector2f> uv;
            std::vector<ColorRGBA> colors;
            std::vector<Vector4f> tangents;
            std::vector<BoneInfluence> skin(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
            {
                positions.push_back(Vector3f(float(i), float(i * i % 7), -0.5f * i));
                normals.push_back(Vector3f(0.6f, 0.0f, i % 2 ? 0.8f : -0.8f));
                uv.push_back(Vector2f(0.1f * i, 1.0f - 0.05f * i));
                colors.push_back(ColorRGBA(0.1f * i, 0.5f, 1.0f, 1.0f));
                tangents.push_back(Vector4f(0.0f, 1.0f, 0.0f, i % 3 ? 1.0f : -1.0f));
                skin[size_t(i)].weight[0] = 0.6f;
                skin[size_t(i)].weight[1] = 0.4f;
                skin[size_t(i)].boneIndex[1] = i % 3;
            }
            mesh->SetVertices(positions.data(), n);
            if (channels >= 1)
            {
                mesh->SetNormals(normals.data(), n);
                mesh->SetUV(uv.data(), n);
            }
            if (channels >= 2)
            {
                mesh->SetColors(colors.data(), n);
                mesh->SetTangents(tangents.data(), n);
                mesh->SetUV1(uv.data(), n);
            }
            if (channels >= 3)
            {
                mesh->SetBoneWeights(skin.data(), n);
                const Matrix4x4f poses[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
                mesh->SetBindPoses(poses, 2);
            }
            mesh->SetSubMeshCount(2);
            std::vector<uint32_t> list, strip;
            for (int i = 0; i + 2 < n; ++i)
                list.insert(list.end(), {uint32_t(i), uint32_t(i + 1), uint32_t(i + 2)});
            for (int i = 0; i < n; ++i)
                strip.push_back(uint32_t(n - 1 - i));
            mesh->SetIndices(list.data(), int(list.size()), 0, kIndicesRebuildCollisionTriangles);
            mesh->SetIndices(strip.data(), int(strip.size()), 1, kIndicesTriangleStrip);
            mesh->RecalculateBounds();
            mesh->SetMeshCompression(compression);
            const std::vector<UInt8> bytes = WriteStoredForm(*mesh);
            const std::string path = std::string(argv[1]) + "/mesh-" + std::to_string(wanted);
            if (FILE* f = std::fopen(path.c_str(), "wb"))
            {
                written += std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
                std::fclose(f);
            }
            DestroySingleObject(mesh);
        }
    }
    return written == wanted ? 0 : 1;
}

#else

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterClasses();
    // Refusals are logged; the run does not need to see them.
    SetConsoleStream(std::fopen("/dev/null", "w"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    std::vector<UInt8> bytes(data, data + size);
    Mesh* mesh = NewMesh();
    ReadStoredForm(*mesh, bytes);

    std::vector<uint32_t> triangles;
    mesh->GetTriangles(triangles);
    mesh->RecalculateBounds();
    mesh->RecalculateCollisionTriangles();
    for (int bones : {1, 2, 4})
        mesh->GetBoneInfluences(bones);
    // What was accepted writes and reads back, plain and packed.
    for (int compression : {0, 1})
    {
        mesh->SetMeshCompression(compression);
        std::vector<UInt8> again = WriteStoredForm(*mesh);
        Mesh* copy = NewMesh();
        ReadStoredForm(*copy, again);
        DestroySingleObject(copy);
    }
    DestroySingleObject(mesh);
    return 0;
}

#endif
