// Projectors: the render queue they join, their projection, the three matrices handed to the
// device, and which receivers and sub-meshes they draw.
#include "RenderLoopTestSupport.h"

#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
// Two passes in one sub-shader, so a receiver drawn with both appears twice in the draw log.
const char* const kProjectorTwoPassShader = "Shader \"Test/TwoPasses\" { SubShader { Pass { Lighting Off Color (1,0,0,1) } "
                                   "Pass { Lighting Off Color (0,1,0,1) } } }";
// The tag belongs to the receiver's shader, not the projector's: it lets a surface decline
// projectors.
const char* const kIgnoringShader = "Shader \"Test/Ignoring\" { SubShader { Tags { \"IgnoreProjector\" = \"True\" } "
                                    "Pass { Lighting Off Color (0,0,1,1) } } }";

class ProjectorTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        m_Scene = static_cast<Tolvu::Scene*>(Object::CreateByClassID(ClassID(Scene)));
        GetGlobalManagerTable().m_Managers[kSceneIndex] = m_Scene;
        // The tests place receivers against this far distance; it puts the camera's far plane at z
        // 40.
        camera->SetFar(50);
    }

    void TearDown() override
    {
        // The list holds plain pointers to the receivers, so it is emptied before the base class
        // destroys them. The scene goes last, so it is still in the manager table while the base
        // class takes down its objects.
        camera->GetIntermediateRenderers().clear();
        RenderLoopTest::TearDown();
        GetGlobalManagerTable().m_Managers[kSceneIndex] = nullptr;
        DestroySingleObject(m_Scene);
    }

    // A projector at `position` looking along world +z, with the material when given.
    Projector& MakeProjector(Material* material, const Vector3f& position = Vector3f(0, 0, -5))
    {
        GameObject* gameObject = CreateGameObject("Projector", "Transform", nullptr);
        made.push_back(gameObject->GetInstanceID());
        gameObject->QueryComponent<Transform>()->SetLocalPosition(position);
        std::string error;
        Projector* projector = static_cast<Projector*>(AddComponent(*gameObject, ClassID(Projector), nullptr, &error));
        EXPECT_NE(projector, nullptr) << error;
        // Joins again at the material's queue.
        projector->SetMaterial(material);
        projector->SetEnabled(false);
        projector->SetEnabled(true);
        return *projector;
    }

    // A receiver on the camera's list of one-frame renderers.
    RecordingRenderer& MakeReceiver(std::vector<Material*> materials, const Vector3f& center)
    {
        RecordingRenderer& renderer = MakeRenderer(std::move(materials), center);
        camera->GetIntermediateRenderers().push_back(&renderer);
        return renderer;
    }

    // Searches the manager's pairs of queue and renderable, and returns -1 when the projector has
    // not joined, which a real queue in these tests cannot be mistaken for.
    int QueueOf(const Projector& projector) const
    {
        for (const auto& entry : manager->GetRenderables())
            if (entry.second == &projector)
                return entry.first;
        return -1;
    }

    // The builtin matrices are shared and hold whatever was set last, so a test has to read them
    // after the draw it asks about and before another one.
    static Matrix4x4f BuiltinMatrix(const char* name)
    {
        int index = 0;
        EXPECT_TRUE(ShaderPropertyIDs::FindBuiltinMatrixParam(name, &index)) << name;
        return GetBuiltinShaderParams().matrices[index];
    }

    // One entry for each logged draw, in order, so a sub-mesh drawn by two passes is listed twice.
    static std::vector<int> DrawnSubsets(const BaseRenderer& renderer)
    {
        std::vector<int> subsets;
        for (const DrawRecord& record : DrawLog())
            if (record.renderer == &renderer)
                subsets.push_back(record.subset);
        return subsets;
    }

    // The s and t of a texture matrix applied to a point, after division by w.
    static Vector3f Projected(const Matrix4x4f& m, const Vector3f& p)
    {
        // The point is taken with a w of 1. For a perspective projector the resulting w grows with
        // the depth in front of it, so a point in the projector's own plane would divide by zero.
        const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3);
        const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3);
        const float z = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
        const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
        return Vector3f(x / w, y / w, z / w);
    }

    Tolvu::Scene* m_Scene = nullptr;
};
} // namespace

// A projector draws over surfaces that are already there, so a queue of 2000 is raised to 2501,
// while 3000 is later than that and is kept. Without a material the projector also gets 2501.
TEST_F(ProjectorTest, AMaterialOfQueue2000DrawsAt2501AndOf3000At3000)
{
    Projector& opaque = MakeProjector(ColorMaterial(1, 1, 1, 2000));
    Projector& transparent = MakeProjector(ColorMaterial(1, 1, 1, 3000));
    Projector& bare = MakeProjector(nullptr);
    EXPECT_EQ(QueueOf(opaque), 2501);
    EXPECT_EQ(QueueOf(transparent), 3000);
    EXPECT_EQ(QueueOf(bare), 2501);
    opaque.SetEnabled(false);
    EXPECT_EQ(QueueOf(opaque), -1);
}

// The queue is taken from the material when the projector joins the manager, that is on enabling.
// SetMaterial alone does not move it.
TEST_F(ProjectorTest, AMaterialChangeKeepsTheOldQueueUntilReEnabled)
{
    Projector& projector = MakeProjector(ColorMaterial(1, 1, 1, 2000));
    projector.SetMaterial(ColorMaterial(1, 1, 1, 3000));
    EXPECT_EQ(QueueOf(projector), 2501);
    projector.SetEnabled(false);
    projector.SetEnabled(true);
    EXPECT_EQ(QueueOf(projector), 3000);
}

TEST_F(ProjectorTest, OrthographicSizeTwoAndAspectOneAndAHalfSpanThreeByTwo)
{
    Projector& projector = MakeProjector(nullptr);
    projector.SetOrthographic(true);
    projector.SetOrthographicSize(2);
    projector.SetAspectRatio(1.5f);
    const Matrix4x4f p = projector.GetProjectionMatrix();
    // The size is half the height, and half the width is 2 * 1.5 = 3, so (3, 2) lands on the
    // corner (1, 1). The view looks down -z, hence the negative depths.
    const Vector3f corner = p.MultiplyPoint3(Vector3f(3, 2, -1));
    EXPECT_NEAR(corner.x, 1.0f, 1e-5f);
    EXPECT_NEAR(corner.y, 1.0f, 1e-5f);
    // A very different depth gives the same size of picture, as it must without perspective.
    const Vector3f other = p.MultiplyPoint3(Vector3f(-3, -2, -50));
    EXPECT_NEAR(other.x, -1.0f, 1e-5f);
    EXPECT_NEAR(other.y, -1.0f, 1e-5f);
}

TEST_F(ProjectorTest, TheThreeMatricesAgainstHandValuesAtTheNearAndFarPlanes)
{
    // At (0, 0, -5) looking along +z; a 90 degree field, near 1 and far 11.
    Projector& projector = MakeProjector(nullptr);
    projector.SetFieldOfView(90);
    projector.SetNearClipPlane(1);
    projector.SetFarClipPlane(11);
    Matrix4x4f texture, distance, clip;
    projector.CalculateProjectorMatrices(texture, distance, clip);
    // With a 90 degree field the half height equals the distance, and with an aspect of 1 so does
    // the half width. The corners are then at (d, d): (1, 1, -4) on the near plane and (11, 11, 6)
    // on the far one.
    for (float d : {1.0f, 11.0f})
    {
        SCOPED_TRACE(d);
        const float z = -5 + d;
        // The frustum's corners land on the texture's, its axis on the centre.
        const Vector3f top = Projected(texture, Vector3f(d, d, z));
        EXPECT_NEAR(top.x, 1.0f, 1e-5f);
        EXPECT_NEAR(top.y, 1.0f, 1e-5f);
        const Vector3f bottom = Projected(texture, Vector3f(-d, -d, z));
        EXPECT_NEAR(bottom.x, 0.0f, 1e-5f);
        EXPECT_NEAR(bottom.y, 0.0f, 1e-5f);
        const Vector3f centre = Projected(texture, Vector3f(0, 0, z));
        EXPECT_NEAR(centre.x, 0.5f, 1e-5f);
        EXPECT_NEAR(centre.y, 0.5f, 1e-5f);
        // s: the distance over the far plane, and from near to far.
        EXPECT_NEAR(distance.MultiplyPoint3(Vector3f(2, 3, z)).x, d / 11, 1e-5f);
        // On the near plane the distance is 1 / 11 and the clip value 0; on the far plane both are
        // 1. The point lies off the axis, which shows that only the depth counts.
        EXPECT_NEAR(clip.MultiplyPoint3(Vector3f(2, 3, z)).x, (d - 1) / 10, 1e-5f);
    }
}

// A receiver has to be inside the camera's view and the projector's as well. Three of the four
// fail: one beyond the camera's far plane, one far off to the side, and one at z -8, behind the
// projector at z -5.
TEST_F(ProjectorTest, OnlyReceiversInsideBothFrustumsAreDrawnWithTheirMatrices)
{
    Projector& projector = MakeProjector(MakeMaterial(MakeShader(kProjectorTwoPassShader)));
    Material* plain = ColorMaterial(1, 1, 1);
    RecordingRenderer& seen = MakeReceiver({plain}, Vector3f(0, 0, 5));
    RecordingRenderer& beyondCamera = MakeReceiver({plain}, Vector3f(0, 0, 45));  // camera far plane at z 40
    RecordingRenderer& aside = MakeReceiver({plain}, Vector3f(0, 30, 5));
    RecordingRenderer& behind = MakeReceiver({plain}, Vector3f(0, 0, -8));  // seen by the camera only
    projector.RenderRenderable();
    EXPECT_EQ(DrawnSubsets(seen), (std::vector<int>{1, 1}));  // both passes
    EXPECT_TRUE(DrawnSubsets(beyondCamera).empty());
    EXPECT_TRUE(DrawnSubsets(aside).empty());
    EXPECT_TRUE(DrawnSubsets(behind).empty());
    // The last receiver's matrices: its origin 10 in front of the projector.
    EXPECT_NEAR(BuiltinMatrix("_ProjectorDistance").MultiplyPoint3(Vector3f(0, 0, 0)).x, 0.1f, 1e-5f);
    // The expected numbers fit a default near plane of 0.1 and far plane of 100: the distance is
    // 10 / 100 = 0.1 and the clip value (10 - 0.1) / (100 - 0.1). The point (0, 0, 0) is the
    // receiver's own origin, so the matrices start from its local space.
    EXPECT_NEAR(BuiltinMatrix("_ProjectorClip").MultiplyPoint3(Vector3f(0, 0, 0)).x, 9.9f / 99.9f, 1e-5f);
    const Vector3f centre = Projected(BuiltinMatrix("_Projector"), Vector3f(0, 0, 0));
    EXPECT_NEAR(centre.x, 0.5f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-5f);
}

TEST_F(ProjectorTest, ASubMeshWhoseShaderIgnoresProjectorsGetsNone)
{
    Projector& projector = MakeProjector(ColorMaterial(1, 1, 1));
    RecordingRenderer& receiver =
        MakeReceiver({ColorMaterial(1, 1, 1), MakeMaterial(MakeShader(kIgnoringShader)), ColorMaterial(0, 1, 0)},
                     Vector3f(0, 0, 5));
    projector.RenderRenderable();
    // The first and third sub-meshes are drawn and the middle one, with the ignoring shader, is
    // left out. The choice is made per sub-mesh and not for the whole receiver.
    EXPECT_EQ(DrawnSubsets(receiver), (std::vector<int>{1, 21}));
}

TEST_F(ProjectorTest, WithoutAMaterialOrOutsideTheCamerasMaskNothingIsDrawn)
{
    Projector& bare = MakeProjector(nullptr);
    // The same receiver serves all the steps and stays in view, so when nothing is drawn the cause
    // is the projector or the mask.
    RecordingRenderer& receiver = MakeReceiver({ColorMaterial(1, 1, 1)}, Vector3f(0, 0, 5));
    bare.RenderRenderable();
    EXPECT_TRUE(DrawnSubsets(receiver).empty());

    Projector& projector = MakeProjector(ColorMaterial(1, 1, 1));
    projector.GetGameObject().SetLayer(9);
    // All layers but 9, which is the projector's: the camera's mask applies to the projector's own
    // layer too.
    camera->SetCullingMask(~(1u << 9));
    projector.RenderRenderable();
    EXPECT_TRUE(DrawnSubsets(receiver).empty());
    // The same projector draws once layer 9 is let in again, so the mask alone had stopped it.
    camera->SetCullingMask(~0u);
    projector.RenderRenderable();
    EXPECT_EQ(DrawnSubsets(receiver).size(), 1u);

    // Receivers on its ignored layers get nothing.
    DrawLog().clear();
    // The value is a mask of layers, so 1 names layer 0. The log was emptied just before, as it
    // still held the draw from the step above.
    projector.SetIgnoreLayers(1);
    projector.RenderRenderable();
    EXPECT_TRUE(DrawnSubsets(receiver).empty());
}
