/*
 * Checks Shader and Material as objects: what a shader becomes when its text parses or fails, how
 * a material combines saved values with the shader's declarations, and how both are stored as
 * bytes. A material keeps two sets of values, the saved ones that are written out and a runtime
 * sheet built from the shader's defaults with the saved values on top. Changing the shader,
 * resetting or reading after the sheets were destroyed builds that sheet anew. A material with a
 * built sheet is listed as a user of its shader, which is how the two find each other on LOD
 * changes and destruction.
 */
#include "ShaderTestSupport.h"

#include "Common/LogCapture.h"
#include "Common/StoredFormTestSupport.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Common/LinkedClasses.h"
#include "Runtime/Shaders/CGProgram.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <GLES/gl.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace
{
// Gives the int index that the material's getters and setters take. The saved maps are keyed by
// FastPropertyName instead, so the tests use both forms.
int PropertyID(const char* name)
{
    return FastPropertyName::Intern(name);
}

// Adds registered classes and a list of the objects a test makes. Their order in `made` decides
// the order in which they are destroyed.
class ShaderAsset : public ShaderBuildTest
{
protected:
    void SetUp() override
    {
        ShaderBuildTest::SetUp();
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
    }
    void TearDown() override
    {
        // Backwards, so that materials go before the shader they were made with, and all of them
        // before the base fixture is torn down.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            DestroySingleObject(*it);
        ShaderBuildTest::TearDown();
    }
    // The result of SetScript is dropped here, so the shader comes back even when its text failed;
    // a test that cares asks IsSupported().
    Shader* MakeShader(const std::string& text)
    {
        Shader* shader = static_cast<Shader*>(Object::CreateByClassID(ClassID(Shader)));
        made.push_back(shader);
        shader->SetScript(text, false);
        return shader;
    }
    // With a null shader SetShader is not called at all, which leaves the material in the state of
    // one that never had a shader.
    Material* MakeMaterial(Shader* shader)
    {
        Material* material = Material::CreateNew(kInstantiateOrCreateFromCodeAwakeFromLoad);
        made.push_back(material);
        if (shader)
            material->SetShader(shader);
        return material;
    }
    std::vector<Object*> made;
};

TEST_F(ShaderAsset, TheErrorShaderParsesCleanlyAndDrawsMagenta)
{
    std::unique_ptr<Kesrel::ParserShader> tree;
    const std::string text = Shader::kErrorShaderText;
    // The parser fills `tree` and the fixture's `errors` besides returning the shader. A non-null
    // result alone does not mean the text was clean, hence the check of `errors`.
    IntShader* shader = ParseShader(text.c_str(), text.size(), tree, errors);
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(errors.IsEmpty()) << Messages();
    EXPECT_EQ(tree->name, "Default");
    ASSERT_EQ(shader->GetSubShaderCount(), 1);
    ASSERT_EQ(shader->GetSubShader(0).GetTotalPassCount(), 1);
    gl.Clear();
    shader->GetSubShader(0).GetPass(0)->ApplyPass(nullptr);
    // The magenta reaches the GL as the constant colour of the combiner, (1, 0, 1, 1), and not
    // through color4f.
    EXPECT_EQ(gl.Named("texEnvfv"),
              (std::vector<RecordingGLES::Call>{GLCall("texEnvfv", {GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, 1, 0, 1, 1})}))
        << gl.Dump();
    // "Cull Off": the pass's raster state culls nothing, and the GL's face culling is off.
    const DeviceStateGLES& state = device->GetState();
    ASSERT_NE(state.rasterState, nullptr);
    EXPECT_EQ(state.rasterState->sourceState.cullMode, int(kCullOff));
    EXPECT_EQ(state.culling, int(kCullOff));
    const std::vector<RecordingGLES::Call> disables = gl.Named("disable");
    // Searched for instead of compared as a list, because the pass may switch off other things as
    // well.
    EXPECT_NE(std::find(disables.begin(), disables.end(), GLCall("disable", {GL_CULL_FACE})), disables.end())
        << gl.Dump();
    const std::vector<RecordingGLES::Call> enables = gl.Named("enable");
    // No enable at all during the apply, so nothing turned culling back on after it was disabled.
    EXPECT_EQ(std::find(enables.begin(), enables.end(), GLCall("enable", {GL_CULL_FACE})), enables.end());
    delete shader;
}

TEST_F(ShaderAsset, TextThatFailsBecomesTheErrorShader)
{
    LogCapture log(true);
    // Sideways is no blend factor, so the text fails to parse. The name is still taken from it,
    // for GetName and for the console message.
    Shader* shader = MakeShader("Shader \"Broken\" { SubShader { Pass { Blend Sideways } } }");
    EXPECT_FALSE(shader->IsSupported());
    // The same shared object for all failed shaders, not a copy, so the pointers can be compared.
    EXPECT_EQ(shader->GetParsedShader(), Shader::GetErrorShader());
    EXPECT_NE(log.Console().find("Unsupported: Broken\n"), std::string::npos) << log.Console();
    EXPECT_STREQ(shader->GetName(), "Broken");
    // A failed shader can be given new text. This one fails too, with SrcColor as the source
    // factor, and must fall back to the error shader again.
    EXPECT_FALSE(shader->SetScript("Shader \"Still\" { SubShader { Pass { Blend SrcColor Zero } } }", false));
    EXPECT_NE(log.Console().find("Unsupported: Still\n"), std::string::npos) << log.Console();
    EXPECT_EQ(shader->GetParsedShader()->GetSubShader(0).GetTotalPassCount(), 1);

    // Good text after two failures makes the same Shader object supported again, under its new
    // name.
    EXPECT_TRUE(shader->SetScript("Shader \"Fine\" { SubShader { Pass { } } }", false));
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_STREQ(shader->GetName(), "Fine");
}

TEST_F(ShaderAsset, ShadowPassesAndTagLookups)
{
    // The shadow passes are in the second sub-shader only, so a lookup that stops at the first
    // finds nothing. Tag names and values are spelled in mixed case on purpose.
    Shader* shader = MakeShader(
        "Shader \"Sh\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } } "
        "SubShader { Tags { \"RenderType\" = \"Cutout\" } Pass { Name \"First\" Tags { \"LightMode\" = \"shadowcaster\" } } "
        "Pass { Tags { \"LightMode\" = \"ShadowCaster\" } } Pass { Tags { \"LIGHTMODE\" = \"ShadowCollector\" } } } }");
    ASSERT_TRUE(shader->IsSupported());
    ASSERT_NE(shader->GetShadowCasterPass(), nullptr);
    // Both passes match as shadow casters and the first one wins. Its name was written "First" and
    // is kept in capitals.
    EXPECT_EQ(shader->GetShadowCasterPass()->GetName(), "FIRST");
    EXPECT_NE(shader->GetShadowCollectorPass(), nullptr);
    // "cutout" finds the value written "Cutout" in sub-shader 1; a value that no sub-shader has
    // gives -1.
    EXPECT_EQ(shader->GetSubShaderWithTagValue(GetShaderTagID("RenderType"), GetShaderTagID("cutout")), 1);
    EXPECT_EQ(shader->GetSubShaderWithTagValue(GetShaderTagID("RenderType"), GetShaderTagID("Sky")), -1);
}

TEST_F(ShaderAsset, LODChangesTurnFollowingQueuesIntoCustomOnes)
{
    // The first sub-shader needs a limit of 300 or more and carries the Transparent queue, 3000.
    // The second needs only 100 and names no queue, so switching to it would change the queue of a
    // material that simply follows.
    Shader* shader = MakeShader(
        "Shader \"Lod\" { SubShader { LOD 300 Tags { \"Queue\" = \"Transparent\" } Pass { } } "
        "SubShader { LOD 100 Pass { } } }");
    Material* follows = MakeMaterial(shader);
    Material* custom = MakeMaterial(shader);
    custom->SetCustomRenderQueue(1500);
    EXPECT_EQ(follows->GetRenderQueue(), 3000);
    EXPECT_EQ(follows->GetStoredRenderQueue() & Material::kCustomQueueBit, 0);

    shader->SetMaximumLOD(shader->GetMaximumLOD());  // unchanged: nothing happens
    EXPECT_EQ(follows->GetStoredRenderQueue() & Material::kCustomQueueBit, 0);
    // 200 rules out the first sub-shader (300) and leaves the second (100). The following material
    // is marked as custom and holds on to 3000, while the one set to 1500 is untouched.
    shader->SetMaximumLOD(200);
    EXPECT_EQ(shader->GetParsedShader()->GetActiveSubShaderIndex(kRenderPathVertexLit), 1);
    EXPECT_NE(follows->GetStoredRenderQueue() & Material::kCustomQueueBit, 0);
    EXPECT_EQ(follows->GetRenderQueue(), 3000);
    EXPECT_EQ(custom->GetRenderQueue(), 1500);

    EXPECT_EQ(Shader::GetGlobalMaximumLOD(), INT_MAX);
    Shader::SetGlobalMaximumLOD(INT_MAX);  // its start value: nothing
    // With -1 the shader has no limit of its own and the global one decides: 150 selects
    // sub-shader 1, and INT_MAX selects sub-shader 0 again.
    shader->SetMaximumLOD(-1);
    Shader::SetGlobalMaximumLOD(150);
    EXPECT_EQ(shader->GetParsedShader()->GetActiveSubShaderIndex(kRenderPathVertexLit), 1);
    // The global limit is shared by all shaders in the process, so it must be back at its start
    // value before the next test.
    Shader::SetGlobalMaximumLOD(INT_MAX);
    EXPECT_EQ(shader->GetParsedShader()->GetActiveSubShaderIndex(kRenderPathVertexLit), 0);
}

TEST_F(ShaderAsset, SavedValuesWinForDeclaredProperties)
{
    Shader* first = MakeShader("Shader \"One\" { Properties { _Color (\"C\", Color) = (1, 1, 1, 1) } SubShader { Pass { } } }");
    Shader* second = MakeShader(
        "Shader \"Two\" { Properties { _Color (\"C\", Color) = (0, 0, 1, 1) _Second (\"S\", Color) = (0, 0, 0, 1) "
        "_Shine (\"F\", Float) = 0.25 } SubShader { Pass { } } }");
    Material* material = MakeMaterial(nullptr);
    // Written straight into the saved maps, past the runtime sheet, as if the values had been
    // loaded. SetShader below then builds the sheet from them.
    material->GetSavedProperties().m_Colors[FastPropertyName("_Color")] = ColorRGBA(1, 0, 0, 1);
    material->GetSavedProperties().m_Colors[FastPropertyName("_Second")] = ColorRGBA(0, 1, 0, 1);
    material->SetShader(first);
    EXPECT_EQ(material->GetColor(PropertyID("_Color")), ColorRGBA(1, 0, 0, 1));
    // Saved but not declared by the first shader, so it stays out of the sheet. It is not lost:
    // the second shader declares it and gets the saved green.
    EXPECT_FALSE(material->GetProperties().HasProperty(PropertyID("_Second")));
    material->SetShader(second);
    EXPECT_EQ(material->GetColor(PropertyID("_Color")), ColorRGBA(1, 0, 0, 1));   // the saved value, not the new default
    EXPECT_EQ(material->GetColor(PropertyID("_Second")), ColorRGBA(0, 1, 0, 1));
    EXPECT_EQ(material->GetFloat(PropertyID("_Shine")), 0.25f);                   // a new property comes with its default

    // A value the saved set lacks lives in the runtime sheet until it is rebuilt.
    material->SetFloat(PropertyID("_NotSaved"), 4.0f);
    EXPECT_EQ(material->GetFloat(PropertyID("_NotSaved")), 4.0f);
    // Unlike a plain rebuild, Reset also gives up the saved values, so the red saved for _Color
    // gives way to the second shader's blue.
    material->Reset();
    EXPECT_EQ(material->GetFloat(PropertyID("_NotSaved")), 0.0f);
    EXPECT_EQ(material->GetColor(PropertyID("_Color")), ColorRGBA(0, 0, 1, 1));   // reset to the shader's
}

TEST_F(ShaderAsset, TexturesAndQueues)
{
    Shader* shader = MakeShader("Shader \"Tex\" { Properties { _MainTex (\"T\", 2D) = \"white\" { } } SubShader { Pass { } } }");
    Material* material = MakeMaterial(shader);
    Texture2D* texture = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
    // Put at the front of the list, which TearDown walks backwards, so the texture is destroyed
    // after the material and the shader.
    made.insert(made.begin(), texture);
    texture->InitTexture(4, 4, kTexFormatARGB32, 0);
    material->SetTexture(PropertyID("_MainTex"), texture);
    EXPECT_EQ(material->GetTexture(PropertyID("_MainTex")), texture);
    // The shader does not declare this name, so the saved set has no place for it. GetTexture
    // finds nothing, while the runtime sheet did get an environment.
    material->SetTexture(PropertyID("_Unsaved"), texture);
    EXPECT_EQ(material->GetTexture(PropertyID("_Unsaved")), nullptr);
    EXPECT_NE(material->GetProperties().GetTexEnv(PropertyID("_Unsaved")), nullptr);

    // The shader names no queue, which gives 2000.
    EXPECT_EQ(material->GetRenderQueue(), 2000);
    material->SetCustomRenderQueue(3000);
    EXPECT_EQ(material->GetRenderQueue(), 3000);
    // Rebuilding the sheet must not fall back to the shader's queue: a custom one belongs to the
    // material.
    material->BuildProperties();
    EXPECT_EQ(material->GetRenderQueue(), 3000);
}

TEST_F(ShaderAsset, OnePerRendererCopyPerRenderer)
{
    Shader* shader = MakeShader("Shader \"Inst\" { Properties { _Shine (\"F\", Float) = 0.5 } SubShader { Pass { } } }");
    Material* shared = MakeMaterial(shader);
    shared->SetName("Shared");
    shared->SetFloat(PropertyID("_Shine"), 0.75f);
    // 4242 stands for the renderer's instance ID, which the copy records as its owner. The shared
    // material is left as it is.
    Material* copy = Material::GetInstantiatedMaterial(shared, 4242);
    // The test did not make this object through MakeMaterial, so it has to be added by hand to be
    // destroyed.
    made.push_back(copy);
    ASSERT_NE(copy, shared);
    EXPECT_STREQ(copy->GetName(), "Shared (Instance)");
    EXPECT_EQ(copy->GetOwner(), 4242);
    EXPECT_EQ(copy->GetFloat(PropertyID("_Shine")), 0.75f);
    // The copy already belongs to this owner and is returned as it is. Otherwise each access would
    // make a further copy, and the shader would have more than the two users counted below.
    EXPECT_EQ(Material::GetInstantiatedMaterial(copy, 4242), copy);
    EXPECT_EQ(shader->GetUsers().size(), 2u);
}

TEST_F(ShaderAsset, AMaterialWithoutShaderDrawsTheErrorPass)
{
    Material* material = MakeMaterial(nullptr);
    EXPECT_EQ(material->GetShader(), Shader::GetDefault());
    EXPECT_EQ(material->GetPassCount(), 1);
    // The shader lacks the tag, so the caller's fallback text comes back.
    EXPECT_EQ(material->GetTag("RenderType", true, "none"), "none");
    gl.Clear();
    EXPECT_NE(material->SetPass(0), nullptr);
    EXPECT_EQ(gl.Named("texEnvfv"),
              (std::vector<RecordingGLES::Call>{GLCall("texEnvfv", {GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, 1, 0, 1, 1})}))
        << gl.Dump();
}

TEST_F(ShaderAsset, DestroyingAShaderClearsItsMaterialsLinks)
{
    Shader* shader = MakeShader("Shader \"Gone\" { Properties { _Shine (\"F\", Float) = 0.5 } SubShader { Pass { } } }");
    Material* material = MakeMaterial(shader);
    // Builds the sheet while the shader still exists; the read after its destruction depends on
    // that.
    material->GetProperties();
    // Taken out of the list because the test destroys it here and TearDown must not do so again.
    made.erase(std::find(made.begin(), made.end(), shader));
    DestroySingleObject(shader);
    EXPECT_EQ(material->GetFloat(PropertyID("_Shine")), 0.5f);  // the built properties stay
    EXPECT_EQ(material->GetShader(), Shader::GetDefault());
    // The rebuild starts from the default shader, which has no _Shine, so the property that had
    // outlived its shader disappears.
    material->BuildProperties();
    EXPECT_FALSE(material->HasProperty(PropertyID("_Shine")));
}

TEST_F(ShaderAsset, DestroyingEveryPropertySheetFreesEachBuiltSheetAndKeepsTheSavedValues)
{
    Shader* shader = MakeShader("Shader \"Sheets\" { Properties { _Shine (\"F\", Float) = 0.5 } SubShader { Pass { } } }");
    Material* built = MakeMaterial(shader);
    built->SetFloat(PropertyID("_Shine"), 0.25f);
    Material* other = MakeMaterial(shader);
    // HasBuiltProperties only asks and does not build, so it can be used before and after the
    // destruction without changing the outcome.
    ASSERT_TRUE(built->HasBuiltProperties());
    ASSERT_TRUE(other->HasBuiltProperties());
    ASSERT_EQ(shader->GetUsers().size(), 2u);
    Material::DestroyAllPropertySheets();
    EXPECT_FALSE(built->HasBuiltProperties());
    EXPECT_FALSE(other->HasBuiltProperties());
    // Being a user goes with having a built sheet: once the sheets are gone the shader lists
    // nobody, though the materials still refer to it.
    EXPECT_TRUE(shader->GetUsers().empty());
    // Rebuilt on the next read, from the shader's defaults under the saved values.
    const auto& saved = built->GetSavedProperties().m_Floats;
    FastPropertyName shine;
    shine.index = PropertyID("_Shine");
    // Both outcomes are allowed for: if the saved map has _Shine, the 0.25 set above must come
    // back, otherwise the shader's default of 0.5.
    const bool wasSaved = saved.find(shine) != saved.end();
    EXPECT_EQ(built->GetFloat(PropertyID("_Shine")), wasSaved ? 0.25f : 0.5f);
}

// Shifting puts the lowest byte first whatever the host's byte order: 258 becomes 02 01 00 00.
void Put32(StoredFormTest::Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
// Copies the bits without converting the number, so 0.5 is stored as 00 00 00 3F.
void PutFloat(StoredFormTest::Bytes& b, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(b, v);
}
// The count is the length without padding. Padding is measured on the whole buffer, which works
// because everything written before it ends on a multiple of 4. "Mat" takes 8 bytes: 03 00 00 00,
// the three letters and one zero.
void PutString(StoredFormTest::Bytes& b, const std::string& s)
{
    Put32(b, uint32_t(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    while (b.size() % 4)
        b.push_back(0);
}

TEST_F(ShaderAsset, MaterialStoredFormRoundTrips)
{
    Shader* shader = MakeShader(
        "Shader \"Stored\" { Properties { _MainTex (\"T\", 2D) = \"white\" { } _Glossy (\"G\", Float) = 0.5 "
        "_Color (\"C\", Color) = (1, 0.5, 0.25, 1) } SubShader { Pass { } } }");
    Material* material = MakeMaterial(shader);
    material->SetName("Mat");
    material->SetTextureScale(PropertyID("_MainTex"), 2, 3);
    material->SetTextureOffset(PropertyID("_MainTex"), 0.5f, 0.25f);

    // Little-endian as the Part lays it out: the name, the shader reference (instance PropertyID
    // and 0 without file conversion), then the texture, float and colour maps, each a
    // count and (name, value) entries, names padded to 4 bytes.
    StoredFormTest::Bytes expected;
    PutString(expected, "Mat");
    Put32(expected, uint32_t(shader->GetInstanceID()));
    Put32(expected, 0);
    Put32(expected, 1);
    PutString(expected, "_MainTex");
    // No texture is set, so its reference is two zero words. The scale and then the offset follow.
    Put32(expected, 0);
    Put32(expected, 0);
    PutFloat(expected, 2);
    PutFloat(expected, 3);
    PutFloat(expected, 0.5f);
    PutFloat(expected, 0.25f);
    // The test never sets _Glossy or _Color, yet both are stored: the saved set took them over
    // from the shader's defaults.
    Put32(expected, 1);
    PutString(expected, "_Glossy");
    PutFloat(expected, 0.5f);
    Put32(expected, 1);
    PutString(expected, "_Color");
    PutFloat(expected, 1);
    PutFloat(expected, 0.5f);
    PutFloat(expected, 0.25f);
    PutFloat(expected, 1);

    const StoredFormTest::Bytes written = StoredFormTest::Write(*material);
    EXPECT_EQ(written, expected);

    // Read back, with a name twice in the float map: the first stays.
    StoredFormTest::Bytes twice;
    PutString(twice, "Back");
    Put32(twice, uint32_t(shader->GetInstanceID()));
    Put32(twice, 0);
    // An empty texture map is just its count of 0. The float map after it announces two entries,
    // both under the same name.
    Put32(twice, 0);
    Put32(twice, 2);
    PutString(twice, "_Glossy");
    PutFloat(twice, 0.125f);
    PutString(twice, "_Glossy");
    PutFloat(twice, 0.875f);
    Put32(twice, 1);
    PutString(twice, "_Undeclared");
    PutFloat(twice, 0);
    PutFloat(twice, 1);
    PutFloat(twice, 0);
    PutFloat(twice, 1);
    Material* read = MakeMaterial(nullptr);
    // Read returns how many bytes it consumed, so comparing with the full size shows that nothing
    // was left over or read past the end.
    EXPECT_EQ(StoredFormTest::Read(*read, twice), twice.size());
    read->Awake(kDidLoadFromDisk);
    EXPECT_STREQ(read->GetName(), "Back");
    EXPECT_EQ(read->GetShader(), shader);
    EXPECT_EQ(read->GetSavedProperties().m_Floats.size(), 1u);
    EXPECT_EQ(read->GetFloat(PropertyID("_Glossy")), 0.125f);
    EXPECT_FALSE(read->HasProperty(PropertyID("_Undeclared")));          // ignored by the sheet,
    EXPECT_EQ(read->GetSavedProperties().m_Colors.size(), 1u);  // kept and written back
    const StoredFormTest::Bytes again = StoredFormTest::Write(*read);
    // The last 36 bytes are the colour map: 4 for the count, 16 for the name (4 + 11 letters + 1
    // of padding) and 16 for the four floats. Only this part is searched for, since the duplicate
    // float is not written back.
    EXPECT_NE(std::search(again.begin(), again.end(), twice.end() - 36, twice.end()), again.end());
}

TEST_F(ShaderAsset, ProgramTextAssetsStoreAsTextAssets)
{
    // The cast relies on 109 being the class ID registered for CGProgram, which GetClassID
    // confirms below.
    CGProgram* program = static_cast<CGProgram*>(Object::CreateByClassID(109));
    ASSERT_NE(program, nullptr);
    made.push_back(program);
    EXPECT_EQ(program->GetClassID(), 109);
    program->SetName("Prog");
    program->AssignScript("!!GLES x");
    program->SetPathName("Assets/p.cg");
    EXPECT_EQ(program->GetPathName(), "Assets/p.cg");
    // Three strings in a row: name, script and path. Only the path needs padding: 8 + 12 + 16
    // gives 36 bytes.
    StoredFormTest::Bytes expected;
    PutString(expected, "Prog");
    PutString(expected, "!!GLES x");
    PutString(expected, "Assets/p.cg");
    EXPECT_EQ(StoredFormTest::Write(*program), expected);
    CGProgram* read = static_cast<CGProgram*>(Object::CreateByClassID(109));
    made.push_back(read);
    // The bytes built by hand are read back, not those from Write, so reading is checked against
    // the layout itself.
    EXPECT_EQ(StoredFormTest::Read(*read, expected), expected.size());
    EXPECT_EQ(read->GetScript(), "!!GLES x");
    EXPECT_EQ(read->GetPathName(), "Assets/p.cg");
}
}
