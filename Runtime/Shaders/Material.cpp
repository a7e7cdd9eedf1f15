/*
 * Keeps a material's values in two forms: the saved properties, and a PropertySheet built from the
 * shader's defaults with the saved values laid over them. The sheet is a cache:
 * InvalidateProperties drops it, and GetProperties rebuilds it on the next use, which also
 * refreshes the render queue and registers the material as a user of its shader. The value setters
 * for floats, colors and textures change the saved entry where one exists and then the sheet,
 * while passes are set up from the sheet. Without a shader of its own, a material works with
 * Shader::GetDefault() but does not register with it.
 */
#include "Runtime/Shaders/Material.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Stands in until a lookup is installed. It reports the problem on the first call only, so that
// repeated requests do not flood the log.
Material* NoBuiltinMaterials(const char*)
{
    static bool s_Told = false;
    if (!s_Told)
    {
        s_Told = true;
        ErrorString("The built-in materials are not available yet: renderers without a material use the default one");
    }
    return nullptr;
}
Material* (*g_BuiltinMaterialLookup)(const char*) = &NoBuiltinMaterials;
Material* g_DefaultMaterial = nullptr;

// Wraps a property ID as the key type by which the saved property maps are searched.
FastPropertyName Name(int id)
{
    FastPropertyName name;
    name.index = id;
    return name;
}
}

void SetBuiltinMaterialLookup(Material* (*lookup)(const char* fileName))
{
    g_BuiltinMaterialLookup = lookup ? lookup : &NoBuiltinMaterials;
}

Material* GetBuiltinMaterial(const char* fileName)
{
    return g_BuiltinMaterialLookup(fileName);
}

namespace Tolvu
{
Material::Material(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

// Leaves the shader's user list so that the shader keeps no pointer to a deleted material, and
// clears the cached default so that GetDefault creates a new one instead of returning this object.
Material::~Material()
{
    delete m_Properties;
    m_Properties = nullptr;
    LeaveShaderUsers();
    if (g_DefaultMaterial == this)
        g_DefaultMaterial = nullptr;
}

// Reset fills the saved properties from the shader in effect and builds a sheet, which Awake then
// drops. The caller gets a material without a sheet and may still assign a shader before the first
// build.
Material* Material::CreateNew(int awakeMode)
{
    Material* material = static_cast<Material*>(Object::CreateByClassID(ClassID(Material)));
    material->Reset();
    material->Awake(awakeMode);
    return material;
}

Material* Material::CreateMaterial(Shader& shader, int hideFlags)
{
    Material* material = CreateNew(kInstantiateOrCreateFromCodeAwakeFromLoad);
    material->SetHideFlags(hideFlags);
    material->SetName(shader.GetName());
    material->m_Shader = &shader;
    material->m_SavedProperties.AddNewShaderProperties(shader.GetParsedShader()->GetDefaultProperties());
    material->BuildProperties();
    return material;
}

// Takes over the shader and the saved properties only. Values that exist just in the source's
// sheet, and a custom render queue, are not carried over, unlike in GetInstantiatedMaterial.
Material* Material::CreateMaterialFromMaterial(Material& source, int hideFlags)
{
    Material* material = CreateNew(kInstantiateOrCreateFromCodeAwakeFromLoad);
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    material->m_SavedProperties.AddNewSavedProperties(source.m_SavedProperties);
    material->BuildProperties();
    return material;
}

Material* Material::CreateMaterialFromString(const std::string& shaderText, int hideFlags)
{
    Shader* shader = static_cast<Shader*>(Object::CreateByClassID(ClassID(Shader)));
    shader->Reset();
    shader->SetHideFlags(hideFlags);
    shader->SetScript(shaderText, false);
    shader->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return CreateMaterial(*shader, hideFlags);
}

Material* Material::GetDefault()
{
    if (!g_DefaultMaterial)
    {
        g_DefaultMaterial = CreateNew(kInstantiateOrCreateFromCodeAwakeFromLoad);
        g_DefaultMaterial->SetHideFlags(13);
    }
    return g_DefaultMaterial;
}

// Gives a renderer its own copy, marked with the renderer's instance ID. If renderer 42 passes in
// a copy whose m_Owner is already 42, that same copy comes back, so repeated calls do not pile up
// copies. A null material is replaced first by the built-in one, then by the default.
Material* Material::GetInstantiatedMaterial(Material* material, int rendererInstanceID)
{
    if (!material)
        material = GetBuiltinMaterial("Default-Diffuse.mat");
    if (!material)
        material = GetDefault();
    if (material->m_Owner == rendererInstanceID)
        return material;
    Material* copy = CreateNew(kInstantiateOrCreateFromCodeAwakeFromLoad);
    copy->SetName((std::string(material->GetName()) + " (Instance)").c_str());
    copy->m_Shader = material->m_Shader;
    copy->m_Owner = rendererInstanceID;
    // Copying the sheet keeps values that were never saved, such as matrices. If the source has no
    // sheet, the copy has none either and builds it on first use.
    if (material->m_Properties)
        copy->m_Properties = new PropertySheet(*material->m_Properties);
    copy->m_RenderQueue = material->m_RenderQueue;
    copy->m_SavedProperties = material->m_SavedProperties;
    // BuildProperties normally does this registration, but it is not run here, so the copy has to
    // join the shader's users itself.
    if (Shader* shader = copy->ResolveShader())
    {
        shader->AddUser(copy);
        copy->m_UserOf = shader;
    }
    return copy;
}

void Material::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    InvalidateProperties();
}

void Material::Reset()
{
    Super::Reset();
    InvalidateProperties();
    m_SavedProperties = TolvuPropertySheet();
    Shader* shader = GetShader();
    m_SavedProperties.AddNewShaderProperties(shader->GetParsedShader()->GetDefaultProperties());
    BuildProperties();
}

void Material::LeaveShaderUsers()
{
    if (m_UserOf)
        m_UserOf->RemoveUser(this);
    m_UserOf = nullptr;
}

// Forgets the shader without calling RemoveUser on it. A call for a shader other than the
// registered one changes nothing.
void Material::ShaderDestroyed(Shader* shader)
{
    if (m_UserOf == shader)
        m_UserOf = nullptr;
}

// Drops the sheet and the registration together; BuildProperties restores both. Values held only
// in the sheet are lost.
void Material::InvalidateProperties()
{
    delete m_Properties;
    m_Properties = nullptr;
    LeaveShaderUsers();
}

// Gathers the IDs first and looks up each object afterwards, skipping those that are no longer
// found. The sheets come back one by one as their materials are next used.
void Material::DestroyAllPropertySheets()
{
    std::vector<int> ids;
    Object::FindAllDerivedInstanceIDs(ClassID(Material), &ids);
    for (int instanceID : ids)
        if (Material* material = dynamic_pptr_cast<Material>(FindLoadedObjectByInstanceID(instanceID)))
            material->InvalidateProperties();
}

Shader* Material::ResolveShader() const
{
    return m_Shader;
}

// Falls back to the default shader, so callers that need some shader use this, while those that
// must tell whether one is assigned use ResolveShader.
Shader* Material::GetShader() const
{
    Shader* shader = ResolveShader();
    return shader ? shader : Shader::GetDefault();
}

void Material::BuildProperties()
{
    delete m_Properties;
    m_Properties = nullptr;
    Shader* resolved = ResolveShader();
    Shader* shader = resolved ? resolved : Shader::GetDefault();
    // A queue set by hand carries kCustomQueueBit and survives rebuilds and shader changes;
    // otherwise the shader decides.
    if (!(m_RenderQueue & kCustomQueueBit))
        m_RenderQueue = shader->GetParsedShader()->GetRenderQueue();
    m_Properties = shader->MakeProperties();
    // Has to follow MakeProperties, so that the saved values replace the shader's defaults and not
    // the reverse.
    m_SavedProperties.AssignToPropertySheet(*m_Properties);
    if (resolved)
    {
        // Leaving before joining keeps the material registered once, and with one shader at a
        // time, however often the sheet is rebuilt.
        LeaveShaderUsers();
        resolved->AddUser(this);
        m_UserOf = resolved;
    }
}

PropertySheet& Material::GetProperties()
{
    if (!m_Properties)
        BuildProperties();
    return *m_Properties;
}

void Material::SetShader(Shader* shader)
{
    LeaveShaderUsers();
    if (shader)
    {
        m_Shader = shader;
        m_SavedProperties.AddNewShaderProperties(shader->GetParsedShader()->GetDefaultProperties());
        BuildProperties();
    }
    else
    {
        m_Shader = PPtr<Shader>();
        if (!(m_RenderQueue & kCustomQueueBit))
            m_RenderQueue = Shader::GetDefault()->GetParsedShader()->GetRenderQueue();
    }
}

float Material::GetFloat(int id)
{
    return GetProperties().GetFloat(id);
}

ColorRGBA Material::GetColor(int id)
{
    const float* v = GetProperties().GetVector(id);
    return ColorRGBA(v[0], v[1], v[2], v[3]);
}

Matrix4x4f Material::GetMatrix(int id)
{
    const Matrix4x4f* m = GetProperties().FindMatrix(id);
    return m ? *m : Matrix4x4f::identity;
}

bool Material::HasProperty(int id)
{
    return GetProperties().HasProperty(id);
}

Vector2f Material::GetTextureScale(int id)
{
    const TexEnv* env = GetProperties().GetTexEnv(id);
    return env ? Vector2f(env->GetScaleX(), env->GetScaleY()) : Vector2f(1, 1);
}

Vector2f Material::GetTextureOffset(int id)
{
    const TexEnv* env = GetProperties().GetTexEnv(id);
    return env ? Vector2f(env->GetOffsetX(), env->GetOffsetY()) : Vector2f(0, 0);
}

Vector2f Material::GetTexturePivot(int id)
{
    const TexEnv* env = GetProperties().GetTexEnv(id);
    return env ? Vector2f(env->GetPivotX(), env->GetPivotY()) : Vector2f(0, 0);
}

// Reads the saved entry, not the sheet, so it works without building anything. A texture set under
// an ID that has no saved entry is not found here.
Texture* Material::GetTexture(int id) const
{
    auto found = m_SavedProperties.m_TexEnvs.find(Name(id));
    if (found == m_SavedProperties.m_TexEnvs.end())
        return nullptr;
    return found->second.m_Texture;
}

// Saved entries are updated but never created here: a value for an unsaved ID lives in the sheet
// alone and disappears when the sheet is rebuilt. The other setters below follow the same pattern.
void Material::SetFloat(int id, float value)
{
    auto found = m_SavedProperties.m_Floats.find(Name(id));
    if (found != m_SavedProperties.m_Floats.end())
        found->second = value;
    GetProperties().SetFloat(id, value);
}

void Material::SetColor(int id, const ColorRGBA& color)
{
    auto found = m_SavedProperties.m_Colors.find(Name(id));
    if (found != m_SavedProperties.m_Colors.end())
        found->second = color;
    GetProperties().SetVector(id, color.r, color.g, color.b, color.a);
}

void Material::SetColorComponent(int id, int channel, float value)
{
    if (channel < 0 || channel > 3)
        return;
    auto found = m_SavedProperties.m_Colors.find(Name(id));
    // Indexes the color as four consecutive floats starting at r, so channel 2 is b; the range
    // check above keeps the index inside the color.
    if (found != m_SavedProperties.m_Colors.end())
        (&found->second.r)[channel] = value;
    GetProperties().SetVectorComponent(id, channel, value);
}

void Material::SetTexture(int id, Texture* texture)
{
    auto found = m_SavedProperties.m_TexEnvs.find(Name(id));
    if (found != m_SavedProperties.m_TexEnvs.end())
        found->second.m_Texture = texture;
    GetProperties().SetTexture(id, texture);
}

void Material::SetTextureScale(int id, float x, float y)
{
    auto found = m_SavedProperties.m_TexEnvs.find(Name(id));
    if (found != m_SavedProperties.m_TexEnvs.end())
        found->second.m_Scale = Vector2f(x, y);
    GetProperties().SetTextureScale(id, x, y);
}

void Material::SetTextureOffset(int id, float x, float y)
{
    auto found = m_SavedProperties.m_TexEnvs.find(Name(id));
    if (found != m_SavedProperties.m_TexEnvs.end())
        found->second.m_Offset = Vector2f(x, y);
    GetProperties().SetTextureOffset(id, x, y);
}

void Material::SetTextureRotation(int id, float degrees)
{
    auto found = m_SavedProperties.m_TexEnvs.find(Name(id));
    if (found != m_SavedProperties.m_TexEnvs.end())
        found->second.rotation = degrees;
    GetProperties().SetTextureRotation(id, degrees);
}

// Indices 0 and 1 are the x and y scale, 2 and 3 the x and y offset. Any other index leaves the
// saved entry alone and goes only to the sheet.
void Material::SetTextureMatrixComponent(int id, int index, float value)
{
    auto found = m_SavedProperties.m_TexEnvs.find(Name(id));
    if (found != m_SavedProperties.m_TexEnvs.end())
    {
        TolvuTexEnv& saved = found->second;
        switch (index)
        {
        case 0: saved.m_Scale.x = value; break;
        case 1: saved.m_Scale.y = value; break;
        case 2: saved.m_Offset.x = value; break;
        case 3: saved.m_Offset.y = value; break;
        default: break;
        }
    }
    GetProperties().SetTextureMatrixComponent(id, index, value);
}

// Matrices go to the sheet only, so they must be set again after it has been invalidated.
void Material::SetMatrix(int id, const Matrix4x4f& matrix)
{
    GetProperties().SetMatrix(id, matrix);
}

void Material::ApplyMaterialPropertyBlock(const MaterialPropertyBlock& block)
{
    block.ApplyTo(GetProperties());
}

int Material::GetRenderQueue()
{
    // Called for its side effect: building a missing sheet brings m_RenderQueue up to date before
    // it is read.
    GetProperties();
    return m_RenderQueue & ~kCustomQueueBit;
}

// Counts the passes of sub-shader 0, the one SetPass draws with.
int Material::GetPassCount()
{
    IntShader* parsed = GetShader()->GetParsedShader();
    return parsed->GetSubShaderCount() ? parsed->GetSubShader(0).GetValidPassCount() : 0;
}

// Asks only an assigned shader; without one the caller's default is returned, not a tag of the
// default shader. A result of -1 means that the tag was not found.
std::string Material::GetTag(const std::string& tag, bool firstOnly, const std::string& defaultValue) const
{
    Shader* shader = ResolveShader();
    if (!shader)
        return defaultValue;
    const int value = shader->GetParsedShader()->GetTag(GetShaderTagID(tag), firstOnly);
    return value == -1 ? defaultValue : std::string(GetShaderTagName(value));
}

const VertexChannelBindings* Material::SetPass(int pass)
{
    PropertySheet& properties = GetProperties();
    return GetShader()->SetPass(0, pass, &properties);
}

// Draws with another shader but this material's own sheet, which is not rebuilt for that shader.
const VertexChannelBindings* Material::SetPassWithShader(int pass, Shader& shader, int subShader)
{
    PropertySheet& properties = GetProperties();
    return shader.SetPass(subShader, pass, &properties);
}

// Copies both forms, so that unsaved values come along too. The shader stays the same, and the
// queue is therefore taken from this material's own shader unless it is custom.
void Material::CopyPropertiesFromMaterial(Material& source)
{
    m_SavedProperties = source.m_SavedProperties;
    PropertySheet& sourceSheet = source.GetProperties();
    delete m_Properties;
    m_Properties = new PropertySheet(sourceSheet);
    if (!(m_RenderQueue & kCustomQueueBit))
        m_RenderQueue = GetShader()->GetParsedShader()->GetRenderQueue();
}

// Limits t to 0..1, so 1.5 gives the end values. The blend goes to the sheet only; the saved
// properties keep their values.
void Material::Lerp(Material& start, Material& end, float t)
{
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    GetProperties().LerpProperties(start.GetProperties(), end.GetProperties(), t);
}

// Stores the given queue as a custom one, so later builds leave it alone: 2450 is kept with the
// bit added, and GetRenderQueue returns 2450 again. A negative m_RenderQueue is left as it is.
void Material::FollowShaderQueueAsCustom(int shaderQueue)
{
    if (m_RenderQueue >= 0)
        m_RenderQueue = shaderQueue | kCustomQueueBit;
}
}

IMPLEMENT_CLASS(Material)
IMPLEMENT_OBJECT_SERIALIZE(Material)
