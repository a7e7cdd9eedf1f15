// The grammar, the parse tree and the render-state commands, shown through a text dump of the
// tree. Expected dumps are written from the language's tables by hand.
#include "External/kesrel/Library/ShaderParser.h"
#include "ParseDump.h"
#include "ScanHelpers.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kesrel;

namespace
{
// Renderer kind of this system's device: every sub-program is kept.
const int kThisDevice = 7;

// The outcome of one parse held as plain values, so it can be checked after the tree, the error
// set and the owner of the name tables are gone.
struct Parsed
{
    // Says that a tree came back, not that the error set is empty: an #error directive or a bad
    // channel binding leaves this true.
    bool ok = false;
    std::string dump;
    std::string errors;
};

// Installs fresh name tables before parsing and renders everything before their owner goes away,
// so each call numbers properties, tags and keywords from 0 and calls do not influence one
// another's names.
Parsed Parse(const std::string& text, int rendererKind = kThisDevice, bool fullStates = false)
{
    TestShaderNames names;
    ShaderErrors errors;
    std::unique_ptr<ParserShader> tree = ParseShaderText(text.data(), text.size(), rendererKind, errors);
    Parsed result;
    result.ok = tree != nullptr;
    result.dump = tree ? DumpShader(*tree, fullStates) : "null";
    result.errors = ErrorsToText(errors);
    return result;
}

// What the commands change in the state of the one pass they stand in.
std::string PassState(const std::string& commands)
{
    const Parsed parsed = Parse("Shader \"S\" { SubShader { Pass { " + commands + " } } }");
    EXPECT_TRUE(parsed.ok) << commands << "\n" << parsed.errors;
    EXPECT_EQ(parsed.errors, "") << commands;
    // The head holds the sub-shader's lod 0 and empty tags, so this also shows that LOD or Tags
    // inside the pass does not reach the sub-shader. A different tree is returned as text, which
    // makes the caller's comparison fail and print it.
    const std::string head = "shader \"S\"\nsubshader lod 0 tags {}\n  pass\n";
    if (parsed.dump.compare(0, head.size(), head) != 0)
        return "unexpected tree:\n" + parsed.dump;
    // What remains are the pass's own lines; an empty result means that the commands left the
    // state equal to the root defaults, as after Lighting True Lighting False.
    return parsed.dump.substr(head.size());
}

// The stage lines of a pass that holds only the given stages.
std::string Stages(const std::string& stages)
{
    return PassState(stages);
}

std::string SyntaxErrorAt(int line)
{
    return std::to_string(line) + ":E:Parse error: syntax error";
}
}

TEST(ShaderParser, OneEmptyPassHasTheRootDefaultState)
{
    // With full states every field is printed, which fixes the baseline the other tests measure
    // against: a ztest of 4, a cull of 2 or a colormask of 15 stays out of their dumps. Fog start,
    // end, density and color default to property references, and fogmode -1 is what Mode Global
    // returns to.
    const Parsed parsed = Parse("Shader \"A\" { SubShader { Pass { } } }", kThisDevice, true);
    ASSERT_TRUE(parsed.ok) << parsed.errors;
    EXPECT_EQ(parsed.errors, "");
    EXPECT_EQ(parsed.dump,
              "shader \"A\"\n"
              "subshader lod 0 tags {}\n"
              "  pass\n"
              "    name \"\"\n"
              "    ztest 4\n"
              "    alphatest 0\n"
              "    alpharef 0\n"
              "    shininess 0\n"
              "    cull 2\n"
              "    zwrite 1\n"
              "    lighting 0\n"
              "    alphatomask 0\n"
              "    blend 1 0 1 0\n"
              "    colormask 15\n"
              "    color (0,0,0,1)\n"
              "    diffuse (0,0,0,1)\n"
              "    ambient (0,0,0,1)\n"
              "    specular (0,0,0,1)\n"
              "    emission (0,0,0,1)\n"
              "    separatespecular 0\n"
              "    fogstart [tolvu_FogStart]\n"
              "    fogend [tolvu_FogEnd]\n"
              "    fogdensity [tolvu_FogDensity]\n"
              "    fogcolor [tolvu_FogColor]\n"
              "    fogmode -1\n"
              "    offset 0 0\n"
              "    colormaterial 0\n"
              "    channels {}\n"
              "    tags {}\n"
              "    lod 0\n");
    EXPECT_EQ(GetCurrentShaderName(), "A");
}

// A shader without sub-shaders is accepted, whereas a SubShader without a pass is a syntax error
// in the table further down. Keywords match in upper, lower or mixed case, and Off and False both
// store 0.
TEST(ShaderParser, EmptyBodyAndKeywordCase)
{
    EXPECT_EQ(Parse("Shader \"Empty\" { }").dump, "shader \"Empty\"\n");
    EXPECT_EQ(Parse("shader \"a\" { subshader { pass { zwrite off } } }").dump,
              "shader \"a\"\nsubshader lod 0 tags {}\n  pass\n    zwrite 0\n");
    EXPECT_EQ(Parse("SHADER \"a\" { SUBSHADER { PASS { ZWRITE FALSE } } }").dump,
              "shader \"a\"\nsubshader lod 0 tags {}\n  pass\n    zwrite 0\n");
}

TEST(ShaderParser, StateCommands)
{
    // Expected lines follow the order of the state dump, so Shininess comes before Ambient however
    // the Material block orders them. LOD numbers are cut toward zero: 200.9 gives 200 and -3.5
    // gives -3. A color with three components gets an alpha of 1. AlphaTest Off resets the
    // comparison to 0 but keeps the reference, so alpharef [_Cutoff] still prints.
    struct Case
    {
        // Within one Tags block the last value for a name wins, while a later block cannot change
        // a name already set: Geometry then Overlay gives Overlay, and Background in the second
        // block is ignored though its new name A is added.
        const char* commands;
        // Channel targets are numbered vertex 1, color 2, normal 3, texcoord 4, texcoord0 5 and
        // upward; Attr0 is 13, so Attr15 is 13 + 15 = 28.
        const char* state;
    } cases[] = {
        {"Name \"base\"", "    name \"BASE\"\n"},
        {"LOD 200.9", "    lod 200\n"},
        {"LOD -3.5", "    lod -3\n"},
        {"Color (1, 0.5, 0.25)", "    color (1,0.5,0.25,1)\n"},
        {"Color (1, [_A], 0, [_B])", "    color (1,[_A],0,[_B])\n"},
        {"Color [_Tint]", "    color [_Tint]\n"},
        {"Lighting On", "    lighting 1\n"},
        {"Lighting True Lighting False", ""},
        {"SeparateSpecular On", "    separatespecular 1\n"},
        {"ZWrite Off", "    zwrite 0\n"},
        {"AlphaToMask True", "    alphatomask 1\n"},
        {"ZTest Never", "    ztest 1\n"},
        {"ZTest Less", "    ztest 2\n"},
        {"ZTest Equal", "    ztest 3\n"},
        {"ZTest Greater", "    ztest 5\n"},
        {"ZTest NotEqual", "    ztest 6\n"},
        {"ZTest GEqual", "    ztest 7\n"},
        {"ZTest Always", "    ztest 8\n"},
        {"ZTest True", ""},
        {"ZTest Off", "    ztest 0\n"},
        {"AlphaTest Greater [_Cutoff]", "    alphatest 5\n    alpharef [_Cutoff]\n"},
        {"AlphaTest Greater [_Cutoff] AlphaTest Off", "    alpharef [_Cutoff]\n"},
        {"AlphaTest LEqual 0.5", "    alphatest 4\n    alpharef 0.5\n"},
        {"ColorMaterial Emission", "    colormaterial 1\n"},
        {"ColorMaterial AmbientAndDiffuse", "    colormaterial 2\n"},
        {"ColorMask RGB", "    colormask 14\n"},
        {"ColorMask 0", "    colormask 0\n"},
        {"ColorMask A", "    colormask 1\n"},
        {"Cull Front", "    cull 1\n"},
        {"Cull Off", "    cull 0\n"},
        {"Cull Off Cull Back", ""},
        {"Blend SrcAlpha OneMinusSrcAlpha", "    blend 5 10 5 10\n"},
        {"Blend One One, Zero One", "    blend 1 1 0 1\n"},
        {"Blend DstColor SrcColor, OneMinusDstColor OneMinusSrcColor", "    blend 2 3 4 6\n"},
        {"Blend DstAlpha OneMinusDstAlpha, SrcAlphaSaturate ConstantColor", "    blend 7 8 9 11\n"},
        {"Blend OneMinusConstantColor ConstantAlpha, OneMinusConstantAlpha Zero", "    blend 12 13 14 0\n"},
        {"Blend SrcAlpha One Blend Off", ""},
        {"Offset -1, -1", "    offset -1 -1\n"},
        {"Offset 0.5, 2", "    offset 0.5 2\n"},
        {"Tags { Queue = Geometry Queue = Overlay } Tags { \"Queue\" = \"Background\" \"A\" = \"B\" }",
         "    tags {Queue=Overlay A=B}\n"},
        // A material block changes only what it names.
        {"Material { Diffuse (1, 0, 0, 0.5) }", "    diffuse (1,0,0,0.5)\n"},
        {"Material { Ambient [_Color] Specular (1, 1, 1) Emission (0.5, 0.5, 0.5, 0) Shininess [_Shininess] }",
         "    shininess [_Shininess]\n    ambient [_Color]\n    specular (1,1,1,1)\n    emission (0.5,0.5,0.5,0)\n"},
        {"Material { Shininess 0.25 }", "    shininess 0.25\n"},
        {"Material { }", ""},
        // A fog block likewise.
        {"Fog { Mode Off }", "    fogmode 0\n"},
        {"Fog { Color (1, 1, 1, 1) Mode Exp2 Density 0.5 Range 1, 100 }",
         "    fogstart 1\n    fogend 100\n    fogdensity 0.5\n    fogcolor (1,1,1,1)\n    fogmode 3\n"},
        {"Fog { Density [_D] Range [_S], [_E] Mode Linear }",
         "    fogstart [_S]\n    fogend [_E]\n    fogdensity [_D]\n    fogmode 1\n"},
        {"Fog { Mode Exp } Fog { Color [_FogTint] }", "    fogcolor [_FogTint]\n    fogmode 2\n"},
        {"Fog { Mode Exp } Fog { Mode Global }", ""},
        {"BindChannels { Bind \"Vertex\", vertex Bind \"texcoord\", texcoord0 }", "    channels {1<-0 5<-3}\n"},
        {"BindChannels { Bind \"normal\", normal Bind \"tangent\", texcoord2 Bind \"texcoord1\", texcoord1 }",
         "    channels {3<-1 6<-4 7<-5}\n"},
        {"BindChannels { Bind \"color\", color Bind \"texcoord\", texcoord Bind \"tangent\", Attr15 }",
         "    channels {2<-2 4<-3 28<-5 invalid}\n"},
        // An attribute bound to an unknown name changes nothing.
        {"BindChannels { Bind \"vertex\", vertex } BindChannels { Bind \"other\", Attr0 Bind \"color\", color0 }",
         "    channels {1<-0 2<-2}\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PassState(c.commands), c.state) << c.commands;
}

TEST(ShaderParser, InvalidChannelBindingIsAnErrorThatDoesNotStopTheParse)
{
    const Parsed parsed =
        Parse("Shader \"S\" { SubShader { Pass { BindChannels { Bind \"normal\", color Bind \"vertex\", vertex } } } }");
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.errors, "0:E:Invalid channel binding (1 to 2)");
    EXPECT_EQ(parsed.dump, "shader \"S\"\nsubshader lod 0 tags {}\n  pass\n    channels {1<-0}\n");
}

// Operand codes are previous 0, texture 1, constant 2 and primary 3; the alpha form adds 4 and a
// leading One - adds 8, so One - Primary Alpha is 3 + 4 + 8 = 0x0f.
TEST(ShaderParser, CombinerForms)
{
    // Code bytes (scale, first operand, operation, second operand) from the combiner table.
    struct Case
    {
        // With three operands the operation byte also holds the middle operand: for texture *
        // Primary Alpha + constant Double, 0x0201a702 is scale 2, texture 01, a0 for multiply and
        // add joined with 07 for Primary Alpha, and constant 02.
        const char* combine;
        uint32_t color;
        // Equal to the color code when one combiner is written, since it then serves both. After a
        // comma the second combiner stands here instead, so texture becomes 0x01050004, with 05
        // for texture alpha and 04 for previous alpha in the second operand's place.
        uint32_t alpha;
    } cases[] = {
        {"texture", 0x01010000, 0x01010000},
        {"Previous Alpha", 0x01040000, 0x01040000},
        {"texture Double", 0x02010000, 0x02010000},
        {"texture * primary Double", 0x02010103, 0x02010103},
        {"texture * primary Quad", 0x04010103, 0x04010103},
        {"texture + primary", 0x01010203, 0x01010203},
        {"texture + - primary", 0x01010303, 0x01010303},
        {"texture - primary", 0x01010403, 0x01010403},
        {"texture Dot3 primary", 0x01010603, 0x01010603},
        {"texture Dot3RGBA primary Quad", 0x04010703, 0x04010703},
        {"texture Lerp (constant) previous", 0x01018200, 0x01018200},
        {"texture Lerp (Texture Alpha) previous", 0x01018500, 0x01018500},
        {"texture * constant + previous", 0x0101a200, 0x0101a200},
        {"texture * constant + - primary", 0x0101c203, 0x0101c203},
        {"texture * constant - primary", 0x0101e203, 0x0101e203},
        {"texture * Primary Alpha + constant Double", 0x0201a702, 0x0201a702},
        {"One - texture", 0x01090000, 0x01090000},
        {"texture * One - Primary Alpha", 0x0101010f, 0x0101010f},
        {"One - previous Lerp (primary) One - constant", 0x0108830a, 0x0108830a},
        // The second combiner gets both operands in their alpha forms.
        {"texture * primary, texture", 0x01010103, 0x01050004},
        {"previous, constant * primary Double", 0x01000000, 0x02060107},
        {"texture, One - texture", 0x01010000, 0x010d0004},
    };
    for (const Case& c : cases)
    {
        char expected[128];
        snprintf(expected, sizeof(expected), "    stage [_T] color 0x%08x alpha 0x%08x\n", c.color, c.alpha);
        EXPECT_EQ(Stages(std::string("SetTexture [_T] { Combine ") + c.combine + " }"), expected) << c.combine;
    }
}

// A stage without Combine gets the codes of Combine texture, texture. That differs from a single
// Combine texture, whose alpha code is 0x01010000. When Combine is repeated the last one replaces
// the earlier, so constant followed by previous leaves 0x01000000 in both halves.
TEST(ShaderParser, TextureStages)
{
    EXPECT_EQ(Stages("SetTexture [_MainTex]"), "    stage [_MainTex] color 0x01010000 alpha 0x01050004\n");
    EXPECT_EQ(Stages("SetTexture [_MainTex] { }"), "    stage [_MainTex] color 0x01010000 alpha 0x01050004\n");
    EXPECT_EQ(Stages("SetTexture [_A] { ConstantColor (1, 0, 0, 1) Matrix [_Rotation] } SetTexture [_B]"),
              "    stage [_A] color 0x01010000 alpha 0x01050004 matrix [_Rotation] constant (1,0,0,1)\n"
              "    stage [_B] color 0x01010000 alpha 0x01050004\n");
    EXPECT_EQ(Stages("SetTexture [_A] { ConstantColor [_Tint] Combine constant Combine previous }"),
              "    stage [_A] color 0x01000000 alpha 0x01000000 constant [_Tint]\n");
    // State commands come first; the stage keeps them.
    EXPECT_EQ(Stages("ZWrite Off SetTexture [_A] SetTexture [_A]"),
              "    zwrite 0\n    stage [_A] color 0x01010000 alpha 0x01050004\n"
              "    stage [_A] color 0x01010000 alpha 0x01050004\n");
}

TEST(ShaderParser, Properties)
{
    // Properties keep their source order and a repeated name is not merged, so _R appears twice. A
    // Float given three numbers is stored as a Vector, missing fourth components become 1, and
    // Rect shares dimension 2 with 2D. The property without an options block comes last because a
    // Color property after one is a syntax error, as the table of bad texts shows.
    const Parsed parsed = Parse(
        "Shader \"P\" { Properties {\n"
        "  _C (\"c\", Color) = (1, 0.5, 0, 0.25)\n"
        "  _C3 (\"c3\", Color) = (1, 1, 1)\n"
        "  _V (\"v\", Vector) = (1, 2, 3, 4)\n"
        "  _V3 (\"v3\", Vector) = (1, 2, 3)\n"
        "  _F (\"f\", Float) = 2.5\n"
        "  _FV (\"fv\", Float) = (1, 2, 3)\n"
        "  _R (\"r\", Range (0.01, 1)) = 0.7\n"
        "  _R (\"again\", Range (-1, 1)) = -0.5\n"
        "  _T (\"t\", 2D) = \"white\" { TexGen SphereMap }\n"
        "  _T3 (\"t3\", 3D) = \"black\" { }\n"
        "  _TC (\"tc\", Cube) = \"\" { TexGen CubeReflect Matrix [_Rot] LightmapMode 2D }\n"
        "  _TR (\"tr\", Rect) = \"gray\" { TexGen ObjectLinear }\n"
        "  _TA (\"ta\", Any) = \"bump\" { TexGen EyeLinear }\n"
        "  _TN (\"tn\", 2D) = \"\" { TexGen CubeNormal }\n"
        "  _TL (\"tl\", 2D) = \"last\"\n"
        "} }");
    ASSERT_TRUE(parsed.ok) << parsed.errors;
    EXPECT_EQ(parsed.dump,
              "shader \"P\"\n"
              "property _C \"c\" Color (1,0.5,0,0.25)\n"
              "property _C3 \"c3\" Color (1,1,1,1)\n"
              "property _V \"v\" Vector (1,2,3,4)\n"
              "property _V3 \"v3\" Vector (1,2,3,1)\n"
              "property _F \"f\" Float 2.5\n"
              "property _FV \"fv\" Vector (1,2,3,1)\n"
              "property _R \"r\" Range 0.7 [0.01,1]\n"
              "property _R \"again\" Range -0.5 [-1,1]\n"
              "property _T \"t\" Texture dim 2 default \"white\" texgen 1 matrix \"\"\n"
              "property _T3 \"t3\" Texture dim 3 default \"black\" texgen 0 matrix \"\"\n"
              "property _TC \"tc\" Texture dim 4 default \"\" texgen 4 matrix \"_Rot\"\n"
              "property _TR \"tr\" Texture dim 2 default \"gray\" texgen 2 matrix \"\"\n"
              "property _TA \"ta\" Texture dim 5 default \"bump\" texgen 3 matrix \"\"\n"
              "property _TN \"tn\" Texture dim 2 default \"\" texgen 5 matrix \"\"\n"
              "property _TL \"tl\" Texture dim 2 default \"last\" texgen 0 matrix \"\"\n");
}

TEST(ShaderParser, PassesFallbackAndDependencies)
{
    // A later Fallback replaces an earlier one, and the number after the comma leaves nothing in
    // the dump. In the grab pass the last Name wins and is raised to upper case, but the first
    // value of tag A stays: { A = B } followed by { A = C D = E } gives {A=B D=E}.
    const Parsed parsed = Parse(
        "Shader \"X\" {\n"
        "SubShader {\n"
        "  UsePass \"Other/BASE\"\n"
        "  GrabPass { }\n"
        "  GrabPass { Name \"grab\" Tags { A = B } Tags { A = C D = E } Name \"again\" }\n"
        "  Tags { Queue = Geometry }\n"
        "  GrabPass { Tags { F = G } }\n"
        "}\n"
        "Fallback \"First\"\n"
        "Fallback \"Diffuse\", 1\n"
        "Dependency \"BaseMap\" = \"Diffuse\"\n"
        "Dependency \"Detail\" = \"Other\"\n"
        "}");
    ASSERT_TRUE(parsed.ok) << parsed.errors;
    // Grab passes inherit no tags.
    EXPECT_EQ(parsed.dump,
              "shader \"X\"\n"
              "fallback \"Diffuse\"\n"
              "dependency \"BaseMap\" = \"Diffuse\"\n"
              "dependency \"Detail\" = \"Other\"\n"
              "subshader lod 0 tags {Queue=Geometry}\n"
              "  usepass \"Other/BASE\"\n"
              "  grabpass name \"\" tags {}\n"
              "  grabpass name \"AGAIN\" tags {A=B D=E}\n"
              "  grabpass name \"\" tags {F=G}\n");
    // Off sets its own flag and does not erase the name given before it, so both lines are
    // printed.
    EXPECT_EQ(Parse("Shader \"X\" { Fallback \"Diffuse\" Fallback Off }").dump, "shader \"X\"\nfallback \"Diffuse\"\nfallback off\n");
}

TEST(ShaderParser, ScopesInheritTheStateInForceWhereTheyOpen)
{
    // A command affects the scopes opened after it.
    EXPECT_EQ(Parse("Shader \"S\" { SubShader { Pass { } ZWrite Off Pass { } } }").dump,
              "shader \"S\"\nsubshader lod 0 tags {}\n  pass\n  pass\n    zwrite 0\n");
    // The second pass turns ZWrite back to its default of 1, so just the inherited LOD is printed.
    // The sub-shader after the Category shows lod 0 and a pass without lines, since the Category's
    // state ended with its brace.
    EXPECT_EQ(Parse("Shader \"S\" { Category { ZWrite Off LOD 300 SubShader { Pass { } Pass { ZWrite On } } } "
                    "SubShader { Pass { } } }")
                  .dump,
              "shader \"S\"\n"
              "subshader lod 300 tags {}\n  pass\n    zwrite 0\n    lod 300\n  pass\n    lod 300\n"
              "subshader lod 0 tags {}\n  pass\n");
    // Tags of the enclosing scope keep their values; the sub-shader takes its scope's tags and
    // LOD wherever they stand among its passes.
    EXPECT_EQ(Parse("Shader \"S\" { Category { Tags { Queue = Geometry } SubShader { Tags { Queue = Transparent "
                    "RenderType = Opaque } Pass { } LOD 50 Pass { } } } }")
                  .dump,
              "shader \"S\"\n"
              "subshader lod 50 tags {Queue=Geometry RenderType=Opaque}\n"
              "  pass\n    tags {Queue=Geometry RenderType=Opaque}\n"
              "  pass\n    tags {Queue=Geometry RenderType=Opaque}\n    lod 50\n");
    // Nested categories each add their own state; a pass's own commands stay in that pass.
    EXPECT_EQ(Parse("Shader \"S\" { Category { Cull Off Category { Blend One One SubShader { Pass { Name \"p\" } } } "
                    "SubShader { Pass { } } } }")
                  .dump,
              "shader \"S\"\n"
              "subshader lod 0 tags {}\n  pass\n    name \"P\"\n    cull 0\n    blend 1 1 1 1\n"
              "subshader lod 0 tags {}\n  pass\n    cull 0\n");
}

TEST(ShaderParser, ProgramsAndSubPrograms)
{
    // The second vp block is the one kept. Within it the later Keywords replaces the earlier: B, A
    // and C get indices 0, 1 and 2, so the mask is 1 << 2 = 4. The last string becomes the text.
    // Parameters after ConstBuffer go into that buffer, those before it to the sub-program. Sizes
    // are cut to whole numbers, 64.5 to 64 and 3.9 to 3. _U has no slot number and gets 1, its
    // position in the list, not 3 as the next after slot 2.
    const std::string text =
        "Shader \"G\" { SubShader { Pass {\n"
        "Program \"vp\" { SubProgram \"gles\" { \"first\" } }\n"
        "Program \"vp\" {\n"
        "  SubProgram \"opengl gles\" {\n"
        "    Keywords { \"B\" \"A\" } Keywords { \"C\" }\n"
        "    Bind \"vertex\" Vertex Bind \"bogus\" Attr0 Bind \"NORMAL\" Color\n"
        "    Float 5 [_F] Vector 4 [_V] Matrix 0 [_M] Matrix 8 [_M3] 3.9\n"
        "    ConstBuffer \"cb\" 64.5 Float 1 [_InF] Matrix 2 [_InM] Vector 3 [_InV]\n"
        "    BindCB \"cb\" 1 BindCB \"other\" 2\n"
        "    \"text one\" \"text two\"\n"
        "    SetTexture 2 [_T] 2D SetTexture [_U] Cube\n"
        "  }\n"
        "  SubProgram \"opengl\" { \"skipped on gles\" Float 1 [_Skipped] }\n"
        "  SubProgram { }\n"
        "}\n"
        "Program \"fp\" { }\n"
        "} } }";
    // Kind 8 keeps gles and unmarked sub-programs, so the one for opengl is absent from the dump,
    // while opengl gles is kept since one matching name is enough.
    const Parsed parsed = Parse(text, 8);
    ASSERT_TRUE(parsed.ok) << parsed.errors;
    EXPECT_EQ(parsed.errors, "15:E:Shader program of type 'vp' already exists");
    EXPECT_EQ(parsed.dump,
              "shader \"G\"\n"
              "subshader lod 0 tags {}\n"
              "  pass\n"
              "    program vp\n"
              "      subprogram text \"text two\" keywords 0x00000004 channels {1<-0 2<-1 13<--1 invalid}"
              " vector _F 5 1 vector _V 4 4 matrix _M 0 4 matrix _M3 8 3 texture _T 2 2 texture _U 1 4"
              " cb \"cb\" 64 { vector _InF 1 1 vector _InV 3 4 matrix _InM 2 4 } bindcb \"cb\" 1 bindcb \"other\" 2\n"
              "      subprogram text \"\"\n"
              "    program fp\n");
}

TEST(ShaderParser, ProgramKindsAndSlots)
{
    const Parsed unknown = Parse("Shader \"G\" { SubShader { Pass {\nProgram \"gp\" { SubProgram { \"x\" } }\n} } }");
    ASSERT_TRUE(unknown.ok);
    EXPECT_EQ(unknown.errors, "2:E:Shader program had errors");
    EXPECT_EQ(unknown.dump, "shader \"G\"\nsubshader lod 0 tags {}\n  pass\n");
    // Opening a pass clears what a Category or SubShader program left behind.
    const Parsed outside = Parse("Shader \"G\" { SubShader { Program \"vp\" { SubProgram { \"x\" } } Pass { } } }");
    ASSERT_TRUE(outside.ok);
    EXPECT_EQ(outside.errors, "");
    EXPECT_EQ(outside.dump, "shader \"G\"\nsubshader lod 0 tags {}\n  pass\n");
}

TEST(ShaderParser, SubProgramsByRendererKind)
{
    // Which of the platform strings "opengl", "gles", "d3d9 d3d11", "xbox360 ps3" and none each
    // renderer kind keeps (by the text each holds: "d3d9 d3d11" is kept for d3d11 too).
    struct Case
    {
        int kind;
        // The kept texts in source order, joined by spaces. Each sub-program's text is a label for
        // its platform string, so the dump itself tells which ones survived.
        const char* kept;
    } cases[] = {
        {0, "opengl none"}, {1, "d3d9 none"}, {2, "d3d9 none"}, {3, "ps3 none"},
        {4, "opengl gles d3d9 ps3 none"}, {5, "none"}, {6, "ps3 none"}, {7, "opengl gles d3d9 ps3 none"},
        {8, "gles none"}, {9, "opengl gles d3d9 ps3 none"},
    };
    const std::string text =
        "Shader \"K\" { SubShader { Pass { Program \"vp\" {"
        " SubProgram \"opengl\" { \"opengl\" } SubProgram \"gles\" { \"gles\" }"
        " SubProgram \"d3d9 d3d11\" { \"d3d9\" } SubProgram \"xbox360 ps3\" { \"ps3\" } SubProgram { \"none\" } } } } }";
    for (const Case& c : cases)
    {
        const Parsed parsed = Parse(text, c.kind);
        ASSERT_TRUE(parsed.ok) << c.kind;
        std::string kept;
        // The 6 skips the word text, a space and the opening quote, and the next quote ends the
        // label, which works because no label contains one. A word such as texture does not match,
        // since a space and a quote must follow text.
        for (size_t at = parsed.dump.find("text \""); at != std::string::npos; at = parsed.dump.find("text \"", at + 1))
        {
            const size_t start = at + 6;
            kept += (kept.empty() ? "" : " ") + parsed.dump.substr(start, parsed.dump.find('"', start) - start);
        }
        EXPECT_EQ(kept, c.kept) << "renderer kind " << c.kind;
    }
}

TEST(ShaderParser, SyntaxErrorsFailAtTheFirstBadTokenWithItsLine)
{
    struct Case
    {
        const char* text;
        int line;
    } cases[] = {
        {"Shader \"A\" { SubShader { } }", 1},
        {"Shader \"A\" {\nSubShader {\nPass { }\nTags { A = B }\n}\n}", 5},
        {"Shader \"A\" { }\n\nextra", 3},
        {"Shader \"A\" { SubShader { Pass { } }\n\n", 3},
        {"Shader \"A\" {\nCategory { Pass { } } }", 2},
        {"Shader \"A\" { SubShader { Pass {\nSetTexture [_T] { }\nZWrite Off } } }", 3},
        {"Shader \"A\" { SubShader { Pass { Tags { A = \"B\" } } } }", 1},
        {"Shader \"A\" { SubShader { Pass { SetTexture [_T] { Combine texture Lerp (One - texture) previous } } } }", 1},
        {"Shader \"A\" { SubShader { Pass { BindChannels { } } } }", 1},
        {"Shader \"A\" { SubShader { Pass { Offset 1 } } }", 1},
        {"Shader \"A\" { SubShader { Pass { Blend One } } }", 1},
        {"Shader \"A\" { SubShader { Pass { ColorMask Off } } }", 1},
        {"Shader \"A\" { Fallback }", 1},
        {"Shader \"A\" { Fallback Off\nProperties { } }", 2},
        {"Shader \"A\" { Properties { _X (\"x\", Int) = 1 } }", 1},
        {"Shader \"A\" { Properties { _X (\"x\", Color) = (1, 2) } }", 1},
        // The texture vocabulary is still on after a texture property without an options block.
        {"Shader \"A\" { Properties { _T (\"t\", 2D) = \"white\"\n_C (\"c\", Color) = (1, 1, 1) } }", 2},
        {"Shader \"A\" { SubShader { Pass { Program \"vp\" { SubProgram { Float [_F] } } } } }", 1},
        {"Shader \"A\" { SubShader { Pass { \xC3\xA9 } } }", 1},
        {"Shader A { }", 1},
        {"", 1},
        // The scanner's comment error ends the input early.
        {"Shader \"A\" { SubShader { Pass {\n/* never closed\n", 3},
    };
    for (const Case& c : cases)
    {
        const Parsed parsed = Parse(c.text);
        EXPECT_FALSE(parsed.ok) << c.text;
        EXPECT_EQ(parsed.dump, "null");
        std::string expected = SyntaxErrorAt(c.line);
        // This row yields two entries on the same line: the unclosed comment, then the syntax
        // error from the input that ended there.
        if (strstr(c.text, "/*"))
            expected = std::to_string(c.line) + ":E:Parse error: Block comment not closed (EOF in comment)\n" + expected;
        EXPECT_EQ(parsed.errors, expected) << c.text;
    }
}

TEST(ShaderParser, NoRecoveryPastTheFirstSyntaxError)
{
    // Later faults, even a second program error, are never reached.
    const Parsed parsed = Parse("Shader \"A\" { SubShader { Pass { Program \"xx\" { } ZWrite Maybe } }\n"
                                "Cull Sideways\n Program \"yy\" { } }");
    EXPECT_FALSE(parsed.ok);
    EXPECT_EQ(parsed.errors, SyntaxErrorAt(1) + "\n1:E:Shader program had errors");
}

TEST(ShaderParser, TextAfterTheClosingBraceEndsAtAHighByte)
{
    // A byte from 0x80 up reads as the end of the input, so what follows it is never seen.
    const Parsed parsed = Parse("Shader \"A\" { } \xC3\xA9 anything");
    EXPECT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.errors, "");
    // The length is passed because building the string from a bare literal would stop at the zero
    // byte. 25 is 14 characters, the zero byte, 9 more characters and the literal's own
    // terminator. A zero byte after the shader does not spoil the parse either.
    EXPECT_EQ(Parse(std::string("Shader \"A\" { }\0 anything", 25)).ok, true);
}

TEST(ShaderParser, DirectivesAddTheirEntriesToATreeThatStillParses)
{
    const Parsed parsed = Parse("Shader \"A\" {\n#warning check this\n#line 100\nSubShader { Pass { } }\n"
                                "#error broken\nFallback Off }");
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.errors, "2:W:check this\n101:E:broken");
}

TEST(ShaderParser, NestingPastTheStackLimitFailsWithMemoryExhausted)
{
    // The shader holds 5 stack entries and each Category 4: 2498 nested categories fit in
    // 10000 entries (5 + 4 * 2498 = 9997), the next one does not.
    auto nested = [](int depth) {
        // Each Category goes on its own line after the shader's line, so the nth one is on line n
        // + 1 and the reported line tells the depth reached.
        std::string text = "Shader \"N\" {\n";
        for (int i = 0; i < depth; ++i)
            text += "Category {\n";
        text += "SubShader { Pass { } }";
        for (int i = 0; i < depth; ++i)
            text += "}";
        return text + " }";
    };
    const Parsed fits = Parse(nested(2498));
    EXPECT_TRUE(fits.ok);
    EXPECT_EQ(fits.errors, "");
    // This needs 5 + 4 * 2499 = 10001 entries, one past the limit.
    const Parsed over = Parse(nested(2499));
    EXPECT_FALSE(over.ok);
    // The failing Category's brace is on line 2 + 2498.
    EXPECT_EQ(over.errors, "2500:E:Parse error: memory exhausted");
    // Far deeper text fails the same way instead of exhausting the machine stack.
    const Parsed deep = Parse(nested(200000));
    EXPECT_FALSE(deep.ok);
    EXPECT_EQ(deep.errors, "2500:E:Parse error: memory exhausted");
}
