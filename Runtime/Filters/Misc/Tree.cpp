/*
 * Hands the wind at a tree to its shader. InitializeClass must run first: it interns the property
 * name and ties the will-render message to ApplyWind, which then sums the zones for each such
 * message.
 */
#include "Runtime/Filters/Misc/Tree.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Misc/WindZone.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"

namespace
{
// The supported-message bit that asks for "OnWillRenderObject".
const int kSupportsWillRenderObject = 16;

FastPropertyName gWindProperty;
} // namespace

Tree::Tree(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

Tree::~Tree() {}

void Tree::InitializeClass()
{
    gWindProperty.Init("_Wind");
    REGISTER_MESSAGE_VOID(Tree, kWillRenderObject, ApplyWind);
}

int Tree::GetWindPropertyID()
{
    return gWindProperty.index;
}

// Without this bit the object does not ask for the message that drives ApplyWind.
int Tree::GetSupportedMessages()
{
    return kSupportsWillRenderObject;
}

void Tree::ApplyWind()
{
    MeshRenderer* renderer = QueryComponent<MeshRenderer>();
    if (renderer == nullptr)
        return;
    AABB box;
    renderer->GetWorldAABB(box);
    float wind[4];
    ComputeTotalWind(GetWindZoneList(), box, wind);
    MaterialPropertyBlock& block = renderer->GetOrCreatePropertyBlock();
    // Clearing first leaves the wind as the block's sole content; properties set on it elsewhere
    // are lost at each call.
    block.Clear();
    block.AddVector(gWindProperty.index, wind);
}

IMPLEMENT_CLASS_HAS_INIT(Tree)
IMPLEMENT_OBJECT_SERIALIZE(Tree)
