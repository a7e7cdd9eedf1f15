#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <map>

class PropertySheet;

template<>
struct SerializeTraits<ColorRGBA>
{
    static const char* GetTypeString(const ColorRGBA*) { return "ColorRGBA"; }
    static constexpr TransferMetaFlags TypeTreeNodeFlags() { return kTransferUsingFlowMappingStyle; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStoredSize() { return 16; }
    template<class TransferFunction>
    static void Transfer(ColorRGBA& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.r, "r", kHideInEditorMask);
        transfer.Transfer(data.g, "g", kHideInEditorMask);
        transfer.Transfer(data.b, "b", kHideInEditorMask);
        transfer.Transfer(data.a, "a", kHideInEditorMask);
    }
};

// A saved texture property: the texture with its scale and offset. Pivot and rotation are
// set at run time (animation) and never stored.
struct TolvuTexEnv
{
    Vector2f m_Scale{1.0f, 1.0f};
    Vector2f m_Offset{0.0f, 0.0f};
    Vector2f pivot{0.0f, 0.0f};
    float rotation = 0.0f;
    PPtr<Texture> m_Texture;

    static const char* GetTypeString() { return "TolvuTexEnv"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsRemapPPtrTransfer())
        {
            // The functor sees the reference; a rewrite does not reach the saved set.
            PPtr<Texture> copy = m_Texture;
            transfer.Transfer(copy, "m_Texture");
        }
        else
        {
            transfer.Transfer(m_Texture, "m_Texture");
        }
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Offset, "m_Offset");
    }
};

// The values chosen for a material, keyed by name in its stored form: textures with their
// placement, floats and colours.
class TolvuPropertySheet
{
public:
    typedef std::map<FastPropertyName, TolvuTexEnv> TexEnvMap;
    typedef std::map<FastPropertyName, float> FloatMap;
    typedef std::map<FastPropertyName, ColorRGBA> ColorMap;

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;

    static const char* GetTypeString() { return "TolvuPropertySheet"; }

    // Saved values replace the sheet's for the properties the sheet has, of the same kind.
    void AssignToPropertySheet(PropertySheet& sheet) const;
    // Adds the shader's defaults for the properties not saved yet.
    void AddNewShaderProperties(const PropertySheet& shaderDefaults);
    void AddNewSavedProperties(const TolvuPropertySheet& other);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_TexEnvs, "m_TexEnvs");
        transfer.Transfer(m_Floats, "m_Floats");
        transfer.Transfer(m_Colors, "m_Colors");
    }
};
