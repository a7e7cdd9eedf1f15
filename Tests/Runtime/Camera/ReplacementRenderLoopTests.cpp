// Drawing the visible list with a replacement shader chosen per material by a tag.
#include "RenderLoopTestSupport.h"
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Sub-shader 0 answers "Opaque" with red, 1 "Transparent" with green then blue (two passes).
const char* const kReplacement = "Shader \"Test/Replacement\" {"
                                 " SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { Lighting Off Color (1,0,0,1) } }"
                                 " SubShader { Tags { \"RenderType\" = \"Transparent\" }"
                                 "   Pass { Lighting Off Color (0,1,0,1) } Pass { Lighting Off Color (0,0,1,1) } } }";

std::string TaggedShader(const char* type)
{
    return std::string("Shader \"Test/Tagged") + type + "\" { SubShader { Tags { \"RenderType\" = \"" + type +
           "\" } Pass { Lighting Off Color (1,1,1,1) } } }";
}

class ReplacementLoop : public RenderLoopTest
{
protected:
    void Run(const std::string& tag)
    {
        const std::vector<TransformInfo*> visible = Visible();
        RenderWithReplacementShader(visible.data(), visible.size(), *m_Replacement, tag);
    }
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        m_Replacement = MakeShader(kReplacement);
        m_Opaque = MakeMaterial(MakeShader(TaggedShader("Opaque")));
        m_Transparent = MakeMaterial(MakeShader(TaggedShader("Transparent")));
        m_Other = MakeMaterial(MakeShader(TaggedShader("Other")));
        m_Untagged = ColorMaterial(1, 1, 0);
    }
    std::vector<std::string> Order() const
    {
        std::vector<std::string> out;
        for (const DrawRecord& draw : DrawLog())
            for (size_t i = 0; i < renderers.size(); ++i)
                if (renderers[i].get() == draw.renderer)
                    out.push_back("r" + std::to_string(i) + ":" + std::to_string(draw.subset) + ":" +
                                  (draw.color[0] == 1 ? "R" : draw.color[1] == 1 ? "G" : draw.color[2] == 1 ? "B" : "?"));
        return out;
    }

    Shader* m_Replacement = nullptr;
    Material* m_Opaque = nullptr;
    Material* m_Transparent = nullptr;
    Material* m_Other = nullptr;
    Material* m_Untagged = nullptr;
};

TEST_F(ReplacementLoop, ATagPicksTheSubShaderByValueAndSkipsSlotsWithoutAMatch)
{
    // Camera at z -10: r0 farther than r1; r2 nearest. Slots: sub-mesh i * 10 + 1.
    MakeRenderer({m_Opaque, m_Untagged, m_Transparent}, Vector3f(0, 0, 10));
    MakeRenderer({m_Opaque}, Vector3f(0, 0, 0));
    MakeRenderer({m_Transparent, m_Other}, Vector3f(0, 0, -5));
    Run("RenderType");
    // Sub-shader 0 (nearest first), then sub-shader 1 with both its passes.
    EXPECT_EQ(Order(), (std::vector<std::string>{"r1:1:R", "r0:1:R", "r2:1:G", "r2:1:B", "r0:21:G", "r0:21:B"}));
}

TEST_F(ReplacementLoop, AnEmptyTagDrawsEverySlotWithTheFirstSubShader)
{
    MakeRenderer({m_Opaque, m_Untagged, m_Other}, Vector3f(0, 0, 0));
    MakeRenderer({m_Transparent}, Vector3f(0, 0, 5));
    Run("");
    const std::vector<std::string> order = Order();
    ASSERT_EQ(order.size(), 4u);
    // The three slots of r0 (equal depths keep no defined order), then r1.
    std::vector<std::string> first(order.begin(), order.begin() + 3);
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<std::string>{"r0:11:R", "r0:1:R", "r0:21:R"}));
    EXPECT_EQ(order[3], "r1:1:R");
}

TEST_F(ReplacementLoop, EveryEntrySetsScaleAndAppliesItsRenderersPropertiesAndDrawsWithItsMatrix)
{
    RecordingRenderer& r = MakeRenderer({m_Opaque, m_Opaque}, Vector3f(3, 0, 0));
    r.Info().transformType = kUniformScaleTransform;
    const int scaleID = FastPropertyName::Intern("tolvu_Scale");
    float* scale = GetBuiltinShaderParams().GetVector(scaleID);
    scale[0] = scale[1] = scale[2] = scale[3] = 7.0f;
    Run("RenderType");
    EXPECT_EQ(DrawLog().size(), 2u);
    EXPECT_EQ(r.appliedCustom, (std::vector<int>{0, 1}));
    scale = GetBuiltinShaderParams().GetVector(scaleID);
    EXPECT_EQ(scale[0], 0.0f);
    EXPECT_EQ(scale[1], 0.0f);
    EXPECT_EQ(scale[2], 0.0f);
    EXPECT_EQ(scale[3], 1.0f);
    // The renderer's own matrix is on the device, with normals rescaled for uniform scale.
    EXPECT_EQ(device->GetWorldMatrix().GetPosition(), Vector3f(3, 0, 0));
    EXPECT_GE(gl.Count("enable"), 1u);
    bool rescale = false;
    for (const RecordingGLES::Call& call : gl.Named("enable"))
        rescale |= call.args == std::vector<double>{double(GL_RESCALE_NORMAL)};
    EXPECT_TRUE(rescale) << gl.Dump();
}
// A renderer that notes "tolvu_Scale" as each of its draws finds it, then spoils it, so that
// the next entry finds (0, 0, 0, 1) only if the loop sets it again for it.
class ScaleNotingRenderer : public RecordingRenderer
{
public:
    using RecordingRenderer::RecordingRenderer;
    void Render(int subsetIndex, const VertexChannelBindings& channels) override
    {
        float* scale = GetBuiltinShaderParams().GetVector(FastPropertyName::Intern("tolvu_Scale"));
        seen.push_back({scale[0], scale[1], scale[2], scale[3]});
        scale[0] = scale[1] = scale[2] = scale[3] = 7.0f;
        RecordingRenderer::Render(subsetIndex, channels);
    }
    std::vector<std::array<float, 4>> seen;
};

TEST_F(ReplacementLoop, EveryEntryFindsScaleZeroWhateverTheDrawBeforeLeft)
{
    std::vector<ScaleNotingRenderer*> noting;
    for (const Vector3f& at : {Vector3f(0, 0, 0), Vector3f(1, 0, 4)})
    {
        renderers.push_back(
            std::make_unique<ScaleNotingRenderer>(std::vector<Material*>{m_Opaque, m_Transparent}, at));
        noting.push_back(static_cast<ScaleNotingRenderer*>(renderers.back().get()));
    }
    Run("RenderType");
    // Each renderer: its opaque slot (sub-shader 0, drawn first), then its transparent slot in
    // two passes. Each entry's first draw finds the scale set; the value is set once an entry,
    // so the second pass finds what the first left.
    ASSERT_EQ(DrawLog().size(), 6u);
    for (const ScaleNotingRenderer* renderer : noting)
    {
        ASSERT_EQ(renderer->seen.size(), 3u);
        EXPECT_EQ(renderer->seen[0], (std::array<float, 4>{0, 0, 0, 1}));
        EXPECT_EQ(renderer->seen[1], (std::array<float, 4>{0, 0, 0, 1}));
        EXPECT_EQ(renderer->seen[2], (std::array<float, 4>{7, 7, 7, 7}));
    }
}
}  // namespace
