// Golden parse dumps of whole shaders of the kinds the engine's own built-in shaders are: a
// vertex-lit textured shader, a blended particle shader in a Category with two sub-shaders, and a
// refraction shader with a grab pass, GPU programs, a use-pass and a dependency.
#include "External/kesrel/Library/ShaderParser.h"
#include "ParseDump.h"
#include "ScanHelpers.h"

#include <gtest/gtest.h>

using namespace Kesrel;

namespace
{
// One shader text and the exact dump expected of its tree, including the final newline.
struct Golden
{
    // Ends at its terminator, since the test measures it with strlen.
    const char* text;
    // In the second shader the commands stand in the Category, so the passes of both sub-shaders
    // print the same state. Blend SrcAlpha OneMinusSrcAlpha names one pair of factors, which is
    // used for alpha as well and prints 5 10 5 10. The fog color (0,0,0,0) is printed because the
    // default is a property reference. Binding texcoord yields target 4 and the invalid mark, yet
    // the error text is still expected to be empty.
    const char* dump;
};

// In the first shader, Combine texture * primary DOUBLE gives 0x02010103: scale 2, texture 01,
// multiply 01, primary 03. Its alpha half, texture * constant, uses the alpha operand codes and
// gives 0x01050106, with 05 for texture and 06 for constant. Pass lines follow the order of the
// state dump, not of the source, so Shininess comes before Diffuse, and a command that restates a
// default, such as ZTest LEqual in the third shader, leaves no line.
const Golden kGoldens[] = {
    {R"shader(Shader "Tolvu/VertexLit" {
Properties {
    _Color ("Main Color", Color) = (1,1,1,1)
    _Emission ("Emissive Color", Color) = (0,0,0,0)
    _Shininess ("Shininess", Range (0.01, 1)) = 0.7
    _MainTex ("Base (RGB)", 2D) = "white" {}
}
SubShader {
    Tags { "RenderType" = "Opaque" }
    LOD 100
    Pass {
        Name "BASE"
        Material {
            Diffuse [_Color]
            Ambient [_Color]
            Shininess [_Shininess]
            Emission [_Emission]
        }
        Lighting On
        SeparateSpecular On
        SetTexture [_MainTex] {
            constantColor [_Color]
            Combine texture * primary DOUBLE, texture * constant
        }
    }
}
Fallback "VertexLit", 1
}
)shader",
     "shader \"Tolvu/VertexLit\"\n"
     "fallback \"VertexLit\"\n"
     "property _Color \"Main Color\" Color (1,1,1,1)\n"
     "property _Emission \"Emissive Color\" Color (0,0,0,0)\n"
     "property _Shininess \"Shininess\" Range 0.7 [0.01,1]\n"
     "property _MainTex \"Base (RGB)\" Texture dim 2 default \"white\" texgen 0 matrix \"\"\n"
     "subshader lod 100 tags {RenderType=Opaque}\n"
     "  pass\n"
     "    name \"BASE\"\n"
     "    shininess [_Shininess]\n"
     "    lighting 1\n"
     "    diffuse [_Color]\n"
     "    ambient [_Color]\n"
     "    emission [_Emission]\n"
     "    separatespecular 1\n"
     "    tags {RenderType=Opaque}\n"
     "    lod 100\n"
     "    stage [_MainTex] color 0x02010103 alpha 0x01050106 constant [_Color]\n"},

    {R"shader(Shader "Tolvu/Particles/Alpha Blended" {
Properties {
    _TintColor ("Tint Color", Color) = (0.5,0.5,0.5,0.5)
    _MainTex ("Particle Texture", 2D) = "white" {}
    _Cutoff ("Alpha cutoff", Float) = 0.01
}
Category {
    Tags { "Queue"="Transparent" "IgnoreProjector"="True" }
    Blend SrcAlpha OneMinusSrcAlpha
    AlphaTest Greater [_Cutoff]
    ColorMask RGB
    Cull Off Lighting Off ZWrite Off Fog { Color (0,0,0,0) }
    BindChannels {
        Bind "Color", color
        Bind "Vertex", vertex
        Bind "TexCoord", texcoord
    }
    // Two stages where the device has them, one otherwise.
    SubShader {
        Pass {
            SetTexture [_MainTex] {
                constantColor [_TintColor]
                combine constant * primary
            }
            SetTexture [_MainTex] {
                combine texture * previous DOUBLE
            }
        }
    }
    SubShader {
        Pass {
            SetTexture [_MainTex] {
                combine texture * primary
            }
        }
    }
}
}
)shader",
     "shader \"Tolvu/Particles/Alpha Blended\"\n"
     "property _TintColor \"Tint Color\" Color (0.5,0.5,0.5,0.5)\n"
     "property _MainTex \"Particle Texture\" Texture dim 2 default \"white\" texgen 0 matrix \"\"\n"
     "property _Cutoff \"Alpha cutoff\" Float 0.01\n"
     "subshader lod 0 tags {Queue=Transparent IgnoreProjector=True}\n"
     "  pass\n"
     "    alphatest 5\n"
     "    alpharef [_Cutoff]\n"
     "    cull 0\n"
     "    zwrite 0\n"
     "    blend 5 10 5 10\n"
     "    colormask 14\n"
     "    fogcolor (0,0,0,0)\n"
     "    channels {1<-0 2<-2 4<-3 invalid}\n"
     "    tags {Queue=Transparent IgnoreProjector=True}\n"
     "    stage [_MainTex] color 0x01020103 alpha 0x01020103 constant [_TintColor]\n"
     "    stage [_MainTex] color 0x02010100 alpha 0x02010100\n"
     "subshader lod 0 tags {Queue=Transparent IgnoreProjector=True}\n"
     "  pass\n"
     "    alphatest 5\n"
     "    alpharef [_Cutoff]\n"
     "    cull 0\n"
     "    zwrite 0\n"
     "    blend 5 10 5 10\n"
     "    colormask 14\n"
     "    fogcolor (0,0,0,0)\n"
     "    channels {1<-0 2<-2 4<-3 invalid}\n"
     "    tags {Queue=Transparent IgnoreProjector=True}\n"
     "    stage [_MainTex] color 0x01010103 alpha 0x01010103\n"},

    {R"shader(Shader "Tolvu/Refraction" {
Properties {
    _BumpAmt ("Distortion", Range (0, 128)) = 10
    _Offset ("Offset", Vector) = (0.5, 0.5, 0)
    _Cube ("Reflection", Cube) = "_Skybox" { TexGen CubeReflect }
}
SubShader {
    Tags { "Queue" = "Transparent+10" }
    GrabPass { Name "BASE" Tags { "LightMode" = "Always" } }
    Pass {
        Name "Refract"
        ZTest LEqual
        Offset -1, -1
        ColorMaterial AmbientAndDiffuse
        Program "vp" {
            SubProgram "gles " {
                Keywords { "REFRACT_ON" }
                Bind "vertex" Vertex
                Bind "texcoord" TexCoord0
                Matrix 0 [_Object2World]
                Vector 4 [_BumpAmt]
                "!!GLES
void main() {}"
            }
            SubProgram "opengl " { "!!ARBvp1.0 END" }
        }
        Program "fp" {
            SubProgram {
                Vector 0 [_Offset]
                SetTexture 0 [_GrabTexture] 2D
                SetTexture [_Cube] Cube
            }
        }
        SetTexture [_Cube] { Combine texture + primary, previous }
    }
    UsePass "Tolvu/VertexLit/BASE"
}
Dependency "BaseShader" = "Tolvu/VertexLit"
Fallback Off
}
)shader",
     "shader \"Tolvu/Refraction\"\n"
     "fallback off\n"
     "property _BumpAmt \"Distortion\" Range 10 [0,128]\n"
     "property _Offset \"Offset\" Vector (0.5,0.5,0,1)\n"
     "property _Cube \"Reflection\" Texture dim 4 default \"_Skybox\" texgen 4 matrix \"\"\n"
     "dependency \"BaseShader\" = \"Tolvu/VertexLit\"\n"
     "subshader lod 0 tags {Queue=Transparent+10}\n"
     "  grabpass name \"BASE\" tags {LightMode=Always}\n"
     "  pass\n"
     "    name \"REFRACT\"\n"
     "    offset -1 -1\n"
     "    colormaterial 2\n"
     "    tags {Queue=Transparent+10}\n"
     "    stage [_Cube] color 0x01010203 alpha 0x01040004\n"
     "    program vp\n"
     "      subprogram text \"!!GLES\nvoid main() {}\" keywords 0x00000001 channels {1<-0 5<-3}"
     " vector _BumpAmt 4 4 matrix _Object2World 0 4\n"
     "      subprogram text \"!!ARBvp1.0 END\"\n"
     "    program fp\n"
     "      subprogram text \"\" vector _Offset 0 4 texture _GrabTexture 0 2 texture _Cube 1 4\n"
     "  usepass \"Tolvu/VertexLit/BASE\"\n"},
};
}

// The third shader exercises the sub-programs. REFRACT_ON is the first keyword, index 0, so its
// mask is 0x00000001. The _Cube texture has no slot number and gets 1, its place after
// _GrabTexture, and prints 1 4 with 4 for Cube. The vector (0.5, 0.5, 0) is filled up with 1, and
// the pass name Refract is raised to upper case.
TEST(ShaderParserGolden, WholeShaders)
{
    for (const Golden& golden : kGoldens)
    {
        // Fresh tables for each shader keep IDs and spellings from carrying over. The object is
        // declared before the tree, so it is destroyed after it, and DumpShader below looks names
        // up in its tables.
        TestShaderNames names;
        ShaderErrors errors;
        // Renderer kind 7 keeps both the gles and the opengl sub-program, which is why the third
        // dump lists two under vp.
        std::unique_ptr<ParserShader> tree = ParseShaderText(golden.text, strlen(golden.text), 7, errors);
        // A null tree cannot be dumped, so this stops the whole test, later shaders included; the
        // two checks below report a mismatch and go on to the next shader.
        ASSERT_TRUE(tree) << ErrorsToText(errors);
        // Checked apart from the tree because a parse can return a tree and still record errors.
        EXPECT_EQ(ErrorsToText(errors), "");
        EXPECT_EQ(DumpShader(*tree), golden.dump);
    }
}
