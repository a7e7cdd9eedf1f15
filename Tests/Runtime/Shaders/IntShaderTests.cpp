/*
 * Builds shaders from source text and checks which sub-shaders survive, how passes are shared, and
 * what is selected for rendering. Building drops sub-shaders the device can't run and brings in
 * those of the fallback. A separate selection step then interprets tags and picks an active
 * sub-shader for each render path, so tests that read queues, light modes or path masks call it
 * first. Built shaders are deleted by the test, while shared passes live on through reference
 * counts. Keyword numbering and the global detail limit are process-wide state.
 */
#include "ShaderTestSupport.h"

#include "Common/LogCapture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <climits>

namespace
{
// Uses the source colour as the source factor, which this device can't do, making it a compact way
// to get a sub-shader that is dropped.
const char* const kUnsupportedBlend = "SubShader { Pass { Blend SrcColor Zero } }";

TEST_F(ShaderBuildTest, AnUnrunnableSubShaderGivesWayToTheFallbacks)
{
    IntShader* base = Define("Base", "Shader \"Base\" { SubShader { Pass { Name \"Main\" } Pass { } } SubShader { Pass { } } }");
    ASSERT_NE(base, nullptr);
    ASSERT_EQ(base->GetSubShaderCount(), 2);
    ShaderPass* shared = base->GetSubShader(0).GetPass(0);

    IntShader* shader = Build(std::string("Shader \"Top\" { ") + kUnsupportedBlend + " Fallback \"Base\" }");
    ASSERT_NE(shader, nullptr) << Messages();
    // The shader's own sub-shader is dropped, leaving 0 + 2 from the fallback.
    EXPECT_EQ(shader->GetSubShaderCount(), 2);
    // Comparing addresses rather than text proves that both shaders hold the very same pass
    // object.
    EXPECT_EQ(&shader->GetSubShader(0).GetPass(0)->GetName(), &shared->GetName());
    // One reference belongs to the fallback shader and one to the new shader. Deleting the new
    // shader must release only its own, or the fallback would be left with a dangling pass.
    EXPECT_EQ(shared->GetRefCount(), 2);
    EXPECT_EQ(shader->GetSubShader(0).GetValidPassCount(), 2);
    EXPECT_EQ(shader->GetUsedShaders().size(), 1u);
    delete shader;
    EXPECT_EQ(shared->GetRefCount(), 1);
}

TEST_F(ShaderBuildTest, NoRunnableSubShaderWithAndWithoutFallbackOff)
{
    EXPECT_EQ(Build(std::string("Shader \"Off\" { ") + kUnsupportedBlend + " Fallback Off }"), nullptr);
    // An explicit "Fallback Off" also silences the warning. This case is built before the one that
    // does warn, so a message found here could not come from the other.
    EXPECT_FALSE(HasMessage("No subshaders can run on this graphics card")) << Messages();

    EXPECT_EQ(Build(std::string("Shader \"On\" { ") + kUnsupportedBlend + " }"), nullptr);
    EXPECT_TRUE(HasMessage("No subshaders can run on this graphics card")) << Messages();
    // Building returned null although only a warning was recorded, so callers must test the
    // pointer and not just the error state.
    EXPECT_FALSE(errors.HasErrors());  // a warning
}

TEST_F(ShaderBuildTest, FallbackNamesThatDoNotWork)
{
    IntShader* self = Build("Shader \"Self\" { SubShader { Pass { } } Fallback \"Self\" }");
    ASSERT_NE(self, nullptr);
    EXPECT_TRUE(HasMessage("can't fallback to the same shader name 'Self'")) << Messages();
    // The name is cleared along with the message, so nothing later tries to follow a shader back
    // to itself.
    EXPECT_TRUE(self->GetFallbackName().empty());
    delete self;

    LogCapture log(true);
    IntShader* missing = Build(
        "Shader \"Lonely\" { SubShader { Pass { } } Fallback \"Nowhere\" Dependency \"Base\" = \"Absent\" }");
    ASSERT_NE(missing, nullptr);
    // Unresolved fallback and dependency names go to the console rather than the build messages,
    // and the shader stays usable with its own sub-shader.
    EXPECT_NE(log.Console().find("Shader 'Lonely': fallback shader 'Nowhere' not found\n"), std::string::npos);
    EXPECT_NE(log.Console().find("Shader 'Lonely': dependency 'Base' shader 'Absent' not found\n"), std::string::npos);
    EXPECT_EQ(missing->GetSubShaderCount(), 1);
    delete missing;
}

TEST_F(ShaderBuildTest, UsePassSharesPassesByUpperCaseName)
{
    IntShader* lib = Define("Lib", "Shader \"Lib\" { SubShader { Pass { Name \"Base\" } Pass { Name \"Other\" } } }");
    ASSERT_NE(lib, nullptr);
    ShaderPass* base = lib->GetSubShader(0).GetPass(0);
    // Pass names are stored in upper case, whatever the source says.
    EXPECT_EQ(base->GetName(), "BASE");

    IntShader* user = Build("Shader \"User\" { SubShader { UsePass \"Lib/BASE\" } SubShader { UsePass \"Lib/BASE\" } }");
    ASSERT_NE(user, nullptr) << Messages();
    ASSERT_EQ(user->GetSubShaderCount(), 2);
    EXPECT_EQ(user->GetSubShader(0).GetPass(0), base);
    EXPECT_EQ(user->GetSubShader(1).GetPass(0), base);
    // One reference for the library's own sub-shader and one for each of the two uses: 1 + 2 = 3.
    EXPECT_EQ(base->GetRefCount(), 3);
    delete user;
    EXPECT_EQ(base->GetRefCount(), 1);

    // The name as written in the pass, not upper-cased, finds nothing: that sub-shader goes.
    IntShader* lower = Build("Shader \"Lower\" { SubShader { UsePass \"Lib/Base\" } SubShader { Pass { Name \"Own\" } } }");
    ASSERT_NE(lower, nullptr);
    ASSERT_EQ(lower->GetSubShaderCount(), 1);
    EXPECT_EQ(lower->GetSubShader(0).GetPass(0)->GetName(), "OWN");
    delete lower;

    // Both the shader part and the pass part are needed around the slash. With no slash, or
    // nothing before it, the reference is reported; the second sub-shader keeps the build from
    // failing as a whole.
    IntShader* noSlash = Build("Shader \"NoSlash\" { SubShader { UsePass \"LibBASE\" } SubShader { Pass { } } }");
    EXPECT_TRUE(HasMessage("UsePass: unable to separate shader/passname part in 'LibBASE'")) << Messages();
    delete noSlash;
    IntShader* leading = Build("Shader \"Lead\" { SubShader { UsePass \"/BASE\" } SubShader { Pass { } } }");
    EXPECT_TRUE(HasMessage("UsePass: unable to separate shader/passname part in '/BASE'")) << Messages();
    delete leading;

    // A shader name longer than its 255 characters names no shader.
    const std::string longName(256, 'L');
    table[longName] = nullptr;
    IntShader* tooLong = Build("Shader \"Long\" { SubShader { UsePass \"" + longName + "/BASE\" } SubShader { Pass { } } }");
    ASSERT_NE(tooLong, nullptr);
    EXPECT_EQ(tooLong->GetSubShaderCount(), 1);
    delete tooLong;
}

TEST_F(ShaderBuildTest, DefaultPropertiesFromTheProperties)
{
    IntShader* shader = Build(
        "Shader \"Props\" { Properties { _Color (\"Main\", Color) = (1, 0.5, 0.25, 1) _Shine (\"S\", Range (0.01, 1)) = 0.7 "
        "_F (\"F\", Float) = 3 _MainTex (\"Base\", 2D) = \"white\" { TexGen EyeLinear } "
        "_F (\"Again\", Float) = 4 } SubShader { Pass { } } }");
    ASSERT_NE(shader, nullptr) << Messages();
    const PropertySheet& sheet = shader->GetDefaultProperties();
    EXPECT_FLOAT_EQ(sheet.GetFloat(FastPropertyName::Intern("_Shine")), 0.7f);
    // _F is declared twice, as 3 and then as 4; the later value wins.
    EXPECT_EQ(sheet.GetFloat(FastPropertyName::Intern("_F")), 4.0f);
    EXPECT_EQ(sheet.GetVector(FastPropertyName::Intern("_Color"))[1], 0.5f);
    const TexEnv* env = sheet.GetTexEnv(FastPropertyName::Intern("_MainTex"));
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->GetDeclaredDimension(), 2);
    EXPECT_EQ(env->GetTexGen(), 3);
    // This is the interned ID of the built-in name "white", so the default texture is held as a
    // name ID and not as a texture object.
    EXPECT_EQ(unsigned(env->GetDefaultTexture()), 0xC0000000u);
    delete shader;
}

// A queue is a known name in any letter case, optionally followed by an offset that is added to
// its base: "Transparent+1" gives 3000 + 1 and "Geometry-10" gives 2000 - 10. A space before plain
// digits also works, as in "Geometry 5" for 2005. Trailing letters reject the whole text.
TEST(ShaderTags, QueueNamesAndOffsets)
{
    struct Case
    {
        const char* text;
        bool named;
        int queue;
    } cases[] = {
        {"Background", true, 1000}, {"GEOMETRY", true, 2000}, {"alphatest", true, 2450},
        {"Transparent", true, 3000}, {"Overlay", true, 4000},   {"Transparent+1", true, 3001},
        {"transparent-5", true, 2995}, {"Geometry-10", true, 1990}, {"Overlay+100", true, 4100},
        {"Geometry 5", true, 2005}, {"GeometryX", false, 0}, {"Opaque", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases)
    {
        // A value no queue has, which shows that a failed parse leaves the caller's variable
        // untouched.
        int queue = -7;
        EXPECT_EQ(ParseQueueName(c.text, queue), c.named) << c.text;
        EXPECT_EQ(queue, c.named ? c.queue : -7) << c.text;
    }
}

TEST_F(ShaderBuildTest, QueueAndProjectorTagsOfTheFirstSubShader)
{
    struct Case
    {
        const char* tags;
        // Expected queue after selection. An undefined name falls back to 2000, the same value as
        // plain Geometry.
        int queue;
        bool ignoreProjector;
        const char* error;
    } cases[] = {
        {"\"Queue\" = \"Transparent+1\"", 3001, false, nullptr},
        {"\"QUEUE\" = \"geometry-10\" \"IgnoreProjector\" = \"TRUE\"", 1990, true, nullptr},
        {"\"queue\" = \"Overlay\" \"IgnoreProjector\" = \"False\"", 4000, false, nullptr},
        {"\"Queue\" = \"Transparentish\"", 2000, false, "Undefined Queue: 'Transparentish'"},
        {"\"Queue\" = \"Later\"", 2000, false, "Undefined Queue: 'Later'"},
    };
    for (const Case& c : cases)
    {
        IntShader* shader = Build(std::string("Shader \"Q\" { SubShader { Tags { ") + c.tags + " } Pass { } } }");
        ASSERT_NE(shader, nullptr) << c.tags;
        // Capturing starts after the build, so the count covers only what selection logs. Queue
        // names are therefore checked at selection time, not at parse time.
        LogCapture log;
        shader->UpdateSubShaderSelection();
        EXPECT_EQ(shader->GetRenderQueue(), c.queue) << c.tags;
        EXPECT_EQ(shader->GetIgnoreProjector(), c.ignoreProjector) << c.tags;
        if (c.error)
        {
            ASSERT_EQ(log.Count(), 1u) << c.tags;
            EXPECT_EQ(log.Entries()[0].message, c.error);
        }
        else
        {
            EXPECT_EQ(log.Count(), 0u) << c.tags;
        }
        delete shader;
    }
}

TEST_F(ShaderBuildTest, TagsReadBack)
{
    IntShader* shader = Build(
        "Shader \"T\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { Tags { \"LightMode\" = \"Vertex\" } } } "
        "SubShader { Tags { \"Special\" = \"Yes\" } Pass { } } }");
    ASSERT_NE(shader, nullptr);
    // Tag names and values ignore case when looked up, but reading a name back gives the spelling
    // first seen, here "Opaque".
    const int renderType = GetShaderTagID("rendertype");
    EXPECT_STREQ(GetShaderTagName(shader->GetTag(renderType, true)), "Opaque");
    // With true, a tag found only on the second sub-shader is not seen and gives -1; with false,
    // the search reaches it.
    EXPECT_EQ(shader->GetTag(GetShaderTagID("SPECIAL"), true), -1);
    EXPECT_STREQ(GetShaderTagName(shader->GetTag(GetShaderTagID("SPECIAL"), false)), "Yes");
    EXPECT_STREQ(GetShaderTagName(shader->GetSubShader(0).GetPass(0)->GetTag(GetShaderTagID("LIGHTMODE"))), "Vertex");
    EXPECT_EQ(GetShaderTagID("OPAQUE"), GetShaderTagID("opaque"));
    // An ID that was never handed out yields a placeholder text instead of null.
    EXPECT_STREQ(GetShaderTagName(INT_MAX), "<unknown tag>");
    delete shader;
}

TEST_F(ShaderBuildTest, RenderPathsAndLightModes)
{
    struct Case
    {
        const char* passes;
        // One bit for each render path: 1 for vertex lit, 2 for lightmapped vertex lit, 4 for
        // forward, 8 for the final pre-pass. A plain pass serves vertex lit and forward, 1 + 4 =
        // 5, while turning lighting on leaves only 1. A shadow caster adds no bit, so the last
        // case stays at 5.
        int mask;
    } cases[] = {
        {"Pass { }", 5},
        {"Pass { Lighting On }", 1},
        {"Pass { Tags { \"LightMode\" = \"forwardBASE\" } } Pass { Tags { \"LightMode\" = \"ForwardAdd\" } }", 4},
        {"Pass { Tags { \"LightMode\" = \"VertexLM\" } }", 2},
        {"Pass { Tags { \"LightMode\" = \"PrePassFinal\" } }", 8},
        {"Pass { Tags { \"LightMode\" = \"ShadowCaster\" } } Pass { }", 5},
    };
    for (const Case& c : cases)
    {
        IntShader* shader = Build(std::string("Shader \"P\" { SubShader { ") + c.passes + " } }");
        ASSERT_NE(shader, nullptr) << c.passes;
        shader->UpdateSubShaderSelection();
        EXPECT_EQ(shader->GetSubShader(0).GetRenderPathMask(), c.mask) << c.passes;
        delete shader;
    }

    IntShader* bad = Build("Shader \"P\" { SubShader { Pass { Tags { \"LightMode\" = \"Sideways\" } } } }");
    ASSERT_NE(bad, nullptr);
    LogCapture log;
    bad->UpdateSubShaderSelection();
    ASSERT_EQ(log.Count(), 1u);
    // An unknown light mode is logged during selection and the pass is treated as always drawn, so
    // one bad tag does not remove the shader.
    EXPECT_EQ(log.Entries()[0].message, "Invalid lightMode: Sideways");
    EXPECT_EQ(bad->GetSubShader(0).GetPass(0)->GetLightMode(), kLightModeAlways);
    delete bad;

    IntShader* soft = Build(
        "Shader \"P\" { SubShader { Pass { Tags { \"RequireOptions\" = \"SoftVegetation\" \"LightMode\" = \"Vertex\" } } } }");
    soft->UpdateSubShaderSelection();
    // The option requirement is read alongside the light mode; neither tag hides the other.
    EXPECT_TRUE(soft->GetSubShader(0).GetPass(0)->RequiresSoftVegetation());
    EXPECT_EQ(soft->GetSubShader(0).GetPass(0)->GetLightMode(), kLightModeVertex);
    delete soft;
}

TEST_F(ShaderBuildTest, ActiveSubShadersByPathAndLOD)
{
    const char* forward = "Pass { Tags { \"LightMode\" = \"ForwardBase\" } }";
    const char* vertex = "Pass { Tags { \"LightMode\" = \"Vertex\" } }";
    IntShader* a = Build(std::string("Shader \"A\" { SubShader { ") + forward + " } SubShader { " + vertex + " } }");
    a->UpdateSubShaderSelection();
    // Each path takes the first sub-shader that suits it, so the order in the source matters.
    EXPECT_EQ(a->GetActiveSubShaderIndex(kRenderPathForward), 0);
    EXPECT_EQ(a->GetActiveSubShaderIndex(kRenderPathVertexLit), 1);
    delete a;
    IntShader* b = Build(std::string("Shader \"B\" { SubShader { ") + vertex + " } SubShader { " + forward + " } }");
    b->UpdateSubShaderSelection();
    EXPECT_EQ(b->GetActiveSubShaderIndex(kRenderPathVertexLit), 0);
    // The forward sub-shader comes second here, after one that serves only vertex lighting, and is
    // not chosen: the forward path gets -1. Swapping the order, as in the shader above, makes both
    // paths available.
    EXPECT_EQ(b->GetActiveSubShaderIndex(kRenderPathForward), -1);
    delete b;

    IntShader* lod = Build("Shader \"L\" { SubShader { LOD 300 Pass { } } SubShader { LOD 100 Pass { } } }");
    lod->UpdateSubShaderSelection();
    EXPECT_EQ(lod->GetActiveSubShaderIndex(kRenderPathVertexLit), 0);
    // Sets the shader's own limit and reselects at once, without a further call. A limit of 200
    // rules out LOD 300 and leaves LOD 100 at index 1; a limit of 50 rules out both, giving -1.
    lod->SetMaximumLOD(200);
    EXPECT_EQ(lod->GetActiveSubShaderIndex(kRenderPathVertexLit), 1);
    EXPECT_EQ(lod->GetActiveSubShaderIndex(kRenderPathForward), 1);
    EXPECT_EQ(lod->GetActiveSubShaderIndex(kRenderPathVertexLitLightmapped), -1);
    lod->SetMaximumLOD(50);
    EXPECT_EQ(lod->GetActiveSubShaderIndex(kRenderPathVertexLit), -1);
    // The global limit applies while the shader's own is -1.
    lod->SetMaximumLOD(-1);
    SetGlobalMaximumShaderLODValue(150);
    // Changing the global limit is followed by an explicit selection, and the 150 then admits only
    // LOD 100.
    lod->UpdateSubShaderSelection();
    EXPECT_EQ(lod->GetActiveSubShaderIndex(kRenderPathVertexLit), 1);
    // The limit is global, so it is put back to unlimited; otherwise later tests would lose their
    // high-detail sub-shaders.
    SetGlobalMaximumShaderLODValue(INT_MAX);
    delete lod;
}

// A colour factor works only on the opposite operand: the source may be multiplied by the
// destination colour, and the reverse, but neither by itself. Separate alpha factors need their
// own device capability.
TEST_F(ShaderBuildTest, BlendFactorsTheDeviceCannotDo)
{
    struct Case
    {
        const char* blend;
        bool runs;
    } cases[] = {
        {"Blend SrcColor Zero", false},
        {"Blend DstColor Zero", true},
        {"Blend One DstColor", false},
        {"Blend SrcAlpha OneMinusSrcAlpha", true},
        {"Blend SrcAlpha OneMinusSrcAlpha, One One", false},
    };
    for (const Case& c : cases)
    {
        IntShader* shader = Build(std::string("Shader \"B\" { SubShader { Pass { ") + c.blend +
                                  " } } SubShader { Pass { Name \"Next\" } } }");
        ASSERT_NE(shader, nullptr) << c.blend << Messages();
        // When the first sub-shader is dropped, the one named "Next" moves up to index 0. The
        // first pass has no name, so seeing anything but NEXT means that it ran.
        EXPECT_EQ(shader->GetSubShader(0).GetPass(0)->GetName() != "NEXT", c.runs) << c.blend;
        delete shader;
    }
    // The support record is returned by reference, so this assignment changes what the next build
    // is allowed to use. The same blend that failed in the table now builds without a second
    // sub-shader.
    GetShaderDeviceSupport().hasSeparateAlphaBlend = true;
    IntShader* separate = Build("Shader \"S\" { SubShader { Pass { Blend SrcAlpha OneMinusSrcAlpha, One One } } }");
    ASSERT_NE(separate, nullptr);
    delete separate;
}

TEST_F(ShaderBuildTest, TooManyStagesForTheDevice)
{
    IntShader* shader = Build(
        "Shader \"Stages\" { SubShader { Pass { SetTexture [_A] { } SetTexture [_B] { } SetTexture [_C] { } } } "
        "SubShader { Pass { Name \"Two\" SetTexture [_A] { } SetTexture [_B] { } } } }");
    ASSERT_NE(shader, nullptr);
    // The three-stage pass exceeds what the device offers, so its whole sub-shader is dropped,
    // while the two-stage one remains and gets its combiners.
    ASSERT_EQ(shader->GetSubShaderCount(), 1);
    EXPECT_EQ(shader->GetSubShader(0).GetPass(0)->GetName(), "TWO");
    EXPECT_NE(shader->GetSubShader(0).GetPass(0)->GetCombiners(), nullptr);
    delete shader;
}

TEST_F(ShaderBuildTest, GpuProgramsAreDeclinedOnThisDevice)
{
    // Unrecognised texts are reported only the first time they are seen, so earlier tests could
    // otherwise have used up the messages expected below.
    ResetDeviceProgramTexts();
    const char* headers[] = {"!!GLES", "!!ARBvp1.0", "3.0-!!ARBfp1.0", "!!GLSL", "vs_2_0", "ps_3_0", "vs_dx11",
                             "sce_fp_rsx", "vs_360"};
    for (const char* header : headers)
    {
        // Messages are cleared for each header so that the emptiness check concerns this build
        // alone. A declined kind drops its sub-shader silently, and the fixed-function one takes
        // its place.
        errors.Clear();
        IntShader* shader = Build(std::string("Shader \"G\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles\" { \"") +
                                  header + " body\" } } } } SubShader { Pass { Name \"Fixed\" } } }");
        ASSERT_NE(shader, nullptr) << header << Messages();
        ASSERT_EQ(shader->GetSubShaderCount(), 1) << header;
        EXPECT_EQ(shader->GetSubShader(0).GetPass(0)->GetName(), "FIXED") << header;
        EXPECT_TRUE(errors.IsEmpty()) << header << Messages();
        delete shader;
    }
    EXPECT_FALSE(DeviceAcceptsProgramText("!!GLES anything"));
    EXPECT_TRUE(DeviceAcceptsProgramText("plain words"));
    {
        LogCapture log(true);
        EXPECT_FALSE(DeviceAcceptsProgramText("!!ATIfs1.0 x"));
        EXPECT_NE(log.Console().find("@TODO: found ATIfs1.0 shader; those are not supported anymore\n"), std::string::npos);
    }

    // Texts of no known kind make the shader fail, the first time they are seen.
    IntShader* unknown = Build(
        "Shader \"U\" { SubShader { Pass { Program \"fp\" { SubProgram { \"mystery program text\" } } } } }");
    EXPECT_EQ(unknown, nullptr);
    // The message quotes the first ten characters, "mystery pr". Unlike a declined kind, this is
    // an error, and the build returns null.
    EXPECT_TRUE(HasMessage("Unrecognized program string: mystery pr ...")) << Messages();
    IntShader* empty = Build("Shader \"E\" { SubShader { Pass { Program \"fp\" { SubProgram { \"\" } } } } }");
    EXPECT_EQ(empty, nullptr);
    EXPECT_TRUE(HasMessage("Empty program string")) << Messages();
    {
        LogCapture log(true);
        IntShader* flagged = Build(
            "Shader \"X\" { SubShader { Pass { Program \"vp\" { SubProgram { \"!!error\" } } } } SubShader { Pass { } } }");
        // The error marker disables only the sub-shader containing it, so the second one still
        // gives a valid shader.
        ASSERT_NE(flagged, nullptr) << Messages();
        EXPECT_EQ(flagged->GetSubShaderCount(), 1);
        EXPECT_NE(log.Console().find("Shader had programs with errors, disabling subshader\n"), std::string::npos);
        delete flagged;
    }
    // A program all of whose sub-programs the platform filter dropped has none: unusable.
    IntShader* none = Build("Shader \"N\" { SubShader { Pass { Program \"vp\" { } } } SubShader { Pass { Name \"Then\" } } }");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetSubShader(0).GetPass(0)->GetName(), "THEN");
    delete none;
}

// Keywords are numbered in order of first use, after the built-in ones that end at 14. Names are
// case-sensitive, so "spot" is a new keyword at 15 although "SPOT" is 0, and asking again returns
// the same number.
TEST(ShaderPrograms, KeywordsAndBits)
{
    CleanupShaderKeywords();
    EXPECT_EQ(GetShaderKeywordIndex("SPOT"), 0);
    EXPECT_EQ(GetShaderKeywordIndex("SOFTPARTICLES_ON"), 14);
    EXPECT_EQ(GetShaderKeywordIndex("spot"), 15);
    EXPECT_EQ(GetShaderKeywordIndex("spot"), 15);
    for (int i = 16; i <= 30; ++i)
        EXPECT_EQ(GetShaderKeywordIndex(("KW" + std::to_string(i)).c_str()), i);
    // The table is full after index 30, so each further name gets 31 without being stored, and two
    // different names then share that value. Keywords already present still resolve to their own
    // index.
    EXPECT_EQ(GetShaderKeywordIndex("ONE_TOO_MANY"), 31);
    EXPECT_EQ(GetShaderKeywordIndex("ANOTHER"), 31);
    EXPECT_EQ(GetShaderKeywordIndex("KW30"), 30);
    // Cleaning up discards the added names but leaves the built-in ones available.
    CleanupShaderKeywords();
    EXPECT_EQ(GetShaderKeywordIndex("SHADOWS_SCREEN"), 7);

    // Four set bits in each of four bytes: 4 x 4 = 16. The later values cover no bits, all bits,
    // and just the two end bits.
    EXPECT_EQ(CountBits(0xF0F0F0F0u), 16);
    EXPECT_EQ(CountBits(0), 0);
    EXPECT_EQ(CountBits(0xFFFFFFFFu), 32);
    EXPECT_EQ(CountBits(0x80000001u), 2);
}
}
