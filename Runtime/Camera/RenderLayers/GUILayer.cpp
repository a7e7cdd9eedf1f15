/*
 * Keeps one set of GUI element instance IDs for all layers, and draws or hit-tests the elements
 * those IDs resolve to. Joins and leaves wait in a pending list until ApplyPendingChanges moves
 * them into the set; Render does so first, while HitTest reads the set as it stands. Render sorts
 * a reused array by depth, whereas HitTest scans the set and keeps the greatest z.
 */
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/CameraRendering.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
struct PendingGUIElementChange
{
    bool add;
    int instanceID;
};

std::set<int>& Elements()
{
    static std::set<int> elements;
    return elements;
}

std::vector<PendingGUIElementChange>& Pending()
{
    static std::vector<PendingGUIElementChange> pending;
    return pending;
}

// An element to draw with its depth, read once per render rather than in every comparison.
struct DrawEntry
{
    float depth;
    int instanceID;
    GUIElement* element;
};

// Reused by every render, so that a steady frame allocates nothing.
std::vector<DrawEntry>& DrawOrder()
{
    static std::vector<DrawEntry> order;
    return order;
}

// Callers must check for null: an ID that no longer resolves is passed over, not removed from the
// set.
GUIElement* Resolve(int instanceID)
{
    return PPtr<GUIElement>::FromInstanceID(instanceID);
}

float LocalZ(const GUIElement& element)
{
    const Transform* transform = element.QueryComponent<Transform>();
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

UInt32 LayerMask(const GUIElement& element)
{
    const GameObject* gameObject = element.GetGameObjectPtr();
    // Without a game object the mask is 0, which fails every mask test, so the element is neither
    // drawn nor hit.
    return gameObject != nullptr ? gameObject->GetLayerMask() : 0;
}
}

GUILayer::GUILayer(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

void GUILayer::QueueElementChange(bool add, int instanceID)
{
    Pending().push_back({add, instanceID});
}

void GUILayer::ApplyPendingChanges()
{
    std::set<int>& elements = Elements();
    // Replayed in queue order, so the last request for an ID wins: add then remove leaves it out.
    // Repeated adds or removes change nothing.
    for (const PendingGUIElementChange& change : Pending())
    {
        if (change.add)
            elements.insert(change.instanceID);
        else
            elements.erase(change.instanceID);
    }
    Pending().clear();
}

namespace
{
float SortDepth(const GUIElement& element)
{
    const float z = LocalZ(element);
    return std::isnan(z) ? -std::numeric_limits<float>::infinity() : z;
}
}

bool GUILayer::CompareElementDepth(const GUIElement* a, const GUIElement* b)
{
    return LocalZ(*a) < LocalZ(*b);
}

const std::set<int>& GUILayer::GetElements()
{
    return Elements();
}

void GUILayer::ClearElements()
{
    Elements().clear();
    // Queued adds must go too, or the next render would bring them back.
    Pending().clear();
}

void GUILayer::Render()
{
    const Camera* camera = QueryComponent<Camera>();
    const UInt32 mask = camera != nullptr ? camera->GetCullingMask() : 0xFFFFFFFFu;
    ApplyPendingChanges();
    std::vector<DrawEntry>& order = DrawOrder();
    order.clear();
    for (int id : Elements())
        if (GUIElement* element = Resolve(id))
            order.push_back({SortDepth(*element), id, element});
    // Equal depths keep the set's order, which is by instance ID: a plain sort on (depth,
    // instance ID) orders as a stable sort would, without the stable sort's buffer. A NaN
    // depth sorts first, so that the order stays a strict one.
    std::sort(order.begin(), order.end(), [](const DrawEntry& a, const DrawEntry& b) {
        // Depths 2, 1, 2 for IDs 7, 9, 3 give the order 9, 3, 7.
        return a.depth != b.depth ? a.depth < b.depth : a.instanceID < b.instanceID;
    });
    for (const DrawEntry& entry : order)
        if ((LayerMask(*entry.element) & mask) != 0)
            entry.element->Draw();
    // Drops the element pointers, which are good for this render only, but keeps the capacity.
    order.clear();
}

GUIElement* GUILayer::HitTest(float x, float y)
{
    const Camera* camera = QueryComponent<Camera>();
    if (camera == nullptr)
        return nullptr;
    const Vector3f viewport = camera->ScreenToViewportPoint(Vector3f(x, y, 0));
    // Written as a negated test so that NaN coordinates are refused as well.
    if (!(viewport.x >= 0 && viewport.x < 1 && viewport.y >= 0 && viewport.y < 1))
        return nullptr;
    const Rectf window = GetRenderManagerWindowRect();
    // Viewport fractions become window pixels: 0.5 across an 800 wide window is 400.
    const float sx = viewport.x * window.width, sy = viewport.y * window.height;
    // Clears bit 2, so a culling mask of 0xFF tests as 0xFB.
    const UInt32 mask = camera->GetCullingMask() & ~(1u << 2);
    GUIElement* best = nullptr;
    float bestZ = -std::numeric_limits<float>::infinity();
    for (int id : Elements())
    {
        GUIElement* element = Resolve(id);
        if (element == nullptr || (LayerMask(*element) & mask) == 0)
            continue;
        if (!element->HitTest(sx, sy, camera))
            continue;
        const float z = LocalZ(*element);
        // Strictly greater, so among equal depths the lowest ID is kept, and a NaN depth never
        // wins.
        if (z > bestZ)
        {
            bestZ = z;
            best = element;
        }
    }
    return best;
}

void RenderGUILayer(RenderLayer& layer)
{
    static_cast<GUILayer&>(layer).Render();
}

void InstallGUILayers()
{
    SetGUILayerRenderFunction(&RenderGUILayer);
}

IMPLEMENT_CLASS(GUILayer)
