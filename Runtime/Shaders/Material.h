#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Shaders/SavedMaterialProperties.h"

#include <string>

class MaterialPropertyBlock;
class PropertySheet;
class Shader;
class Texture;
class VertexChannelBindings;

namespace Tolvu
{
// A shader with the values chosen for its properties. The runtime sheet is built on first
// use from the shader's defaults with the saved values laid over them.
class Material : public NamedObject
{
    REGISTER_DERIVED_CLASS(Material, NamedObject)
    DECLARE_OBJECT_SERIALIZE(Material)
public:
    enum
    {
        kCustomQueueBit = int(0x80000000u)
    };

    Material(BaseAllocator* allocator, ObjectCreationMode mode);

    static Material* CreateNew(int awakeMode);
    static Material* CreateMaterial(Shader& shader, int hideFlags);
    static Material* CreateMaterialFromMaterial(Material& source, int hideFlags);
    static Material* CreateMaterialFromString(const std::string& shaderText, int hideFlags);
    static Material* GetDefault();
    // The renderer's own copy of the material (null: the built-in diffuse material).
    static Material* GetInstantiatedMaterial(Material* material, int rendererInstanceID);

    void Awake(int awakeMode) override;
    void Reset() override;

    void BuildProperties();
    void InvalidateProperties();
    // Frees the runtime sheet of every material still alive (the last step of destroying all
    // objects: what outlives it must not keep sheets of shaders that are gone).
    static void DestroyAllPropertySheets();
    // The runtime sheet, built when needed.
    PropertySheet& GetProperties();
    bool HasBuiltProperties() const { return m_Properties != nullptr; }

    void SetShader(Shader* shader);
    // The resolved shader, or the default shader.
    Shader* GetShader() const;
    PPtr<Shader> GetShaderPPtr() const { return m_Shader; }

    float GetFloat(int id);
    ColorRGBA GetColor(int id);
    Matrix4x4f GetMatrix(int id);
    bool HasProperty(int id);
    Vector2f GetTextureScale(int id);
    Vector2f GetTextureOffset(int id);
    Vector2f GetTexturePivot(int id);
    Texture* GetTexture(int id) const;

    void SetFloat(int id, float value);
    void SetColor(int id, const ColorRGBA& color);
    void SetColorComponent(int id, int channel, float value);
    void SetTexture(int id, Texture* texture);
    void SetTextureScale(int id, float x, float y);
    void SetTextureOffset(int id, float x, float y);
    void SetTextureRotation(int id, float degrees);
    void SetTextureMatrixComponent(int id, int index, float value);
    void SetMatrix(int id, const Matrix4x4f& matrix);
    void ApplyMaterialPropertyBlock(const MaterialPropertyBlock& block);

    int GetRenderQueue();
    // A custom queue: kept whatever the shader says.
    void SetCustomRenderQueue(int queue) { m_RenderQueue = queue | kCustomQueueBit; }
    int GetStoredRenderQueue() const { return m_RenderQueue; }
    int GetPassCount();
    std::string GetTag(const std::string& tag, bool firstOnly, const std::string& defaultValue) const;

    const VertexChannelBindings* SetPass(int pass);
    const VertexChannelBindings* SetPassWithShader(int pass, Shader& shader, int subShader);

    void CopyPropertiesFromMaterial(Material& source);
    void Lerp(Material& start, Material& end, float t);

    int GetOwner() const { return m_Owner; }
    TolvuPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    const TolvuPropertySheet& GetSavedProperties() const { return m_SavedProperties; }

    // The shader side: its LOD changed (a following queue becomes custom), or it is gone.
    void FollowShaderQueueAsCustom(int shaderQueue);
    void ShaderDestroyed(Shader* shader);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    ~Material() override;

private:
    void LeaveShaderUsers();
    Shader* ResolveShader() const;

    PPtr<Shader> m_Shader;
    PropertySheet* m_Properties = nullptr;
    int m_RenderQueue = 2000;
    int m_Owner = 0;
    TolvuPropertySheet m_SavedProperties;
    Shader* m_UserOf = nullptr;
};

template<class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Shader, "m_Shader", kDontRemapPPtrMask);
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
}
}

using Tolvu::Material;

// The built-in resources' material of that file name; installed by the loading code, which
// sits above the shaders. Until it is, null (logged once).
void SetBuiltinMaterialLookup(Material* (*lookup)(const char* fileName));
Material* GetBuiltinMaterial(const char* fileName);
