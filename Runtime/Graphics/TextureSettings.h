#pragma once
#include "Runtime/Serialize/SerializeMacros.h"

// The sampling settings every texture stores and applies to its GL texture.
struct GLTextureSettings
{
    DECLARE_SERIALIZE_NO_PPTR(GLTextureSettings)

    enum
    {
        kFilterNearest = 0,
        kFilterBilinear = 1,
        kFilterTrilinear = 2
    };
    enum
    {
        kWrapRepeat = 0,
        kWrapClamp = 1
    };

    GLTextureSettings() { Reset(); }
    void Reset();
    // Filter mode held to 0 .. 2, wrap mode to 0 .. 1; anisotropy and bias as read.
    void CheckConsistency();

    // The anisotropy level the device is given: 1 without anisotropy or filtering,
    // otherwise the level held to the process-wide limits.
    int GetAppliedAnisoLevel() const;
    // Sets the sampling state of the device's texture of that name; nothing when the
    // device has no such texture (it keeps the settings for its upload).
    void Apply(int textureName, int dimension, bool hasMipMap) const;

    int m_FilterMode;
    int m_Aniso;
    float m_MipBias;
    int m_WrapMode;
};

template<class TransferFunction>
void GLTextureSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_FilterMode, "m_FilterMode");
    transfer.Transfer(m_Aniso, "m_Aniso");
    transfer.Transfer(m_MipBias, "m_MipBias");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
}

namespace TextureSettings
{
// A minimum below 1 or a maximum above 16 is logged and the limits stay as they were.
void SetAnisoLimits(int minimum, int maximum);
int GetUserMinAniso();
int GetUserMaxAniso();
}
