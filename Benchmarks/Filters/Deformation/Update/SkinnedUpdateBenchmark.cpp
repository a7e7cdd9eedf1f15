// The skinned mesh renderers' once-a-frame update over 50 visible renderers, each of a
// 10000-vertex mesh with position, normal and one UV set and four bones a vertex over 16
// bones, on a real device (Mesa): making the skin matrices, skinning into each renderer's own
// buffer and the bounds. Reports ns per vertex ("ns") beside the plain skinning loop of one
// mesh's worth of vertices by DeformSkinnedMesh alone ("deform_ns", "x_deform"): what the
// renderers add to the skinning.
#include "Common/LinkedClasses.h"
#include "Common/PairedTiming.h"
#include "Host/EGL/HostEGL.h"
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Deformation/SkinnedMesh.h"
#include "Runtime/Filters/Deformation/SkinnedMeshFilter.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
// The ring layout below is written with the literal 100: 100 rings of 100 vertices give exactly
// 10000. Changing kVertices alone would leave the triangle indices covering the wrong number of
// vertices.
const int kRenderers = 50;
const int kVertices = 10000;
const int kBones = 16;

// Holds what both timed sides share. The source arrays are kept beside the mesh built from them
// because the plain loop reads them directly, so both sides skin the same data.
struct Workspace
{
    HostEGLBackend backend;
    std::vector<SkinnedMeshRenderer*> renderers;
    std::vector<Vector3f> positions, normals, deformed;
    std::vector<Vector2f> uv;
    std::vector<BoneInfluence> weights;
    std::vector<Matrix4x4f> bones, poses;
};

// Built once, on the first call, and never deleted, so the context, the mesh and the renderers
// last until the process ends. Without a context or its entry points it exits with code 1, as no
// case here can run without a device.
Workspace& GetWorkspace()
{
    static Workspace* workspace = [] {
        Workspace* w = new Workspace;
        std::string error;
        HostGLContext* context = nullptr;
        if (w->backend.Initialize(error))
            context = w->backend.CreateContext(1);
        if (!context || !w->backend.MakeCurrent(context))
        {
            std::fprintf(stderr, "no OpenGL ES 1 context: %s\n", error.c_str());
            std::exit(1);
        }
        HostSetGLBackend(&w->backend);
        if (!LoadGLESFunctions())
        {
            std::fprintf(stderr, "the driver lacks entry points\n");
            std::exit(1);
        }
        // The class tables are set up before the first CreateByClassID, CreateGameObject or
        // AddComponent below; keep new object creation after this block.
        RegisterLinkedClasses();
        Object::InitializeClasses();
        GameObject::InitializeMessageIdentifiers();
        Object::CallClassInitCallbacks();
        GameObject::BuildMessageHandlerTable();
        InitGraphicsCaps(GetGraphicsCaps());
        SetGfxDevice(new GfxDevice());
        Renderer::InitializeIdentityTransform();
        GetGlobalManagerTable().m_Managers[kSceneIndex] = static_cast<Tolvu::Scene*>(Object::CreateByClassID(ClassID(Scene)));

        // A column of rings, each vertex on four of 16 bones stacked along y.
        for (int i = 0; i < kVertices; ++i)
        {
            // 0.0628 is about 2 pi / 100, so 100 steps close one ring, and the rings stand 0.16
            // apart, from 0 up to 15.84. Vertex 250 is step 50 of ring 2: angle 3.14, height 0.32.
            const float a = float(i % 100) * 0.0628f, y = float(i / 100) * 0.16f;
            w->positions.push_back(Vector3f(std::cos(a), y, std::sin(a)));
            w->normals.push_back(Vector3f(std::cos(a), 0, std::sin(a)));
            w->uv.push_back(Vector2f(float(i % 100) / 100, float(i / 100) / 100));
            // Bones stand one unit apart, so the whole part of the height picks the main bone.
            // Ring 40 is at height 6.4 and takes bones 6, 7, 11 and 13; at the top, bone 15 wraps
            // round to 0, 4 and 6.
            const int b = std::min(int(y), kBones - 1);
            BoneInfluence influence;
            // The weights sum to 1, so blending the four matrices does not scale the vertex.
            const float weight[4] = {0.4f, 0.3f, 0.2f, 0.1f};
            const int index[4] = {b, (b + 1) % kBones, (b + 5) % kBones, (b + 7) % kBones};
            for (int k = 0; k < 4; ++k)
            {
                influence.weight[k] = weight[k];
                influence.boneIndex[k] = index[k];
            }
            w->weights.push_back(influence);
        }
        std::vector<uint16_t> indices;
        for (int r = 0; r + 1 < 100; ++r)
            for (int c = 0; c < 100; ++c)
            {
                // The modulo joins the last column to the first: in ring 0, column 99 pairs vertex
                // 99 with vertex 0. The highest index is 9999, which fits in 16 bits.
                const uint16_t a = uint16_t(r * 100 + c), b = uint16_t(r * 100 + (c + 1) % 100);
                indices.insert(indices.end(), {a, uint16_t(a + 100), b, b, uint16_t(a + 100), uint16_t(b + 100)});
            }
        for (int b = 0; b < kBones; ++b)
        {
            Matrix4x4f pose = Matrix4x4f::identity;
            // The inverse of a rest pose with bone b at height b: it takes a vertex into that
            // bone's own space, so height 6.4 becomes 0.4 for bone 6.
            pose.Get(1, 3) = -float(b);
            w->poses.push_back(pose);
        }
        Mesh* mesh = static_cast<Mesh*>(Object::CreateByClassID(ClassID(Mesh)));
        mesh->Reset();
        mesh->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        mesh->SetVertices(w->positions.data(), kVertices);
        mesh->SetNormals(w->normals.data(), kVertices);
        mesh->SetUV(w->uv.data(), kVertices);
        mesh->SetIndices(indices.data(), unsigned(indices.size()), 0, kIndices16Bit);
        mesh->SetBoneWeights(w->weights.data(), kVertices);
        mesh->SetBindPoses(w->poses.data(), kBones);

        // Each renderer with its own chain of 16 bones, turned a little at each joint.
        for (int r = 0; r < kRenderers; ++r)
        {
            SkinnedMeshRenderer::BoneArray bones;
            Transform* parent = nullptr;
            for (int b = 0; b < kBones; ++b)
            {
                GameObject* bone = CreateGameObject("Bone", "Transform", nullptr);
                Transform* transform = bone->QueryComponent<Transform>();
                // The parent is set first, so that the position and rotation given next are
                // relative to it.
                if (parent != nullptr)
                    transform->SetParent(parent);
                // Only the first bone of a chain is placed apart, at x = 3r (6 for renderer 2);
                // each later bone sits one unit up its parent.
                transform->SetLocalPosition(Vector3f(b == 0 ? float(r) * 3 : 0, b == 0 ? 0 : 1, 0));
                // A quaternion holds half the angle, so this turns 0.1 radians about z. The turns
                // add up along the chain, to 1.6 radians at bone 15.
                transform->SetLocalRotation(Quaternionf(0, 0, std::sin(0.05f), std::cos(0.05f)));
                bones.push_back(transform);
                parent = transform;
            }
            GameObject* holder = CreateGameObject("Skinned", "Transform", nullptr);
            std::string message;
            SkinnedMeshRenderer* renderer =
                static_cast<SkinnedMeshRenderer*>(AddComponent(*holder, ClassID(SkinnedMeshRenderer), nullptr, &message));
            renderer->SetBones(bones);
            renderer->SetMesh(mesh);
            // No camera runs here to find what is in view, so visibility is reported by hand for
            // each renderer.
            renderer->RendererBecameVisible();
            w->renderers.push_back(renderer);
        }
        // The world matrices of the first renderer's chain, read once after all joints are placed;
        // the plain loop uses them for every pass.
        for (int b = 0; b < kBones; ++b)
            w->bones.push_back(w->renderers[0]->GetBones()[size_t(b)]->GetLocalToWorldMatrix());
        w->deformed.resize(size_t(kVertices) * 8);
        return w;
    }();
    return *workspace;
}

void BM_UpdateAllSkinnedMeshes(benchmark::State& state)
{
    Workspace& w = GetWorkspace();
    // One mesh's skinning alone, as the renderers' update makes it, into a packed buffer.
    std::vector<float> interleaved(size_t(kVertices) * 8);
    for (int i = 0; i < kVertices; ++i)
    {
        // Eight floats a vertex: position in 0 to 2, normal in 3 to 5, UV in 6 and 7. The byte
        // offsets in the job below must match this order.
        float* v = &interleaved[size_t(i) * 8];
        v[0] = w.positions[size_t(i)].x, v[1] = w.positions[size_t(i)].y, v[2] = w.positions[size_t(i)].z;
        v[3] = w.normals[size_t(i)].x, v[4] = w.normals[size_t(i)].y, v[5] = w.normals[size_t(i)].z;
        v[6] = w.uv[size_t(i)].x, v[7] = w.uv[size_t(i)].y;
    }
    SkinMeshInfo job;
    job.rootMatrix = Matrix4x4f::identity;
    job.boneMatrices = w.bones.data();
    job.bindPoses = w.poses.data();
    job.bonesPerVertex = 4;
    job.influences = w.weights.data();
    job.boneCount = kBones;
    job.inVertices = interleaved.data();
    job.outVertices = w.deformed.data();
    // 32 bytes is eight floats of four bytes: the normal starts after three floats, at 12, and the
    // UV after six, at 24. The UV is 8 bytes that are copied, not skinned.
    job.inStride = job.outStride = 32;
    job.normalOffset = 12;
    job.copyOffset = 24;
    job.copySize = 8;
    job.hasNormals = true;
    job.vertexCount = kVertices;
    // The count is 50 x 10000 = 500000 vertices a run, which makes the reported time a time per
    // vertex.
    RunSideBySide(
        state, double(kRenderers) * kVertices,
        [&] {
            SkinnedMeshRenderer::UpdateAll();
            benchmark::ClobberMemory();
        },
        {{"deform", [&] {
              // Repeats one job as many times as there are renderers, so both sides skin 500000
              // vertices. Every pass writes the same output buffer, while the renderers each fill
              // their own.
              for (int r = 0; r < kRenderers; ++r)
                  DeformSkinnedMesh(job);
              benchmark::DoNotOptimize(w.deformed.data());
              benchmark::ClobberMemory();
          }}});
    // Reported so that a reader can check how many renderers the update really covered; a figure
    // other than 50 would make the time per vertex misleading.
    state.counters["renderers"] = SkinnedMeshRenderer::GetUpdateListSize();
}
BENCHMARK(BM_UpdateAllSkinnedMeshes)->Repetitions(5)->ReportAggregatesOnly(true);
} // namespace
