#include "Runtime/Graphics/TextureSettings.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
int gUserMinAniso = 1;
int gUserMaxAniso = 16;
}

void GLTextureSettings::Reset()
{
    m_FilterMode = kFilterBilinear;
    m_Aniso = 1;
    m_MipBias = 0.0f;
    m_WrapMode = kWrapRepeat;
}

void GLTextureSettings::CheckConsistency()
{
    m_FilterMode = std::clamp(m_FilterMode, 0, 2);
    m_WrapMode = std::clamp(m_WrapMode, 0, 1);
}

int GLTextureSettings::GetAppliedAnisoLevel() const
{
    if (m_Aniso == 0 || m_FilterMode == kFilterNearest)
        return 1;
    if (m_Aniso < gUserMinAniso)
        return gUserMinAniso;
    if (m_Aniso > gUserMaxAniso)
        return gUserMaxAniso;
    return m_Aniso;
}

void GLTextureSettings::Apply(int textureName, int dimension, bool hasMipMap) const
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr || !device->IsTexture(unsigned(textureName)))
        return;
    device->SetTextureParams(unsigned(textureName), dimension, m_FilterMode, m_WrapMode, GetAppliedAnisoLevel(),
                             hasMipMap);
}

namespace TextureSettings
{
void SetAnisoLimits(int minimum, int maximum)
{
    // Limits outside 1 .. 16 would hand the device levels it cannot take: they are
    // logged and the previous limits kept.
    bool valid = true;
    if (minimum < 1)
    {
        ErrorString("gUserMinAniso < 1");
        valid = false;
    }
    if (maximum > 16)
    {
        ErrorString("gUserMaxAniso > 16");
        valid = false;
    }
    if (!valid)
        return;
    gUserMinAniso = minimum;
    gUserMaxAniso = maximum;
}

int GetUserMinAniso()
{
    return gUserMinAniso;
}

int GetUserMaxAniso()
{
    return gUserMaxAniso;
}
}
