/*
 * Runs the shader files through the parser and then through the full build. The parse test
 * compares each tree's dump with a stored golden file; the build tests check what remains of each
 * shader on the test device. Both loops are driven by kShaders, so a new row there needs a shader
 * file and a golden dump of the same name.
 */
#include "ShaderTestSupport.h"

#include "External/kesrel/Library/ShaderParser.h"
#include "ParseDump.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <fstream>
#include <sstream>

// The engine's own shaders in Content/Shaders: each parses to its golden dump and builds
// into a runtime shader this device can draw with.
namespace
{
// A file that cannot be opened gives an empty string, not an error, so the parse test checks for
// empty text first. Binary mode keeps line endings as they are in the file, which matters for the
// exact comparison with the golden dump.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct BuiltinShader
{
    const char* file;
    int subShaders;   // left after building on a two-unit device
    int passes;       // of the first
    int queue;
};

const BuiltinShader kShaders[] = {
    {"Normal-Diffuse", 1, 2, 2000},
    {"Flare", 1, 1, 2000},
    {"Internal-Halo", 1, 1, 3000},
    {"Internal-Flare", 1, 1, 2000},
    {"Internal-BlitCopy", 1, 1, 2000},
    {"Particle Add", 2, 1, 3000},
    {"Particle Alpha Blend", 2, 1, 3000},
    {"skybox", 1, 6, 1000},
    {"Font", 1, 1, 3000},
    {"Internal-GUITexture", 1, 1, 2000},
    {"Internal-GUITextureClip", 1, 1, 2000},
    {"Internal-GUITextureClipText", 1, 1, 2000},
    {"Internal-GUITextureBlit", 1, 1, 2000},
};

TEST(BuiltinShaders, ParseToTheirGoldenDumps)
{
    for (const BuiltinShader& shader : kShaders)
    {
        const std::string text = ReadFile(std::string(TOLVU_BUILTIN_SHADERS_DIR) + "/" + shader.file + ".shader");
        ASSERT_FALSE(text.empty()) << shader.file;
        const std::string golden = ReadFile(std::string(TOLVU_SHADER_GOLDEN_DIR) + "/" + shader.file + ".dump");
        TestShaderNames names;
        ShaderErrors errors;
        std::unique_ptr<Kesrel::ParserShader> tree = Kesrel::ParseShaderText(text.c_str(), text.size(), 7, errors);
        ASSERT_TRUE(tree) << shader.file;
        EXPECT_TRUE(errors.IsEmpty()) << shader.file;
        EXPECT_EQ(DumpShader(*tree), golden) << shader.file;
    }
}

TEST_F(ShaderBuildTest, BuiltinShadersBuildForThisDevice)
{
    for (const BuiltinShader& expected : kShaders)
    {
        const std::string text = ReadFile(std::string(TOLVU_BUILTIN_SHADERS_DIR) + "/" + expected.file + ".shader");
        IntShader* shader = Build(text);
        ASSERT_NE(shader, nullptr) << expected.file << "\n" << Messages();
        // Has to run before the checks below, whose sub-shader numbers are those left after
        // selection.
        shader->UpdateSubShaderSelection();
        EXPECT_EQ(shader->GetSubShaderCount(), expected.subShaders) << expected.file;
        EXPECT_EQ(shader->GetSubShader(0).GetValidPassCount(), expected.passes) << expected.file;
        EXPECT_EQ(shader->GetRenderQueue(), expected.queue) << expected.file;
        // The shader belongs to the test. A failed EXPECT does not leave the loop, so this line is
        // still reached.
        delete shader;
    }
}

TEST_F(ShaderBuildTest, TheDiffuseShaderServesLitAndLightmappedPaths)
{
    IntShader* shader = Build(ReadFile(std::string(TOLVU_BUILTIN_SHADERS_DIR) + "/Normal-Diffuse.shader"));
    ASSERT_NE(shader, nullptr) << Messages();
    shader->UpdateSubShaderSelection();
    EXPECT_EQ(shader->GetSubShader(0).GetRenderPathMask(), 3);  // vertex-lit and lightmapped
    // One sub-shader answers for both paths, so both look-ups give index 0; the paths differ in
    // the pass they use.
    EXPECT_EQ(shader->GetActiveSubShaderIndex(kRenderPathVertexLit), 0);
    EXPECT_EQ(shader->GetActiveSubShaderIndex(kRenderPathVertexLitLightmapped), 0);
    // The lit pass feeds normals; the lightmapped one the second UV set to unit 0.
    const VertexChannelBindings& lit = shader->GetSubShader(0).GetPass(0)->GetChannelBindings();
    EXPECT_EQ(lit.GetSource(kTargetNormal), kSourceNormal);
    EXPECT_EQ(lit.GetSource(kTargetTexCoord0), kSourceUV);
    const VertexChannelBindings& mapped = shader->GetSubShader(0).GetPass(1)->GetChannelBindings();
    EXPECT_EQ(mapped.GetSource(kTargetTexCoord0), kSourceUV1);
    // The first UV set, on unit 0 in the lit pass, moves to unit 1 here because the second set
    // takes unit 0.
    EXPECT_EQ(mapped.GetSource(kTargetTexCoord0 + 1), kSourceUV);
    // lit and mapped may refer into the shader's passes, so the shader is deleted only after their
    // last use.
    delete shader;
}
}
