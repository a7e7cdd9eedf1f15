/*
 * Makes, draws and destroys mesh renderers that last for one frame. DrawMeshIntermediate builds
 * one on a pool block, Place fills in its transform record, culling node and link to the mesh, and
 * the camera's or scene's list then owns it. Clearing a list leads to DeleteAll, which runs
 * destructors in batches and returns the blocks together. A mesh reports its deletion through the
 * linked node, so drawing and bounds queries check for a null mesh. The lock covers the pool and
 * its count only, not the renderers, the meshes' user lists or the lists they are queued in.
 */
#include "Runtime/Camera/IntermediateRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Filters/Mesh/DrawMesh.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/MemoryPool.h"

#include <emmintrin.h>

#include <atomic>
#include <mutex>
#include <new>
#include <thread>

namespace
{
// The pool's lock: held for a few instructions (a free-list push or pop), where a mutex's
// own cost would be most of a one-frame renderer's making.
class PoolLock
{
public:
    // The lower-case names let std::lock_guard use this class. It is not recursive: a thread that
    // already holds it and asks again waits forever.
    void lock()
    {
        // The exchange returns the old value, so false means this thread has taken the lock.
        // Acquire pairs with the release in unlock, making the last holder's changes to the free
        // list visible here.
        for (int spins = 0; m_Held.exchange(true, std::memory_order_acquire); ++spins)
        {
            // Waiting on a plain read keeps the cache line shared; repeated exchanges would pull
            // it from core to core.
            while (m_Held.load(std::memory_order_relaxed))
            {
                if (++spins > 64)
                    std::this_thread::yield();  // the holder may have lost its core
                else
                    _mm_pause();
            }
        }
    }
    void unlock() { m_Held.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_Held{false};
};

// Scripts on other threads may make one-frame renderers while the main thread clears them:
// the pool itself is unlocked, so every use goes through this lock.
struct IntermediatePool
{
    PoolLock lock;
    // Rounds the block size up to a multiple of the pointer size: with 8-byte pointers, 100 would
    // become (100 + 7) & ~7 = 104.
    MemoryPool pool{true, "IntermediateRenderer", (sizeof(IntermediateRenderer) + sizeof(void*) - 1) &
                                                      ~(sizeof(void*) - 1),
                    64 * 1024};
    // Changed only under the lock, together with the pool, so the two agree whenever the lock is
    // free.
    size_t inUse = 0;
};

inline IntermediatePool& GetPool()
{
    // The language makes this initialisation thread-safe, so the first use may come from any
    // thread. As it is never destroyed, renderers deleted during program exit can still return
    // their blocks.
    static IntermediatePool* s_Pool = new IntermediatePool();  // lives as long as the program
    return *s_Pool;
}

const AABB kZeroBox(Vector3f(0, 0, 0), Vector3f(0, 0, 0));

// Any notice other than deletion is taken as a bounds change. Deletion must clear the pointer, or
// the next Render would use a mesh that is gone.
void NotifyIntermediateRenderer(IntermediateRenderer& renderer, Mesh&, MeshNotice notice)
{
    if (notice == kMeshNoticeDeleted)
        renderer.MeshDeleted();
    else
        renderer.MeshBoundsChanged();
}
}

void* IntermediateRenderer::operator new(size_t)
{
    // The class is final, so the size asked for is always the one the blocks were made for.
    IntermediatePool& pool = GetPool();
    std::lock_guard<PoolLock> guard(pool.lock);
    void* block = pool.pool.Allocate();
    // An operator new that may throw must not return null, since the constructor would then run on
    // a null address. The count rises only after this check.
    if (block == nullptr)
        throw std::bad_alloc();
    ++pool.inUse;
    return block;
}

void IntermediateRenderer::operator delete(void* block)
{
    if (block == nullptr)
        return;
    IntermediatePool& pool = GetPool();
    std::lock_guard<PoolLock> guard(pool.lock);
    pool.pool.Deallocate(block);
    --pool.inUse;
}

namespace
{
// A frame clears hundreds at once: they are destroyed first, then their blocks go back under
// one lock instead of one each. Anything else in the list is deleted on its own.
inline bool IsIntermediate(IntermediateRenderer*)
{
    return true;  // the class is final
}

inline bool IsIntermediate(BaseRenderer* renderer)
{
    // This type tag is what makes the static_cast in DeleteAll valid.
    return renderer->GetRendererType() == kRendererIntermediate;
}

template<class Pointer>
void DeleteAll(Pointer const* renderers, size_t count)
{
    // The blocks are taken before each destructor runs: a destroyed renderer is no longer
    // one to cast to.
    constexpr size_t kChunk = 256;
    void* blocks[kChunk];
    // Works in rounds of up to 256 blocks, so 600 renderers take three rounds (256, 256, 88) and
    // three locks. The index moves on in the inner loop only, past null entries as well.
    for (size_t at = 0; at < count;)
    {
        size_t taken = 0;
        for (; at < count && taken < kChunk; ++at)
        {
            Pointer pointer = renderers[at];
            if (pointer == nullptr)
                continue;
            if (!IsIntermediate(pointer))
            {
                // Goes through the renderer's own virtual destructor and operator delete. No pool
                // lock is held at this point, so a destructor may use the pool itself.
                delete pointer;
                continue;
            }
            IntermediateRenderer* renderer = static_cast<IntermediateRenderer*>(pointer);
            // The block to return is the address of the whole object, hence the cast before it is
            // stored.
            blocks[taken++] = renderer;
            // An explicit destructor call does not free the memory, so the block stays counted
            // until the locked loop below. Running it outside the lock keeps mesh unlinking and
            // property release out of the short locked section.
            renderer->~IntermediateRenderer();
        }
        // Only null entries or other renderer types were met, so there is no reason to take the
        // lock.
        if (taken == 0)
            continue;
        IntermediatePool& pool = GetPool();
        std::lock_guard<PoolLock> guard(pool.lock);
        for (size_t k = 0; k < taken; ++k)
            pool.pool.Deallocate(blocks[k]);
        pool.inUse -= taken;
    }
}
} // namespace

// The array still holds the old pointers afterwards, so the caller has to drop them, as
// ClearIntermediateRenderers does by shortening its list.
void DeleteIntermediateRenderers(BaseRenderer* const* renderers, size_t count)
{
    DeleteAll(renderers, count);
}

void DeleteIntermediateRenderers(IntermediateRenderer* const* renderers, size_t count)
{
    DeleteAll(renderers, count);
}

size_t IntermediateRenderer::GetPoolBlocksInUse()
{
    IntermediatePool& pool = GetPool();
    std::lock_guard<PoolLock> guard(pool.lock);
    // A snapshot: another thread may change the count as soon as the lock is released.
    return pool.inUse;
}

IntermediateRenderer::IntermediateRenderer()
    : BaseRenderer(kRendererIntermediate),
      m_MeshNode(this),
      m_Mesh(nullptr),
      m_CustomProperties(nullptr),
      m_HasCustomProperties(false),
      m_Layer(0),
      m_SubMeshIndex(0)
{
    m_TransformInfo.worldMatrix = Matrix4x4f::identity;
    m_TransformInfo.invScale = 1.0f;
    m_TransformInfo.bounds = kZeroBox;
    // The record points to the node here, but the node is pointed back at the record only in
    // Place.
    m_TransformInfo.sceneNode = &m_SceneNode;
    m_TransformInfo.flags = 0;
    m_TransformInfo.frameStamp = 0;
    m_TransformInfo.willRender = 0;
    m_TransformInfo.transformType = kNoScaleTransform;
}

IntermediateRenderer::~IntermediateRenderer()
{
    // Leaves the mesh's user list first, so that a later mesh notice cannot reach a destroyed
    // renderer.
    m_MeshNode.RemoveFromList();
    if (m_CustomProperties != nullptr)
        m_CustomProperties->Release();
    // The node's record is our own; it must not be handed back to culling.
    m_SceneNode.transformInfo = nullptr;
}

inline void IntermediateRenderer::Place(const Matrix4x4f& matrix, Mesh* mesh, int layer, int subMeshIndex)
{
    m_Mesh = mesh;
    // GetLayerMask shifts 1u by this value, which is defined only for 0 to 31, so a layer such as
    // 35 falls back to 0.
    m_Layer = layer >= 0 && layer < 32 ? layer : 0;
    m_SubMeshIndex = subMeshIndex < 0 ? 0 : subMeshIndex;
    // As GetLocalAABB would, without its virtual call.
    AABB local = kZeroBox;
    if (mesh != nullptr)
    {
        // From here the mesh can notify this renderer; that is what keeps m_Mesh from outliving
        // the mesh.
        mesh->AddIntermediateUser(m_MeshNode);
        // For a mesh with three sub-meshes, an index of 3 or more draws the first one. Without a
        // mesh the index is kept as given.
        if (m_SubMeshIndex >= mesh->GetSubMeshCount())
            m_SubMeshIndex = 0;
        local = mesh->GetBounds();
    }

    // Whatever scale the matrix holds, it draws as unscaled: normals are left as they are.
    m_TransformInfo.worldMatrix = matrix;
    m_TransformInfo.invScale = 1.0f;
    m_TransformInfo.bounds = local;
    m_TransformInfo.sceneNode = &m_SceneNode;
    m_TransformInfo.flags = 0;
    m_TransformInfo.frameStamp = 0;
    m_TransformInfo.willRender = 0;
    m_TransformInfo.transformType = kNoScaleTransform;

    // The culling box, as GetWorldAABB would give it.
    TransformAABBByMatrix4x4(local, matrix, m_SceneNode.worldAABB);
    // The node now points into this object, so a placed renderer must stay at its address until
    // its destructor clears the link.
    m_SceneNode.transformInfo = &m_TransformInfo;
    m_SceneNode.renderer = this;
    m_SceneNode.layer = m_Layer;
}

// The mesh, layer and sub-mesh index are missing from the initialisers because Place assigns all
// three.
IntermediateRenderer::IntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Tolvu::Material> material,
                                           int layer, bool castShadows, bool receiveShadows, int subMeshIndex)
    : BaseRenderer(kRendererIntermediate),
      m_MeshNode(this),
      m_Material(material),
      m_CustomProperties(nullptr),
      m_HasCustomProperties(false)
{
    m_CastShadows = castShadows;
    m_ReceiveShadows = receiveShadows;
    Place(matrix, mesh, layer, subMeshIndex);
}

void IntermediateRenderer::Initialize(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Tolvu::Material> material,
                                      int layer, bool castShadows, bool receiveShadows, int subMeshIndex)
{
    m_CastShadows = castShadows;
    m_ReceiveShadows = receiveShadows;
    m_Material = material;
    // The flag, not the pointer, tells whether properties apply: the block is emptied but kept, so
    // the next SetPropertyBlock needs no new one.
    m_HasCustomProperties = false;
    if (m_CustomProperties != nullptr)
        m_CustomProperties->Clear();
    // Place needs an unlinked node. With a null mesh it links nothing, so without this call the
    // renderer would go on getting the old mesh's notices.
    m_MeshNode.RemoveFromList();
    Place(matrix, mesh, layer, subMeshIndex);
}

void IntermediateRenderer::SetPropertyBlock(const MaterialPropertyBlock& block)
{
    if (m_CustomProperties == nullptr)
        m_CustomProperties = MaterialPropertyBlock::Create();
    // Clearing first makes the new block replace the earlier records instead of adding to them.
    m_CustomProperties->Clear();
    m_CustomProperties->AddData(block.GetBuffer(), block.GetUsedBytes());
    m_HasCustomProperties = true;
}

// The subset argument is ignored: the renderer has one material and draws the one sub-mesh chosen
// in Place. After the mesh is deleted this draws nothing.
void IntermediateRenderer::Render(int, const VertexChannelBindings& channels)
{
    if (m_Mesh != nullptr)
        DrawSubMesh(channels, *m_Mesh, m_SubMeshIndex);
}

// Answers true only when properties were really applied; no block, or a material reference that
// gives null, answers false.
bool IntermediateRenderer::ApplyCustomProperties(int)
{
    if (!m_HasCustomProperties || m_CustomProperties == nullptr)
        return false;
    Tolvu::Material* material = m_Material;
    if (material == nullptr)
        return false;
    material->ApplyMaterialPropertyBlock(*m_CustomProperties);
    if (GfxDevice* device = GetGfxDevicePtr())
        device->InvalidateTextureCombiners();
    return true;
}

void IntermediateRenderer::GetWorldPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    position = m_TransformInfo.worldMatrix.GetPosition();
    MatrixToQuaternion(m_TransformInfo.worldMatrix, rotation);
}

void IntermediateRenderer::GetRotationAndWorldMatrix(Matrix4x4f& world, Matrix3x3f& rotation) const
{
    world = m_TransformInfo.worldMatrix;
    rotation = Matrix3x3f(m_TransformInfo.worldMatrix);
    // The caller gets the inverse of the matrix's 3x3 part, scale included: a scale of 2 along x
    // comes out as 0.5.
    rotation.Invert();
}

// Computed from the mesh's present bounds, so after a bounds change it can differ from the culling
// box, which stays as Place set it.
void IntermediateRenderer::GetWorldAABB(AABB& box)
{
    AABB local;
    GetLocalAABB(local);
    TransformAABBByMatrix4x4(local, m_TransformInfo.worldMatrix, box);
}

void IntermediateRenderer::GetLocalAABB(AABB& box)
{
    // With a zero box, GetWorldAABB shrinks to the point where the matrix places the origin.
    box = m_Mesh != nullptr ? m_Mesh->GetBounds() : kZeroBox;
}

void IntermediateRenderer::UpdateTransformInfo(TransformInfo& info, int flags)
{
    info.willRender = 0;
    // Only the bounds are refreshed, and only on request; the world matrix is left as it is in the
    // record.
    if (flags & TransformInfo::kRefreshBounds)
        GetLocalAABB(info.bounds);
}

Tolvu::Material* IntermediateRenderer::GetMaterial(int) const
{
    return m_Material;
}

IntermediateRenderer* DrawMeshIntermediate(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Tolvu::Material> material,
                                           int layer, bool castShadows, bool receiveShadows, int subMeshIndex,
                                           const MaterialPropertyBlock* properties, Camera* camera)
{
    IntermediateRenderer* renderer =
        new IntermediateRenderer(matrix, mesh, material, layer, castShadows, receiveShadows, subMeshIndex);
    // The properties are copied, so the caller's block may change or go away after this call.
    if (properties != nullptr)
        renderer->SetPropertyBlock(*properties);
    AddIntermediateRenderer(renderer, camera);
    return renderer;
}

void AddIntermediateRenderer(IntermediateRenderer* renderer, Camera* camera)
{
    if (renderer == nullptr)
        return;
    if (camera != nullptr)
    {
        // The list owns the renderer from here on, and clearing the list deletes it.
        camera->GetIntermediateRenderers().push_back(renderer);
        return;
    }
    if (Tolvu::Scene* scene = GetScenePtr())
        scene->AddIntermediateRenderer(renderer);
    else
        delete renderer;  // no level to draw it in
}

void InstallIntermediateRendererMeshNotices()
{
    // The current services are read first and one entry is replaced, so the others are passed back
    // unchanged.
    MeshServices services = GetMeshServices();
    services.notifyIntermediateRenderer = &NotifyIntermediateRenderer;
    SetMeshServices(&services);
}
