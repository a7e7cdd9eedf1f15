// Scanning 100 KB of shader text, beside the floor of any scanner: one plain pass over the
// same bytes that looks at each byte once (counting line feeds and identifier characters).
// The summary prints the scanner's time as a multiple of that pass.
#include "Common/RunRecorder.h"
#include "External/kesrel/Library/ShaderErrors.h"
#include "External/kesrel/Library/ShaderScanner.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace
{
// Scan gives up with an error if this text makes the scanner report any, so edits must keep it
// valid. It mixes strings, numbers, bracketed names and both comment styles.
const char kShader[] =
    "Shader \"Bench/Lit\" {\n"
    "Properties {\n"
    "  _Color (\"Main Color\", Color) = (1, 1, 1, 0.5)\n"
    "  _GlossColor (\"Gloss Color\", Color) = (0.5, 0.5, 0.5, 1)\n"
    "  _Shininess (\"Shininess\", Range (0.01, 1)) = 0.7\n"
    "  _MainTex (\"Base (RGB) Trans (A)\", 2D) = \"white\" {}\n"
    "}\n"
    "// The fixed-function path: one pass, two stages.\n"
    "SubShader {\n"
    "  Tags { \"Queue\" = \"Transparent\" \"RenderType\" = \"Transparent\" }\n"
    "  LOD 200\n"
    "  Pass {\n"
    "    Name \"BASE\"\n"
    "    ZWrite Off ZTest LEqual Cull Back\n"
    "    Blend SrcAlpha OneMinusSrcAlpha\n"
    "    AlphaTest Greater 0.01\n"
    "    ColorMask RGB\n"
    "    Material { Diffuse [_Color] Ambient [_Color] Shininess [_Shininess] Specular [_GlossColor] }\n"
    "    Lighting On SeparateSpecular On\n"
    "    /* colour from the texture, alpha from the material */\n"
    "    SetTexture [_MainTex] { ConstantColor [_Color] Combine texture * primary DOUBLE, texture alpha * primary }\n"
    "    SetTexture [_MainTex] { Combine previous * constant, previous lerp (texture) constant }\n"
    "  }\n"
    "}\n"
    "Fallback \"VertexLit\", 1\n"
    "}\n";

// Builds the text on the first call and returns the same string afterwards, so both benchmarks and
// the summary refer to identical bytes.
const std::string& Text()
{
    static const std::string text = [] {
        std::string t;
        // Whole copies are appended until the size reaches 102400 bytes, so the text ends on a
        // complete shader and usually runs a little over.
        while (t.size() < 100 * 1024)
            t += kShader;
        return t;
    }();
    return text;
}

// Times a full pass per iteration, including the scanner's construction, Begin and End. Tokens are
// only counted, not stored.
void Scan(benchmark::State& state)
{
    const std::string& text = Text();
    ShaderErrors errors;
    // The active pointer refers to a local object, so it has to be reset to null before this
    // function returns.
    SetActiveShaderErrors(&errors);
    size_t tokens = 0;
    for (auto _ : state)
    {
        Kesrel::ShaderScanner scanner;
        scanner.Begin(text.data(), text.size());
        Kesrel::TokenValue value;
        // A result of zero or less ends the pass.
        while (scanner.Next(value) > 0)
            ++tokens;
        scanner.End();
    }
    SetActiveShaderErrors(nullptr);
    // Errors are not cleared between iterations, so one from any pass is still seen here, outside
    // the timed loop.
    if (!errors.IsEmpty())
        state.SkipWithError("the benchmark text has errors");
    benchmark::DoNotOptimize(tokens);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BytePass(benchmark::State& state)
{
    const std::string& text = Text();
    for (auto _ : state)
    {
        size_t lines = 0;
        size_t letters = 0;
        for (size_t i = 0; i < text.size(); ++i)
        {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            // Forces each byte to be produced individually; without it the compiler could process
            // many bytes per instruction and the floor would no longer be byte by byte.
            benchmark::DoNotOptimize(c);
            lines += c == '\n';
            // Setting bit 0x20 folds upper case onto lower case, and the unsigned subtraction
            // turns anything below 'a' into a huge number, so one comparison suffices. 'A' (65)
            // becomes 97 and gives 0, which counts; '_' (95) becomes 127 and gives 30, which does
            // not.
            letters += unsigned((c | 0x20) - 'a') < 26u;
        }
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(letters);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// PrintSummary looks results up by these exact names, so a rename must be made in both places.
BENCHMARK(Scan)->Name("Scanner/100KB")->Unit(benchmark::kMicrosecond);
BENCHMARK(BytePass)->Name("BytePass/100KB")->Unit(benchmark::kMicrosecond);

class ScannerReport : public RunRecorder
{
public:
    void PrintSummary() const override
    {
        // A command-line filter can leave either benchmark out, and a zero time would make the
        // division meaningless.
        if (!Has("Scanner/100KB") || !Has("BytePass/100KB") || Seconds("BytePass/100KB") <= 0)
            return;
        std::printf("\nscanner time over the byte-by-byte pass on %zu bytes: %.2fx\n", Text().size(),
                    Seconds("Scanner/100KB") / Seconds("BytePass/100KB"));
    }
};
}

int main(int argc, char** argv)
{
    ScannerReport reporter;
    return RunBenchmarks(argc, argv, reporter);
}
