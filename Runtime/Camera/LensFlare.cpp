/*
 * Keeps one entry of the flare manager in step with a component's settings. AddToManager obtains
 * the handle, each setter stores its value and calls UpdateFlare to push the whole set, and
 * RemoveFromManager gives the entry back. A handle of -1 means no entry; UpdateFlare then does
 * nothing, so a value set meanwhile reaches the manager with the next AddToManager.
 */
#include "Runtime/Camera/LensFlare.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Serialize/TransferFunctions.h"

LensFlare::LensFlare(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode), m_Color(1, 1, 1, 0), m_Brightness(1), m_Handle(-1), m_Directional(false)
{
    m_IgnoreLayers.m_Bits = 6;
}

LensFlare::~LensFlare()
{
    if (m_Handle != -1)
        FlareManager::Get().DeleteFlare(m_Handle);
}

void LensFlare::InitializeClass()
{
    REGISTER_MESSAGE_VOID(LensFlare, kTransformChanged, TransformChanged);
}

void LensFlare::Reset()
{
    Super::Reset();
    m_Color = ColorRGBA(1, 1, 1, 0);
    m_Brightness = 1;
    m_Directional = false;
    m_IgnoreLayers.m_Bits = 6;
}

void LensFlare::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    // After a load from disk nothing is pushed here; AddToManager pushes the settings when it
    // makes the entry.
    if ((awakeMode & kDidLoadFromDisk) == 0 && m_Handle != -1)
        UpdateFlare();
}

void LensFlare::AddToManager()
{
    m_Handle = FlareManager::Get().AddFlare();
    UpdateFlare();
}

void LensFlare::RemoveFromManager()
{
    if (m_Handle != -1)
        FlareManager::Get().DeleteFlare(m_Handle);
    // Cleared so that the destructor does not delete the entry a second time and later setters do
    // not write to it.
    m_Handle = -1;
}

void LensFlare::TransformChanged()
{
    if (m_Handle != -1)
        UpdateFlare();
}

Flare* LensFlare::GetFlare() const
{
    return m_Flare;
}

void LensFlare::SetFlare(Flare* flare)
{
    m_Flare = flare;
    UpdateFlare();
}

void LensFlare::SetColor(const ColorRGBA& color)
{
    m_Color = color;
    UpdateFlare();
}

void LensFlare::SetBrightness(float brightness)
{
    m_Brightness = brightness;
    UpdateFlare();
}

void LensFlare::SetIgnoreLayers(UInt32 layers)
{
    m_IgnoreLayers.m_Bits = layers;
    UpdateFlare();
}

void LensFlare::SetDirectional(bool directional)
{
    m_Directional = directional;
    UpdateFlare();
}

void LensFlare::UpdateFlare()
{
    if (m_Handle == -1)
        return;
    Transform* transform = QueryComponent<Transform>();
    if (transform == nullptr)
        return;
    const Vector3f point = m_Directional ? transform->TransformDirection(Vector3f(0, 0, 1)) : transform->GetPosition();
    const UInt32 layer = GetGameObject().GetLayer();
    // Layer 5 gives the mask 1 << 5 = 32. A layer of 32 or more gives 0, since shifting a 32-bit
    // value that far is undefined.
    FlareManager::Get().UpdateFlare(m_Handle, m_Flare, point, m_Directional, m_Brightness, m_Color,
                                    layer < 32 ? 1u << layer : 0u, m_IgnoreLayers.m_Bits);
}

IMPLEMENT_CLASS_HAS_INIT(LensFlare)
IMPLEMENT_OBJECT_SERIALIZE(LensFlare)
