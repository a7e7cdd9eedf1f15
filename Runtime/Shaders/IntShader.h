#pragma once
#include "External/kesrel/Library/ParserTree.h"
#include "Runtime/Camera/VertexChannelBindings.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ShaderState.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class PropertySheet;
class ShaderErrors;
class SubShader;
class TexEnv;

// The runtime form of one texture stage.
struct TextureStage
{
    int texturePropertyID = -1;
    int matrixPropertyID = -1;
    uint32_t colorCombiner = 0x01010000;
    uint32_t alphaCombiner = 0x01050004;
    Kesrel::ParserVector constantColor;
    uint8_t hasConstantColor = 0;
};

// One pass, shared (by reference count) between the sub-shaders that use it.
class ShaderPass
{
public:
    enum Kind
    {
        kNormalPass = 0,
        kUsePass = 1,
        kGrabPass = 2
    };

    explicit ShaderPass(Kind kind);
    ShaderPass(const ShaderPass&) = delete;
    ShaderPass& operator=(const ShaderPass&) = delete;

    void Retain() { ++m_RefCount; }
    void Release();
    int GetRefCount() const { return m_RefCount; }

    bool IsSupported(const PropertySheet* properties);
    // Sets the pass up on the device; the pass's channel bindings, or null for a grab pass.
    const VertexChannelBindings* ApplyPass(const PropertySheet* properties);
    int ParseLightMode();
    int GetLightMode() const { return m_Flags >> 16; }
    bool RequiresSoftVegetation() const { return m_Flags & 1; }

    void ComputeDefaultChannelBindings(const PropertySheet* properties);
    void ResolveChannelBindings(VertexChannelBindings& subShaderBindings, const PropertySheet* properties);

    // The texture-stage queries of the device's combiner code.
    void GetStageTexture(int stage, const PropertySheet* properties, int& outDimension, int& outTexGen) const;
    TexEnv& GetStageTexEnv(int stage, const PropertySheet* properties) const;
    void GetStageConstantColor(int stage, const PropertySheet* properties, float out[4]) const;

    Kind GetKind() const { return m_Kind; }
    const std::string& GetName() const { return m_Name; }
    ShaderState& GetState() { return m_State; }
    const ShaderState& GetState() const { return m_State; }
    const VertexChannelBindings& GetChannelBindings() const { return m_ChannelBindings; }
    VertexChannelBindings& GetChannelBindings() { return m_ChannelBindings; }
    const Kesrel::ParserTagMap& GetTags() const { return m_Tags; }
    // -1 when the pass has no tag of that name.
    int GetTag(int tagID) const;
    int GetStageCount() const { return int(m_Stages.size()); }
    const TextureStage& GetStage(int i) const { return m_Stages[i]; }
    const TextureCombinersGLES* GetCombiners() const { return m_Combiners; }

    static ShaderPass* Build(const Kesrel::ParserPass& parsed, ShaderErrors& errors);
    static ShaderPass* BuildGrab(const Kesrel::ParserGrabPass& parsed);

private:
    ~ShaderPass();

    int m_RefCount = 1;
    Kind m_Kind;
    ShaderState m_State;
    VertexChannelBindings m_ChannelBindings;
    std::string m_Name;
    std::vector<TextureStage> m_Stages;
    // What the device's combiner object points at, parallel to m_Stages.
    std::vector<ShaderTextureStage> m_DeviceStages;
    TextureCombinersGLES* m_Combiners = nullptr;
    uint32_t m_Flags = 0;
    Kesrel::ParserTagMap m_Tags;
};

class SubShader
{
public:
    SubShader() = default;
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;
    ~SubShader();

    static SubShader* Build(const Kesrel::ParserSubShader& parsed, std::vector<int>& usedShaders, ShaderErrors& errors);
    bool IsSupported(const PropertySheet* properties);
    // Shares the source's passes.
    static SubShader* CopyFrom(const SubShader& source);
    void CopyPassesNamed(const std::string& name, SubShader& to) const;
    void InsertPassFront(ShaderPass* pass);
    void AddPass(ShaderPass* pass);  // takes over one reference
    void ComputeRenderPaths();
    void ResolveChannelBindings(VertexChannelBindings& shaderBindings, const PropertySheet* properties);

    int GetTotalPassCount() const { return int(m_Passes.size()); }
    int GetValidPassCount() const { return m_PassCount; }
    ShaderPass* GetPass(int i) const { return m_Passes[i]; }
    const Kesrel::ParserTagMap& GetTags() const { return m_Tags; }
    int GetTag(int tagID) const;
    int GetLOD() const { return m_LOD; }
    int GetRenderPathMask() const { return m_RenderPathMask; }
    bool HasForwardAddPass() const { return m_HasForwardAdd; }
    bool ForwardAddUsesShadowKeywords() const { return m_ForwardAddShadowKeywords; }
    bool IsShadowOnly() const { return m_ShadowOnly; }
    const VertexChannelBindings& GetChannelBindings() const { return m_ChannelBindings; }

private:
    std::vector<ShaderPass*> m_Passes;
    int m_PassCount = 0;
    Kesrel::ParserTagMap m_Tags;
    VertexChannelBindings m_ChannelBindings;
    int m_LOD = 0;
    int m_RenderPathMask = 0;
    bool m_HasForwardAdd = false;
    bool m_ForwardAddShadowKeywords = false;
    bool m_ShadowOnly = false;
};

// A parsed shader ready to draw with: its sub-shaders in order of preference (those the
// device cannot run removed), the fallback's after its own.
class IntShader
{
public:
    IntShader();
    IntShader(const IntShader&) = delete;
    IntShader& operator=(const IntShader&) = delete;
    ~IntShader();

    static IntShader* Build(const Kesrel::ParserShader& tree, ShaderErrors& errors);
    void ResolveFallback();
    void ResolveDependencies();
    void UpdateSubShaderSelection();
    void SetMaximumLOD(int lod);
    int GetMaximumLOD() const { return m_MaximumLOD; }
    // The value of the tag: of the first sub-shader, or of the first that has it; -1.
    int GetTag(int tagID, bool firstOnly) const;

    int GetSubShaderCount() const { return int(m_SubShaders.size()); }
    SubShader& GetSubShader(int i) const { return *m_SubShaders[i]; }
    std::vector<SubShader*>& GetSubShaders() { return m_SubShaders; }
    int GetActiveSubShaderIndex(int renderPath) const { return m_ActiveSubShader[renderPath]; }
    int GetRenderQueue() const { return m_RenderQueue; }
    bool GetIgnoreProjector() const { return m_IgnoreProjector; }
    PropertySheet& GetDefaultProperties() const { return *m_DefaultProperties; }
    const std::string& GetFallbackName() const { return m_FallbackName; }
    const std::vector<std::pair<std::string, std::string>>& GetDependencies() const { return m_Dependencies; }
    // Instance IDs of the shaders found for the fallback, the dependencies and UsePass.
    const std::vector<int>& GetUsedShaders() const { return m_UsedShaders; }
    const VertexChannelBindings& GetChannelBindings() const { return m_ChannelBindings; }

private:
    std::string m_Name;  // for the messages of the building
    std::vector<SubShader*> m_SubShaders;
    int m_ActiveSubShader[4] = {-1, -1, -1, -1};
    int m_RenderQueue = 2000;
    int m_MaximumLOD = -1;
    bool m_IgnoreProjector = false;
    PropertySheet* m_DefaultProperties = nullptr;
    std::string m_FallbackName;
    std::vector<std::pair<std::string, std::string>> m_Dependencies;
    std::vector<int> m_UsedShaders;
    VertexChannelBindings m_ChannelBindings;
};

// How the building finds other shaders by name (UsePass, Fallback, Dependency): the
// shader name table by default; tests put their own table in its place (null restores).
typedef IntShader* (*ShaderLookupFunction)(const std::string& name, int* outShaderID);
void SetShaderLookupFunction(ShaderLookupFunction function);

// Parses and builds; null on a failed parse, on errors, or when no sub-shader can run. The
// parse tree comes back whenever the parse succeeded; the caller deletes it.
IntShader* ParseShader(const char* text, size_t length, std::unique_ptr<Kesrel::ParserShader>& outTree,
                       ShaderErrors& errors);
