// Fuzz target for the shader language: random and mutated shader texts are scanned to the end,
// then parsed as this device's renderer kind and as another one that filters sub-programs.
// Besides the sanitizers' findings, a scanner that returns more tokens than the text has bytes
// (it would never end), a parse that fails without saying why, or one that leaves an error set
// installed aborts the run.
//
// Built with TOLVU_FUZZ_SEED_WRITER, the same source is a program that writes seed shaders
// into the folder it is given.
#include "External/kesrel/Library/ShaderErrors.h"
#include "External/kesrel/Library/ShaderParser.h"
#include "External/kesrel/Library/ShaderScanner.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
const char* const kSeeds[][2] = {
    {"vertex-lit",
     "Shader \"Seed/VertexLit\" {\n"
     "Properties {\n"
     "  _Color (\"Main Color\", Color) = (1,1,1,1)\n"
     "  _Shininess (\"Shininess\", Range (0.01, 1)) = 0.7\n"
     "  _MainTex (\"Base (RGB)\", 2D) = \"white\" { TexGen SphereMap }\n"
     "}\n"
     "SubShader {\n"
     "  Tags { \"Queue\" = \"Geometry\" }\n"
     "  LOD 100\n"
     "  Pass {\n"
     "    Name \"BASE\"\n"
     "    Material { Diffuse [_Color] Ambient (1,1,1) Shininess [_Shininess] }\n"
     "    Lighting On SeparateSpecular On\n"
     "    Fog { Mode Exp2 Color (0,0,0,0) Density 0.1 Range 1, 10 }\n"
     "    BindChannels { Bind \"Vertex\", vertex Bind \"texcoord\", texcoord0 }\n"
     "    SetTexture [_MainTex] { ConstantColor [_Color] Combine texture * primary DOUBLE, texture alpha * constant }\n"
     "  }\n"
     "}\n"
     "Fallback \"VertexLit\", 1\n"
     "}\n"},
    {"blended",
     "// transparent, two stages\n"
     "Shader \"Seed/Blend\" { Category { ZWrite Off Blend SrcAlpha OneMinusSrcAlpha, One Zero Cull Back\n"
     "  AlphaTest Greater [_Cutoff] ColorMask RGB Offset -1, -1 ColorMaterial AmbientAndDiffuse\n"
     "  SubShader { ZTest LEqual Pass { SetTexture [_A] { Combine one - previous lerp (texture) constant Quad }\n"
     "    SetTexture [_B] { Combine previous * texture + constant, previous dot3rgba texture Matrix [_M] } }\n"
     "    UsePass \"Other/BASE\" GrabPass { Name \"grab\" Tags { Q = T } } } } Dependency \"A\" = \"B\" }\n"},
    {"programs",
     "Shader \"Seed/Programs\" { SubShader { Pass {\n"
     "/* a /* nested */ comment */\n"
     "#line 40\n"
     "#warning careful\n"
     "Program \"vp\" { SubProgram \"gles \" { Keywords { \"A\" \"B\" } Bind \"vertex\" Vertex Matrix 0 [_M] 3\n"
     "  Vector 4 [_V] ConstBuffer \"cb\" 64 Float 5 [_F] BindCB \"cb\" 0 \"!!GLES\" SetTexture 0 [_T] 2D } }\n"
     "} } Fallback Off }\n"},
};
}

#if defined(TOLVU_FUZZ_SEED_WRITER)

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    for (const auto& seed : kSeeds)
    {
        const std::string path = std::string(argv[1]) + "/" + seed[0];
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
        {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::fputs(seed[1], file);
        std::fclose(file);
    }
    return 0;
}

#else

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    ShaderErrors errors;
    SetActiveShaderErrors(&errors);
    {
        Kesrel::ShaderScanner scanner;
        scanner.Begin(text, size);
        Kesrel::TokenValue value;
        size_t tokens = 0;
        while (scanner.Next(value) != Kesrel::kTokenEnd)
        {
            // Every token takes at least one byte.
            if (++tokens > size)
            {
                std::fprintf(stderr, "the scanner does not end\n");
                std::abort();
            }
        }
        scanner.End();
    }
    SetActiveShaderErrors(nullptr);

    for (int rendererKind : {7, 8})
    {
        ShaderErrors parseErrors;
        std::unique_ptr<Kesrel::ParserShader> tree = Kesrel::ParseShaderText(text, size, rendererKind, parseErrors);
        if ((!tree && !parseErrors.HasErrors()) || GetActiveShaderErrors() != nullptr)
        {
            std::fprintf(stderr, "a failed parse without an error, or an error set left installed\n");
            std::abort();
        }
    }
    return 0;
}

#endif
