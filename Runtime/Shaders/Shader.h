#pragma once
#include "Runtime/BaseClasses/TextAsset.h"

#include <string>
#include <vector>

class IntShader;
namespace Tolvu
{
class Material;
}
using Tolvu::Material;
class PropertySheet;
class ShaderPass;
class VertexChannelBindings;

// A shader's source text and the runtime shader parsed from it. Text that cannot be used
// leaves the shader drawing with the shared magenta error shader.
class Shader : public TextAsset
{
    REGISTER_DERIVED_CLASS(Shader, TextAsset)
    DECLARE_OBJECT_SERIALIZE(Shader)
public:
    Shader(BaseAllocator* allocator, ObjectCreationMode mode);

    void Awake(int awakeMode) override;
    const char* GetName() const override { return m_ParsedName.c_str(); }
    // Sets the text and parses it; false when the shader ended up with the error shader.
    bool SetScript(const std::string& text, bool keepAllBytes) override;

    // What the lookup by name needs: a shader loaded but not yet awakened parses on use.
    bool IsParsePending() const { return m_ParsePending; }
    void ParsePendingSource();
    IntShader* GetParsedShader() const { return m_ParsedShader; }

    bool IsSupported() const;
    const std::string& GetParsedName() const { return m_ParsedName; }
    const VertexChannelBindings* SetPass(int subShader, int pass, const PropertySheet* properties);
    // A copy of the default properties; the caller owns it.
    PropertySheet* MakeProperties() const;
    ShaderPass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    ShaderPass* GetShadowCollectorPass() const { return m_ShadowCollectorPass; }
    ShaderPass* FindPassWithLightMode(const char* lightMode) const;
    int GetSubShaderWithTagValue(int tagNameID, int tagValueID) const;

    int GetMaximumLOD() const;
    void SetMaximumLOD(int lod);
    static int GetGlobalMaximumLOD();
    static void SetGlobalMaximumLOD(int lod);

    // Materials that built their properties from this shader.
    void AddUser(Material* material);
    void RemoveUser(Material* material);
    const std::vector<Material*>& GetUsers() const { return m_Users; }

    static Shader* GetDefault();
    static IntShader* GetErrorShader();
    // The text of the error shader.
    static const char* const kErrorShaderText;
    // Deletes the error shader and frees the shader system's globals.
    static void CleanupClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    ~Shader() override;

private:
    void Parse(const std::string& text);
    void PostParse();
    void RefreshUsersQueues();

    bool m_ParsePending = false;
    IntShader* m_ParsedShader = nullptr;
    ShaderPass* m_ShadowCasterPass = nullptr;
    ShaderPass* m_ShadowCollectorPass = nullptr;
    std::vector<Material*> m_Users;
    std::string m_ParsedName;
};

// The used shaders and the fallback are walked for reference remapping only (from a
// copy), so that dependency walks keep them.
std::vector<PPtr<Shader>> GetShaderDependenciesForRemap(const Shader& shader, PPtr<Shader>& outFallback);

template<class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        PPtr<Shader> fallback;
        std::vector<PPtr<Shader>> used = GetShaderDependenciesForRemap(*this, fallback);
        transfer.Transfer(used, "usedScriptsPPtrHack", kHideInEditorMask);
        if (!fallback.IsNull())
            transfer.Transfer(fallback, "m_Fallback", kHideInEditorMask);
    }
}
