// The batcher's queueing and flushing, with renderers that record what they are asked to draw.
#include "RecordingGLES.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/VertexChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// One list shared by the renderers of a test, kept alive for the whole run. The fixture's SetUp
// empties it, and without that the exact comparisons below would also see lines logged by an
// earlier test.
std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

// A renderer of a given kind that logs "name:render:<subset>" and, for its kind's batched
// draw, "multiple:<names of the records>".
class LoggingRenderer : public BaseRenderer
{
public:
    // ownMultiple is separate from the renderer type, so two renderers of the same type can report
    // different batched draws. The test of mixed runs depends on that.
    LoggingRenderer(const char* name, RendererType type, bool ownMultiple)
        : BaseRenderer(type), m_Name(name), m_OwnMultiple(ownMultiple)
    {
    }

    void Render(int subsetIndex, const VertexChannelBindings&) override
    {
        Log().push_back(m_Name + ":render:" + std::to_string(subsetIndex));
    }
    void GetWorldPositionAndRotation(Vector3f&, Quaternionf&) const override {}
    void GetRotationAndWorldMatrix(Matrix4x4f&, Matrix3x3f&) const override {}
    void GetWorldMatrix(Matrix4x4f&) const override {}
    void GetWorldAABB(AABB&) override {}
    void GetLocalAABB(AABB&) override {}
    void UpdateTransformInfo(TransformInfo&, int) override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 1; }
    Tolvu::Material* GetMaterial(int) const override { return nullptr; }
    // Hands out the static Multiple or the base class's answer. Records of renderers with the base
    // answer are expected to be drawn one by one through Render.
    RenderMultipleFunction* GetRenderMultiple() const override
    {
        return m_OwnMultiple ? &Multiple : BaseRenderer::GetRenderMultiple();
    }

    // Has to be static because it is handed out as a plain function pointer, so the names come
    // from the records themselves. The downcast holds only while each renderer in the batch is a
    // LoggingRenderer. Records of a with subset 0 and b with subset 1 log "multiple:a0b1".
    static void Multiple(const BatchRecord* records, int count, const VertexChannelBindings&)
    {
        std::string line = "multiple:";
        for (int i = 0; i < count; ++i)
            line += static_cast<LoggingRenderer*>(records[i].renderer)->m_Name + std::to_string(records[i].subsetIndex);
        Log().push_back(line);
    }

    std::string m_Name;
    bool m_OwnMultiple;
};

class Batcher : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitGraphicsCaps(GetGraphicsCaps());
        m_Device = std::make_unique<GfxDevice>();
        SetGfxDevice(m_Device.get());
        Log().clear();
        m_Info.worldMatrix.SetIdentity();
        m_Info.transformType = kNoScaleTransform;
    }
    // Only the global pointer is cleared here. The device itself is freed with the fixture's
    // members, after this has run.
    void TearDown() override { SetGfxDevice(nullptr); }

    // Declared before the device and so destroyed after it: the recorder is still there while the
    // device is torn down.
    RecordingGLES m_GL;
    std::unique_ptr<GfxDevice> m_Device;
    TransformInfo m_Info = {};
    // Two bindings with equal contents. The batcher's current pass is compared by address, so
    // being separate objects is enough to make them two passes.
    VertexChannelBindings m_PassA, m_PassB;
    DynamicBatcher m_Batcher;
};

typedef std::vector<std::string> Lines;
} // namespace

TEST_F(Batcher, MeshItemsWaitForTheFlushAndTwoOrMoreGoToTheirKindsBatchedDraw)
{
    LoggingRenderer a("a", kRendererMesh, true), b("b", kRendererMesh, true);
    m_Batcher.Add(a, 0, &m_PassA, m_Info, kNoScaleTransform);
    m_Batcher.Add(b, 1, &m_PassA, m_Info, kNoScaleTransform);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(m_Batcher.GetPendingCount(), 2);
    m_Batcher.Flush();
    EXPECT_EQ(Log(), Lines({"multiple:a0b1"}));
    EXPECT_EQ(m_Batcher.GetPendingCount(), 0);
    // A flush also forgets the bindings, so the next Add starts from no pass at all.
    EXPECT_EQ(m_Batcher.GetCurrentBindings(), nullptr);

    // One record alone is drawn by its renderer under its own matrix.
    Log().clear();
    m_Info.worldMatrix.Get(0, 3) = 7;
    // m_Info still says kNoScaleTransform, so the normal rescaling checked below must come from
    // the transform type passed as the last argument.
    m_Batcher.Add(a, 2, &m_PassA, m_Info, kUniformScaleTransform);
    m_Batcher.Flush();
    EXPECT_EQ(Log(), Lines({"a:render:2"}));
    EXPECT_FLOAT_EQ(m_Device->GetWorldMatrix().Get(0, 3), 7);
    // Uniform scale rescales normals.
    const double kRescaleNormal = 0x803A;
    bool rescaled = false;
    // Other states may be enabled as well, so the calls are searched for one whose single argument
    // is the rescale constant.
    for (const RecordingGLES::Call& call : m_GL.Named("enable"))
        rescaled |= call.args == std::vector<double>({kRescaleNormal});
    EXPECT_TRUE(rescaled) << m_GL.Dump();
}

TEST_F(Batcher, ANewPassFlushesWhatThePreviousOneQueued)
{
    LoggingRenderer a("a", kRendererMesh, true), b("b", kRendererMesh, true), c("c", kRendererMesh, true);
    m_Batcher.Add(a, 0, &m_PassA, m_Info, kNoScaleTransform);
    m_Batcher.Add(b, 0, &m_PassA, m_Info, kNoScaleTransform);
    m_Batcher.Add(c, 0, &m_PassB, m_Info, kNoScaleTransform);
    // Already logged before the explicit Flush: adding c under other bindings drew a and b first.
    // That leaves c alone in the queue, so it later goes through Render and not the batched draw.
    EXPECT_EQ(Log(), Lines({"multiple:a0b0"}));
    EXPECT_EQ(m_Batcher.GetCurrentBindings(), &m_PassB);
    m_Batcher.Flush();
    EXPECT_EQ(Log(), Lines({"multiple:a0b0", "c:render:0"}));
}

TEST_F(Batcher, OtherKindsAndPositionTexGenDrawAtOnce)
{
    LoggingRenderer mesh("m", kRendererMesh, true), particles("p", kRendererParticle, true);
    // The particle renderer has a batched draw of its own and is still drawn inside Add, so the
    // renderer type decides about queueing, not the function it offers.
    m_Batcher.Add(particles, 3, &m_PassA, m_Info, kNoScaleTransform);
    EXPECT_EQ(Log(), Lines({"p:render:3"}));
    EXPECT_EQ(m_Batcher.GetPendingCount(), 0);

    // Object-linear coordinates on any unit: nothing is queued.
    Log().clear();
    Matrix4x4f identity;
    identity.SetIdentity();
    m_Device->SetTexture(0, 5);
    m_Device->SetTextureTransform(0, 2, kTexGenObject, true, identity.GetPtr());
    // Checks the premise, so that a failure here points at the texture setup and not at the
    // batcher.
    ASSERT_TRUE(m_Device->AnyPositionTexGen());
    m_Batcher.Add(mesh, 0, &m_PassA, m_Info, kNoScaleTransform);
    m_Batcher.Add(mesh, 1, &m_PassA, m_Info, kNoScaleTransform);
    EXPECT_EQ(Log(), Lines({"m:render:0", "m:render:1"}));
    EXPECT_EQ(m_Batcher.GetPendingCount(), 0);
}

TEST_F(Batcher, RunsOfDifferentKindsEachGoToTheirOwnDraw)
{
    // Two mesh-type renderers without a batched draw of their own between batched ones.
    LoggingRenderer a("a", kRendererMesh, true), b("b", kRendererMesh, true);
    LoggingRenderer x("x", kRendererMesh, false), y("y", kRendererMesh, false), z("z", kRendererMesh, true);
    for (LoggingRenderer* r : {&a, &b, &x, &y, &z})
        m_Batcher.Add(*r, 0, &m_PassA, m_Info, kNoScaleTransform);
    m_Batcher.Flush();
    // Runs are formed from neighbours only. z has the same batched draw as a and b, but x and y
    // stand between them, so z is a run of one and is drawn by Render. Joining it to the first run
    // would change the draw order.
    EXPECT_EQ(Log(), Lines({"multiple:a0b0", "x:render:0", "y:render:0", "z:render:0"}));
}

TEST_F(Batcher, TheRecordArrayGrowsPastItsFirstCapacity)
{
    LoggingRenderer a("a", kRendererMesh, true);
    // Beyond twice the first capacity, so a single doubling of the array would not be enough to
    // hold the records.
    const int n = DynamicBatcher::kInitialCapacity * 2 + 3;
    for (int i = 0; i < n; ++i)
        m_Batcher.Add(a, i % 10, &m_PassA, m_Info, kNoScaleTransform);
    // The full count is still pending, so growing the array neither drew nor dropped a record.
    EXPECT_EQ(m_Batcher.GetPendingCount(), n);
    m_Batcher.Flush();
    // Asserted and not just expected, because the log is indexed below. The repeating digits 0 to
    // 9 in that line would show a lost or reordered record.
    ASSERT_EQ(Log().size(), 1u);
    std::string expected = "multiple:";
    for (int i = 0; i < n; ++i)
        expected += "a" + std::to_string(i % 10);
    EXPECT_EQ(Log()[0], expected);
}
