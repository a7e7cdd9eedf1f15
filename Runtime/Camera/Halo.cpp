/*
 * Keeps one HaloManager entry in step with a game object. AddToManager obtains a handle, and the
 * setters, Awake and the transform message then push the current values through UpdateHalo.
 * RemoveFromManager gives the entry back, as does the destructor if the halo is still registered.
 */
#include "Runtime/Camera/Halo.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Serialize/TransferFunctions.h"

Halo::Halo(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_Color(128, 128, 128, 255), m_Size(5), m_Handle(0)
{
}

Halo::~Halo()
{
    // Destroyed while registered: its entry goes with it.
    if (m_Handle != 0)
        if (HaloManager* manager = GetHaloManagerPtr())
            manager->RemoveHalo(m_Handle);
}

void Halo::InitializeClass()
{
    REGISTER_MESSAGE_VOID(Halo, kTransformChanged, TransformChanged);
}

void Halo::Reset()
{
    Super::Reset();
    m_Color = ColorRGBA32(128, 128, 128, 255);
    m_Size = 5;
}

void Halo::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    if ((awakeMode & kDidLoadFromDisk) == 0 && m_Handle != 0)
        UpdateHalo();
}

void Halo::AddToManager()
{
    HaloManager* manager = GetHaloManagerPtr();
    if (manager == nullptr)
        return;
    m_Handle = manager->AddHalo();
    UpdateHalo();
}

void Halo::RemoveFromManager()
{
    if (m_Handle != 0)
        if (HaloManager* manager = GetHaloManagerPtr())
            manager->RemoveHalo(m_Handle);
    // Cleared even when no manager exists, since 0 means unregistered and stops later updates and
    // a second removal.
    m_Handle = 0;
}

void Halo::TransformChanged()
{
    if (m_Handle != 0)
        UpdateHalo();
}

void Halo::UpdateHalo()
{
    if (m_Handle == 0)
        return;
    HaloManager* manager = GetHaloManagerPtr();
    Transform* transform = QueryComponent<Transform>();
    if (manager == nullptr || transform == nullptr)
        return;
    const UInt32 layer = GetGameObject().GetLayer();
    // Shifting a 32-bit value by 32 or more is undefined, so such a layer gets an empty mask and
    // is not drawn. Layer 5 gives 32.
    manager->UpdateHalo(m_Handle, transform->GetPosition(), m_Color, m_Size, layer < 32 ? 1u << layer : 0u);
}

IMPLEMENT_CLASS_HAS_INIT(Halo)
IMPLEMENT_OBJECT_SERIALIZE(Halo)
