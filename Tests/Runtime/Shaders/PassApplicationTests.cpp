/*
 * Builds small one-pass shaders from text, applies the first pass to the device, and compares the
 * recorded GL calls and the device's cached state with what the pass asks for. Property values
 * come from the material sheet passed to ApplyPass, then from the global sheet, which the fixture
 * fills with colours that differ from the materials', so a result shows who supplied it. Calls
 * pile up in the recorder until gl.Clear(), so a test clears it where earlier calls would be
 * counted too. The fog, default texture and grab hooks are process-wide: a test that installs one
 * takes it out again before its objects go.
 */
#include "ShaderTestSupport.h"

#include "Common/LogCapture.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Common/LinkedClasses.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/PropertySheet.h"

#include <GLES/gl.h>

#include <vector>

namespace
{
using Call = RecordingGLES::Call;

// Equal names give the same index, so the tests intern a name again wherever they need it instead
// of keeping the number.
int ID(const char* name)
{
    return FastPropertyName::Intern(name);
}

// _PassGlobalOnly is never put in a material sheet, so only the global sheet can supply it.
// _PassColor is green here and red in the materials, which makes a wrong lookup order visible in
// the numbers.
class PassApplication : public ShaderBuildTest
{
protected:
    void SetUp() override
    {
        ShaderBuildTest::SetUp();
        GetGlobalProperties()->SetVector(ID("_PassGlobalOnly"), 0, 0, 1, 1);
        GetGlobalProperties()->SetVector(ID("_PassColor"), 0, 1, 0, 1);
        // The lambda captures nothing and reads the static when it is called, so a test changes
        // the global mode by assigning s_GlobalFog, without installing the hook again.
        SetGlobalFogModeFunction([] { return s_GlobalFog; });
    }
    void TearDown() override
    {
        // The hook goes before the base fixture is torn down, the reverse of SetUp, so a later
        // fixture does not inherit it.
        SetGlobalFogModeFunction(nullptr);
        ShaderBuildTest::TearDown();
    }
    // Takes sub-shader 0 and pass 0 by position, whatever sub-shader is active. The shader must
    // not be null and must have at least one pass there.
    ShaderPass* FirstPass(IntShader* shader) { return shader->GetSubShader(0).GetPass(0); }
    static inline int s_GlobalFog = 0;
};

TEST_F(PassApplication, TheDeviceStateAPassLeaves)
{
    // Diffuse is the one value in brackets, so it is looked up by name when the pass is applied;
    // the other colours are literals. Specular and Emission are left out on purpose to see their
    // defaults.
    IntShader* shader = Build(
        "Shader \"P\" { SubShader { Pass { Lighting On Material { Diffuse [_PassColor] Ambient (0.5, 0.25, 0.125, 1) "
        "Shininess 0.5 } Blend SrcAlpha OneMinusSrcAlpha ZWrite Off Cull Front Fog { Mode Off } "
        "Color (0.25, 0.5, 0.75, 1) } } }");
    ASSERT_NE(shader, nullptr) << Messages();
    PropertySheet material;
    material.SetVector(ID("_PassColor"), 1, 0, 0, 1);
    // Drops whatever the device and the build have sent so far, so the lists below hold the calls
    // of one ApplyPass.
    gl.Clear();
    FirstPass(shader)->ApplyPass(&material);

    // Comparing whole vectors checks the order and the number of calls as well as their values.
    // Diffuse is (1, 0, 0, 1), the material's red and not the global green; the unnamed specular
    // and emission arrive as (0, 0, 0, 1).
    EXPECT_EQ(gl.Named("materialfv"),
              (std::vector<Call>{GLCall("materialfv", {GL_FRONT_AND_BACK, GL_AMBIENT, 0.5, 0.25, 0.125, 1}),
                                 GLCall("materialfv", {GL_FRONT_AND_BACK, GL_DIFFUSE, 1, 0, 0, 1}),
                                 GLCall("materialfv", {GL_FRONT_AND_BACK, GL_SPECULAR, 0, 0, 0, 1}),
                                 GLCall("materialfv", {GL_FRONT_AND_BACK, GL_EMISSION, 0, 0, 0, 1})}))
        << gl.Dump();
    EXPECT_EQ(gl.Named("color4f"), (std::vector<Call>{GLCall("color4f", {0.25, 0.5, 0.75, 1})}));
    EXPECT_EQ(gl.Named("blendFunc"), (std::vector<Call>{GLCall("blendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA})}))
        << gl.Dump();
    EXPECT_EQ(gl.Named("depthMask"), (std::vector<Call>{GLCall("depthMask", {0})}));
    EXPECT_EQ(gl.Named("cullFace"), (std::vector<Call>{GLCall("cullFace", {GL_FRONT})}));
    EXPECT_EQ(device->GetState().lighting, 1);

    // The same pass again changes nothing but what the device does not trust its cache for
    // (ambient and diffuse, which vertex colours may have fed).
    gl.Clear();
    FirstPass(shader)->ApplyPass(&material);
    // No enable and no disable means that the device compared its cache first, rather than
    // switching something off and on again. materialf carries the shininess, which is still 0.5.
    for (const char* name : {"enable", "disable", "blendFunc", "depthMask", "cullFace", "color4f", "materialf"})
        EXPECT_EQ(gl.Count(name), 0u) << name << "\n" << gl.Dump();
    EXPECT_EQ(gl.Count("materialfv"), 2u) << gl.Dump();
    delete shader;
}

// Shared shaders (the default and error shaders) outlive a device that is recreated: their
// passes must draw with records of the device now current, not the freed ones of the old.
TEST_F(PassApplication, APassBuiltUnderAnEarlierDeviceUsesTheCurrentDevicesStates)
{
    IntShader* shader = Build("Shader \"P\" { SubShader { Pass { Blend SrcAlpha OneMinusSrcAlpha ZWrite Off "
                              "Cull Front Fog { Mode Off } } } }");
    ASSERT_NE(shader, nullptr) << Messages();
    FirstPass(shader)->ApplyPass(nullptr);

    // reset() destroys the first device before the second is made. SetGfxDevice gets a raw pointer
    // while the fixture keeps ownership, so the new device must be installed before the pass is
    // applied again.
    device.reset();
    device = std::make_unique<GfxDevice>();
    SetGfxDevice(device.get());
    gl.Clear();
    FirstPass(shader)->ApplyPass(nullptr);

    ShaderState& state = FirstPass(shader)->GetState();
    const DeviceStateGLES& current = device->GetState();
    // The comparison works because asking for an equal description gives back the record that
    // already exists. A pass still holding the old device's record would show a different pointer
    // here.
    EXPECT_EQ(current.blendState, device->CreateBlendState(state.blendDesc));
    EXPECT_EQ(current.depthState, device->CreateDepthState(state.depthDesc));
    EXPECT_EQ(current.rasterState, device->CreateRasterState(state.rasterDesc));
    // The new device starts with a cache of its own, so the pass has to send its state to the GL
    // again even though the old device had sent the same values.
    EXPECT_EQ(gl.Named("blendFunc"), (std::vector<Call>{GLCall("blendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA})}))
        << gl.Dump();
    EXPECT_EQ(gl.Named("depthMask"), (std::vector<Call>{GLCall("depthMask", {0})}));
    EXPECT_EQ(gl.Named("cullFace"), (std::vector<Call>{GLCall("cullFace", {GL_FRONT})}));
    delete shader;
}

TEST_F(PassApplication, LookupOrderMaterialGlobalBuiltin)
{
    PropertySheet material;
    material.SetVector(ID("_PassColor"), 1, 0, 0, 1);
    EXPECT_EQ(LookupVector(&material, ID("_PassColor"))[0], 1.0f);    // the material's
    EXPECT_EQ(LookupVector(nullptr, ID("_PassColor"))[1], 1.0f);      // else the global sheet's
    // The global value is (0, 0, 1, 1). Component 2 is tested because a 1 there cannot come from
    // the all-zero answer for a name that is not found.
    EXPECT_EQ(LookupVector(&material, ID("_PassGlobalOnly"))[2], 1.0f);
    // Four different numbers tell the components apart: component 1 must read 0.2, and LookupFloat
    // on this vector gives its first component, 0.1. A 9 would mean that the material had been
    // asked.
    GetBuiltinShaderParams().SetVector("glstate_lightmodel_ambient", 0.1f, 0.2f, 0.3f, 0.4f);
    material.SetVector(ID("glstate_lightmodel_ambient"), 9, 9, 9, 9);  // never consulted for built-ins
    EXPECT_FLOAT_EQ(LookupVector(&material, ID("glstate_lightmodel_ambient"))[1], 0.2f);
    EXPECT_FLOAT_EQ(LookupFloat(&material, ID("glstate_lightmodel_ambient")), 0.1f);
    // A name found nowhere is no error: a vector reads as zeros, a float as 0 even for the index
    // -1, and a matrix as the identity, whose element 5 lies on the diagonal.
    EXPECT_EQ(LookupVector(&material, ID("_PassNowhere"))[3], 0.0f);
    EXPECT_EQ(LookupFloat(&material, -1), 0.0f);
    EXPECT_EQ(LookupMatrix(&material, ID("_PassNoMatrix"))[5], 1.0f);

    // Through a pass: a colour nobody has draws (0, 0, 0, 0).
    IntShader* shader = Build("Shader \"C\" { SubShader { Pass { Color [_PassNowhere] } } }");
    ASSERT_NE(shader, nullptr);
    // The recorder is not cleared before this apply, so the single expected color4f also shows
    // that setting up and building send no colour.
    FirstPass(shader)->ApplyPass(&material);
    EXPECT_EQ(gl.Named("color4f"), (std::vector<Call>{GLCall("color4f", {0, 0, 0, 0})})) << gl.Dump();
    gl.Clear();
    IntShader* global = Build("Shader \"G\" { SubShader { Pass { Color [_PassGlobalOnly] } } }");
    // This material has no _PassGlobalOnly, so the lookup inside the pass falls through to the
    // global sheet and draws (0, 0, 1, 1).
    FirstPass(global)->ApplyPass(&material);
    EXPECT_EQ(gl.Named("color4f"), (std::vector<Call>{GLCall("color4f", {0, 0, 1, 1})})) << gl.Dump();
    delete shader;
    delete global;
}

TEST_F(PassApplication, FogOffOverridesAndTheDefaultFollowsTheGlobalMode)
{
    s_GlobalFog = 1;
    IntShader* off = Build("Shader \"F\" { SubShader { Pass { Fog { Mode Off } } } }");
    IntShader* follows = Build("Shader \"F2\" { SubShader { Pass { } } }");
    // The following pass goes first because it switches fog on. Only then does the Off pass have
    // something to change, and its one disable(GL_FOG) can be seen.
    FirstPass(follows)->ApplyPass(nullptr);
    EXPECT_EQ(device->GetFogCache().mode, 1);
    EXPECT_EQ(gl.Count("fogx"), 1u) << gl.Dump();
    gl.Clear();
    FirstPass(off)->ApplyPass(nullptr);
    EXPECT_EQ(device->GetFogCache().mode, 0);
    EXPECT_EQ(gl.Named("disable"), (std::vector<Call>{GLCall("disable", {GL_FOG})})) << gl.Dump();
    // The static outlives the fixture object, so the next test would start with fog if this were
    // left at 1.
    s_GlobalFog = 0;
    delete off;
    delete follows;
}

TEST_F(PassApplication, UnlitPassesLeaveTheMaterialAlone)
{
    // The Material block is there with a white diffuse colour, so a missing materialfv can only
    // come from Lighting Off.
    IntShader* shader = Build("Shader \"U\" { SubShader { Pass { Lighting Off Material { Diffuse (1, 1, 1, 1) } } } }");
    FirstPass(shader)->ApplyPass(nullptr);
    EXPECT_EQ(gl.Count("materialfv"), 0u) << gl.Dump();
    delete shader;
}

TEST_F(PassApplication, TextureStagesBindThroughTheSheets)
{
    // CreateByClassID needs the class to be registered. Clearing first keeps the entries of an
    // earlier test out of the new registry.
    Object::ClearClassRegistry();
    RegisterLinkedClasses();
    Object::InitializeClasses();
    // The returned number encodes the dimension that was asked for, so a bind of a default texture
    // can be told from a real one: 705 below is 700 + 5.
    SetBuiltinDefaultTextureFunction([](int dimension) { return 700 + dimension; });
    Texture2D* texture = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
    texture->InitTexture(8, 8, kTexFormatARGB32, 0);

    IntShader* shader = Build(
        "Shader \"T\" { Properties { _PassTex (\"T\", 2D) = \"white\" { } } SubShader { Pass { "
        "SetTexture [_PassTex] { constantColor (1, 0, 1, 1) combine texture * constant } "
        "SetTexture [_PassUnset] { combine previous } } } }");
    ASSERT_NE(shader, nullptr) << Messages();
    // Starting from a copy of the shader's defaults gives the sheet an environment for _PassTex as
    // declared; SetTexture then puts the real texture in it. _PassUnset gets none, neither here
    // nor in the global sheet.
    PropertySheet material(shader->GetDefaultProperties());
    material.SetTexture(ID("_PassTex"), texture);
    gl.Clear();
    FirstPass(shader)->ApplyPass(&material);
    const std::vector<Call> binds = gl.Named("bindTexture");
    ASSERT_EQ(binds.size(), 2u) << gl.Dump();
    // args[0] is the GL target and args[1] the texture name. The recorder keeps arguments as
    // doubles, hence the cast.
    EXPECT_EQ(binds[0].args[1], double(texture->GetTextureID()));
    EXPECT_EQ(binds[1].args[1], 705.0);  // nothing bound anywhere: the device's default texture
    EXPECT_EQ(gl.Named("texEnvfv"), (std::vector<Call>{GLCall("texEnvfv", {GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, 1, 0, 1, 1})}))
        << gl.Dump();

    // Drawn again with another sheet while the loop caches combiners: set up again.
    device->SetCombinerCacheAllowed(true);
    // This apply fills the combiner cache. The next one, after the clear, uses the same sheet and
    // must send no constant colour.
    FirstPass(shader)->ApplyPass(&material);
    gl.Clear();
    FirstPass(shader)->ApplyPass(&material);
    EXPECT_EQ(gl.Count("texEnvfv"), 0u);
    PropertySheet other(shader->GetDefaultProperties());
    // The constant is a literal in the shader text, so it is the same for both sheets; the one
    // texEnvfv comes from the change of sheet. The count needs no clear before it because it was 0
    // just above.
    FirstPass(shader)->ApplyPass(&other);
    EXPECT_EQ(gl.Count("texEnvfv"), 1u) << gl.Dump();
    device->SetCombinerCacheAllowed(false);
    delete shader;
    SetBuiltinDefaultTextureFunction(nullptr);
    // The sheets still hold the texture at this point. Its destruction unbinds the environments
    // that use it, so they can go out of scope afterwards.
    DestroySingleObject(texture);
}

TEST_F(PassApplication, ChannelBindingsOfPasses)
{
    // There is no BindChannels, so the bindings are derived from what the pass needs. Reflection
    // is generated from position and normal, so unit 0 wants no coordinates from the mesh and its
    // source reads -1.
    IntShader* reflect = Build(
        "Shader \"R\" { Properties { _Refl (\"R\", 2D) = \"white\" { TexGen CubeReflect } } SubShader { Pass { "
        "SetTexture [_Refl] { combine texture } } } }");
    ASSERT_NE(reflect, nullptr) << Messages();
    const VertexChannelBindings& r = FirstPass(reflect)->GetChannelBindings();
    EXPECT_EQ(r.GetSource(kTargetVertex), kSourcePosition);
    EXPECT_EQ(r.GetSource(kTargetNormal), kSourceNormal);
    EXPECT_EQ(r.GetSource(kTargetTexCoord0), -1);

    // The generic TexCoord target is spread over the texture units in use, here 0 and 1, and then
    // removed: its source becomes -1 and its bit leaves the target mask. Source table and mask
    // have to agree on that.
    IntShader* bound = Build(
        "Shader \"B\" { Properties { _A (\"A\", 2D) = \"white\" { } _B (\"B\", 2D) = \"white\" { } } SubShader { Pass { "
        "BindChannels { Bind \"Vertex\", vertex Bind \"texcoord\", TexCoord } "
        "SetTexture [_A] { combine texture } SetTexture [_B] { combine texture * previous } } } }");
    ASSERT_NE(bound, nullptr) << Messages();
    const VertexChannelBindings& b = FirstPass(bound)->GetChannelBindings();
    EXPECT_EQ(b.GetSource(kTargetTexCoord0), kSourceUV);
    EXPECT_EQ(b.GetSource(kTargetTexCoord0 + 1), kSourceUV);
    EXPECT_EQ(b.GetSource(kTargetTexCoord), -1);
    EXPECT_EQ(b.GetTargetMask() & (1u << kTargetTexCoord), 0u);

    // A stage of a built-in texture the material does not hold gets the coordinates too.
    IntShader* builtin = Build(
        "Shader \"H\" { SubShader { Pass { BindChannels { Bind \"Vertex\", vertex Bind \"TexCoord\", texcoord } "
        "SetTexture [_HaloFalloff] { combine primary * texture alpha, primary } } } }");
    ASSERT_NE(builtin, nullptr) << Messages();
    EXPECT_EQ(FirstPass(builtin)->GetChannelBindings().GetSource(kTargetTexCoord0), kSourceUV);
    delete builtin;

    // Without BindChannels, lighting brings in the normals and ColorMaterial the vertex colours.
    // The sub-shader's own bindings must show the colour too.
    IntShader* lit = Build("Shader \"L\" { SubShader { Pass { Lighting On ColorMaterial AmbientAndDiffuse } } }");
    const VertexChannelBindings& l = FirstPass(lit)->GetChannelBindings();
    EXPECT_EQ(l.GetSource(kTargetNormal), kSourceNormal);
    EXPECT_EQ(l.GetSource(kTargetColor), kSourceColor);
    EXPECT_EQ(lit->GetSubShader(0).GetChannelBindings().GetSource(kTargetColor), kSourceColor);
    delete reflect;
    delete bound;
    delete lit;
}

// The pool double: hands out textures by number and records what goes back.
struct Pool
{
    // Static because the service callbacks capture nothing and can only reach data of this kind.
    // Both lists hold texture indices, 0 or 1, in the order of the calls.
    static inline std::vector<int> taken, returned;
    static inline std::vector<Texture*> textures;
};

TEST_F(PassApplication, GrabPassesReuseThePool)
{
    Object::ClearClassRegistry();
    RegisterLinkedClasses();
    Object::InitializeClasses();
    Pool::taken.clear();
    Pool::returned.clear();
    for (int i = 0; i < 2; ++i)
    {
        Texture2D* t = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
        t->InitTexture(16, 16, kTexFormatARGB32, 0);
        Pool::textures.push_back(t);
    }
    // Filled by position, so the order of the callbacks must follow the members of
    // GrabPassServices. It is static because only its address is handed over.
    static const GrabPassServices services = {
        [] { return true; },
        [](int& w, int& h) {
            w = 16;
            h = 16;
        },
        [](int, int) -> Texture* {
            // The number taken so far picks the texture: 0 % 2 gives texture 0, 1 % 2 gives
            // texture 1, and a third take would start over at 0. Two grabs in a row are therefore
            // distinguishable.
            const int index = int(Pool::taken.size()) % 2;
            Pool::taken.push_back(index);
            return Pool::textures[index];
        },
        [](Texture* t) { Pool::returned.push_back(t == Pool::textures[0] ? 0 : 1); },
        [](Texture*) {},
        [] {
            Matrix4x4f p;
            p.SetIdentity();
            return p;
        }};
    SetGrabPassServices(&services);
    IntShader* shader = Build("Shader \"Grab\" { SubShader { GrabPass { } Pass { } } }");
    ASSERT_NE(shader, nullptr) << Messages();
    ShaderPass* grab = FirstPass(shader);
    EXPECT_EQ(grab->GetKind(), ShaderPass::kGrabPass);
    // A grab pass answers null although it did its work: one texture was taken, and none has gone
    // back yet because the grabbed image is still in use.
    EXPECT_EQ(grab->ApplyPass(nullptr), nullptr);
    EXPECT_EQ(Pool::taken, std::vector<int>{0});
    EXPECT_TRUE(Pool::returned.empty());
    grab->ApplyPass(nullptr);
    EXPECT_EQ(Pool::taken, (std::vector<int>{0, 1}));
    EXPECT_EQ(Pool::returned, std::vector<int>{0});  // the first went back before the second

    // The result is published in the global sheet under _GrabTexture, where other passes can look
    // it up. After two grabs it must hold the second texture.
    TexEnv* env = GetGlobalProperties()->GetTexEnv(ID("_GrabTexture"));
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->GetBoundTextureID(), Pool::textures[1]->GetTextureID());
    EXPECT_EQ(env->GetTexGen(), 3);
    // B x identity: 0.5 scale and 0.5 offset in x, y and z.
    EXPECT_EQ(env->GetMatrix()[0], 0.5f);
    EXPECT_EQ(env->GetMatrix()[5], 0.5f);
    // Matrices are stored by columns, so element 13 is row 1 of the last column (12 + 1), the
    // offset in y.
    EXPECT_EQ(env->GetMatrix()[13], 0.5f);
    EXPECT_FALSE(env->IsIdentity());
    SetGrabPassServices(nullptr);
    delete shader;
    // The global sheet outlives this test, so it lets go of the texture before the pool's textures
    // are destroyed.
    GetGlobalProperties()->SetTexture(ID("_GrabTexture"), nullptr);
    for (Texture* t : Pool::textures)
        DestroySingleObject(t);
    // The vector is static: left filled, a repeated run would add its textures behind pointers to
    // destroyed ones.
    Pool::textures.clear();
}
}
