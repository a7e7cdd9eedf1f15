// Cameras: reset values, the stored form, loading, the cached matrices, viewports and the
// conversions between screen, viewport and world.
#include "CameraTestSupport.h"

#include "Common/LogCapture.h"
#include "Common/StoredFormTestSupport.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <cstring>
#include <iterator>
#include <limits>

namespace
{
const float kHalf = 0.70710678f;  // sin and cos of 45 degrees
// Half a turn about y: the transform's +z (the camera's forward) points along world +x.
const Quaternionf kFacingPlusX(0, kHalf, 0, kHalf);

// Expected values are written row by row as on paper. Reading through Get(row, column) keeps the
// check independent of how the matrix is laid out in memory.
void ExpectMatrix(const Matrix4x4f& actual, const float rowMajor[16], float epsilon = 1e-5f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.Get(r, c), rowMajor[r * 4 + c], epsilon) << "row " << r << " column " << c;
}

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class CameraReset : public CameraTest
{
};

TEST_F(CameraReset, GivesTheDefaultSettings)
{
    Camera& camera = MakeLooseCamera();
    EXPECT_EQ(camera.GetNormalizedViewportRect(), Rectf(0, 0, 1, 1));
    // The default colour is given in 255ths, so each channel is a byte value divided by 255.
    const ColorRGBA background = camera.GetBackgroundColor();
    EXPECT_FLOAT_EQ(background.r, 49 / 255.0f);
    EXPECT_FLOAT_EQ(background.g, 77 / 255.0f);
    EXPECT_FLOAT_EQ(background.b, 121 / 255.0f);
    EXPECT_FLOAT_EQ(background.a, 5 / 255.0f);
    EXPECT_FLOAT_EQ(camera.GetNear(), 0.3f);
    EXPECT_FLOAT_EQ(camera.GetFar(), 1000.0f);
    EXPECT_FLOAT_EQ(camera.GetFov(), 60.0f);
    EXPECT_FLOAT_EQ(camera.GetOrthographicSize(), 100.0f);
    EXPECT_FALSE(camera.GetOrthographic());
    EXPECT_EQ(camera.GetClearFlags(), 1);
    EXPECT_EQ(camera.GetStoredRenderingPath(), -1);
    EXPECT_FLOAT_EQ(camera.GetDepth(), 0.0f);
    // The reset value, not the shape of the 320 x 480 window, which would give 2/3.
    EXPECT_FLOAT_EQ(camera.GetAspect(), 1.0f);
    EXPECT_EQ(camera.GetCullingMask(), 0xFFFFFFFFu);
    EXPECT_TRUE(camera.GetTargetTexturePPtr().IsNull());
    // Room for 200 entries is reserved on reset, so the list doesn't have to grow until more than
    // that are visible.
    EXPECT_EQ(camera.GetVisibleList().capacity(), 200u);
    for (int i = 0; i < kCameraNumLayers; ++i)
        EXPECT_EQ(camera.GetLayerCullDistances()[i], 0.0f);
}

TEST_F(CameraReset, LeavesTheCullingMaskLayerDistancesAndTargetAlone)
{
    Camera& camera = MakeLooseCamera();
    // Handed to Keep so that TearDown destroys it; the camera only refers to it.
    RenderTexture& texture = Keep(static_cast<RenderTexture*>(Object::CreateByClassID(ClassID(RenderTexture))));
    camera.SetCullingMask(0x5);
    float distances[kCameraNumLayers] = {};
    distances[3] = 50;
    camera.SetLayerCullDistances(distances);
    camera.SetTargetTexture(&texture);
    // The control: the field of view must go back to 60, which proves that Reset ran while the
    // mask, the distances and the target survived it.
    camera.SetFov(20);
    camera.Reset();
    EXPECT_EQ(camera.GetCullingMask(), 0x5u);
    EXPECT_EQ(camera.GetLayerCullDistances()[3], 50.0f);
    EXPECT_EQ(camera.GetTargetTexture(), &texture);
    EXPECT_FLOAT_EQ(camera.GetFov(), 60.0f);
}

class CameraStoredForm : public CameraTest
{
};

TEST_F(CameraStoredForm, TheTypeTreeHasThirteenRowsAtVersionTwo)
{
    Camera& camera = MakeLooseCamera();
    TypeTreeNode root;
    // The tree is generated from the camera's own transfer code, so it describes what is written
    // to disk.
    GenerateTypeTree(camera, &root);
    EXPECT_EQ(root.m_Name, "Base");
    EXPECT_EQ(root.m_Type, "Camera");
    EXPECT_EQ(root.m_Version, 2);

    // Names, types, flags and order together are the stored form. Several names contain spaces,
    // such as "near clip plane", and have to match to the letter, since stored data is matched by
    // these names.
    struct Field
    {
        const char* name;
        const char* type;
        TransferMetaFlags flags;
    };
    // The Behaviour part first: its game object and its enabled byte, aligned.
    const Field expected[] = {
        {"m_GameObject", "PPtr<GameObject>", kComponentReferenceMetaFlags},
        {"m_Enabled", "UInt8", 0x101 | kAlignBytesFlag},
        {"m_ClearFlags", "UInt32", 0x800},
        {"m_BackGroundColor", "ColorRGBA", 0x800 | 0x2000},
        {"m_NormalizedViewPortRect", "Rectf", 0},
        {"near clip plane", "float", 0},
        {"far clip plane", "float", 0},
        {"field of view", "float", 0x800},
        {"orthographic", "bool", kAlignBytesFlag},
        {"orthographic size", "float", 0},
        {"m_Depth", "float", 0},
        {"m_CullingMask", "BitField", 0},
        {"m_RenderingPath", "int", 0},
        {"m_TargetTexture", "PPtr<RenderTexture>", 0},
    };
    // Must hold before the loop, which steps through the children alongside the table and would
    // otherwise run past the end of the shorter one.
    ASSERT_EQ(root.m_Children.size(), std::size(expected));
    auto child = root.m_Children.begin();
    for (const Field& field : expected)
    {
        SCOPED_TRACE(field.name);
        EXPECT_EQ(child->m_Name, field.name);
        EXPECT_EQ(child->m_Type, field.type);
        EXPECT_EQ(child->m_MetaFlag, field.flags);
        ++child;
    }
    // The compound fields are checked one level down: the mask wraps one unsigned 32-bit value,
    // and the texture reference consists of a file ID and a path ID.
    const TypeTreeNode* bits = root.FindPath("m_CullingMask.m_Bits");
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits->m_Type, "UInt32");
    const TypeTreeNode* fileID = root.FindPath("m_TargetTexture.m_FileID");
    ASSERT_NE(fileID, nullptr);
    EXPECT_EQ(fileID->m_Type, "SInt32");
    ASSERT_NE(root.FindPath("m_TargetTexture.m_PathID"), nullptr);
    const char* channels[] = {"r", "g", "b", "a"};
    const TypeTreeNode* color = root.FindChild("m_BackGroundColor");
    // Asserted because the loop below indexes the array of four channel names.
    ASSERT_EQ(color->m_Children.size(), 4u);
    int i = 0;
    for (const TypeTreeNode& channel : color->m_Children)
    {
        EXPECT_EQ(channel.m_Name, channels[i++]);
        EXPECT_EQ(channel.m_Type, "float");
    }
}

// The bytes of a camera whose values have exact float forms, written from the table of
// stored fields by hand.
const StoredFormTest::Bytes kGoldenCamera = {
    0, 0, 0, 0, 0, 0, 0, 0,                                          // m_GameObject: none
    1, 0, 0, 0,                                                      // m_Enabled, aligned
    2, 0, 0, 0,                                                      // m_ClearFlags 2
    0, 0, 0x80, 0x3E, 0, 0, 0, 0x3F, 0, 0, 0x40, 0x3F, 0, 0, 0x80, 0x3F,  // 0.25 0.5 0.75 1
    0, 0, 0, 0, 0, 0, 0, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x3F,      // viewport 0 0.5 1 0.5
    0, 0, 0, 0x3F,                                                   // near 0.5
    0, 0, 0xC8, 0x42,                                                // far 100
    0, 0, 0x34, 0x42,                                                // field of view 45
    1, 0, 0, 0,                                                      // orthographic, aligned
    0, 0, 0, 0x40,                                                   // orthographic size 2
    0, 0, 0x80, 0xBF,                                                // m_Depth -1
    0x01, 0xFF, 0, 0,                                                // m_CullingMask 0xFF01
    0xFF, 0xFF, 0xFF, 0xFF,                                          // m_RenderingPath -1
    0, 0, 0, 0, 0, 0, 0, 0,                                          // m_TargetTexture: none
};

TEST_F(CameraStoredForm, WritesTheGoldenBytesAndReadsThemBack)
{
    Camera& camera = MakeLooseCamera();
    // These setters mirror the rows of the byte table, so a value changed here has to be changed
    // there too. The bytes are little-endian: 0.5 is 0x3F000000 and is stored as 0, 0, 0, 0x3F,
    // and the mask 0xFF01 as 01, FF, 0, 0.
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBA(0.25f, 0.5f, 0.75f, 1));
    camera.SetNormalizedViewportRect(Rectf(0, 0.5f, 1, 0.5f));
    camera.SetNear(0.5f);
    camera.SetFar(100);
    camera.SetFov(45);
    // Takes four bytes in the table, one for the value and three of padding, because the field is
    // aligned.
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(2);
    camera.SetDepth(-1);
    camera.SetCullingMask(0xFF01);
    camera.SetRenderingPath(-1);
    EXPECT_EQ(StoredFormTest::Write(camera), kGoldenCamera);

    // A second camera with reset values, so near 0.5 or a field of view of 45 can only have come
    // from the bytes.
    Camera& copy = MakeLooseCamera();
    // Reading must use up all 88 bytes. A smaller count would mean that a field was skipped.
    EXPECT_EQ(StoredFormTest::Read(copy, kGoldenCamera), kGoldenCamera.size());
    EXPECT_EQ(copy.GetClearFlags(), 2);
    EXPECT_EQ(copy.GetBackgroundColor(), ColorRGBA(0.25f, 0.5f, 0.75f, 1));
    EXPECT_EQ(copy.GetNormalizedViewportRect(), Rectf(0, 0.5f, 1, 0.5f));
    EXPECT_EQ(copy.GetNear(), 0.5f);
    EXPECT_EQ(copy.GetFar(), 100.0f);
    EXPECT_EQ(copy.GetFov(), 45.0f);
    EXPECT_TRUE(copy.GetOrthographic());
    EXPECT_EQ(copy.GetOrthographicSize(), 2.0f);
    EXPECT_EQ(copy.GetDepth(), -1.0f);
    EXPECT_EQ(copy.GetCullingMask(), 0xFF01u);
    EXPECT_EQ(copy.GetStoredRenderingPath(), -1);
}

class CameraLoading : public CameraTest
{
};

TEST_F(CameraLoading, UpgradesTheOldClearFlags)
{
    struct Case
    {
        int stored;
        int loaded;
    };
    // The values 1 to 4 are current and pass unchanged, so a camera that is already upgraded can
    // be loaded again. 0x4100 and 0x4000 become 2, 0x100 becomes 3 and 0 becomes 4. Anything else,
    // such as 5 or 0x1234, falls back to 1.
    const Case cases[] = {{0x4100, 2}, {0x4000, 2}, {0x100, 3}, {0, 4}, {5, 1}, {0x1234, 1},
                          {1, 1},      {2, 2},      {3, 3},     {4, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        Camera& camera = MakeLooseCamera();
        camera.SetClearFlags(c.stored);
        // The value is read after both loading steps, so the test doesn't fix which of the two
        // does the upgrade.
        camera.CheckConsistency();
        camera.Awake(kDidLoadFromDisk);
        EXPECT_EQ(camera.GetClearFlags(), c.loaded);
    }
}

TEST_F(CameraLoading, CheckingRaisesTheClipPlanesAndClampsThePath)
{
    struct Case
    {
        bool orthographic;
        float nearIn, farIn;
        int pathIn;
        float nearOut, farOut;
        int pathOut;
    };
    // A perspective near plane is raised to 0.01, while an orthographic one may stay negative. Far
    // is kept at least 0.01 beyond near, so 5 and 5 give 5.01, and 2 and 1 give 2.01. The path is
    // clamped to the range from -1 to 2: 3 becomes 2 and -7 becomes -1.
    const Case cases[] = {
        {false, 0.0f, 1000.0f, -1, 0.01f, 1000.0f, -1},
        {false, -3.0f, 1000.0f, 0, 0.01f, 1000.0f, 0},
        {true, -3.0f, 10.0f, 2, -3.0f, 10.0f, 2},
        {false, 5.0f, 5.0f, 3, 5.0f, 5.01f, 2},
        {true, 2.0f, 1.0f, -7, 2.0f, 2.01f, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nearIn);
        Camera& camera = MakeLooseCamera();
        camera.SetOrthographic(c.orthographic);
        camera.SetNear(c.nearIn);
        camera.SetFar(c.farIn);
        camera.SetRenderingPath(c.pathIn);
        camera.CheckConsistency();
        EXPECT_FLOAT_EQ(camera.GetNear(), c.nearOut);
        EXPECT_FLOAT_EQ(camera.GetFar(), c.farOut);
        EXPECT_EQ(camera.GetStoredRenderingPath(), c.pathOut);
    }
}

// At file scope so that the lambda below can read it without a capture; a lambda with captures
// would not convert to a plain function pointer.
int g_PlayerPath = 1;

TEST_F(CameraLoading, ForwardAndDeferredRenderVertexLit)
{
    SetPlayerRenderingPathFunction([] { return g_PlayerPath; });
    Camera& camera = MakeLooseCamera();
    const int stored[] = {0, 1, 2};
    for (int path : stored)
    {
        camera.SetRenderingPath(path);
        EXPECT_EQ(camera.GetRenderingPath(), 0) << path;
    }
    // With -1 stored, the camera asks the player's function instead, and that answer is reduced to
    // 0 in the same way.
    camera.SetRenderingPath(-1);
    for (int player : {0, 1, 2})
    {
        g_PlayerPath = player;
        EXPECT_EQ(camera.GetRenderingPath(), 0) << "player settings " << player;
    }
    // The function is installed globally, so it is taken out again. Later tests would otherwise
    // get their rendering path from g_PlayerPath.
    SetPlayerRenderingPathFunction(nullptr);
}

class CameraMatrices : public CameraTest
{
};

TEST_F(CameraMatrices, OrthographicProjectionFollowsTheFormula)
{
    Camera& camera = MakeLooseCamera();
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(2);
    // Half the height is the size, 2, and half the width is size times aspect, 2 x 1.5 = 3.
    camera.SetAspect(1.5f);
    camera.SetNear(1);
    camera.SetFar(11);
    // left -3, right 3, bottom -2, top 2, near 1, far 11.
    const float expected[16] = {1.0f / 3, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -0.2f, -1.2f, 0, 0, 0, 1};
    // The depth row is -2 / (11 - 1) = -0.2 and -(11 + 1) / (11 - 1) = -1.2. Across and up it is 1
    // / 3 and 1 / 2.
    ExpectMatrix(camera.GetProjectionMatrix(), expected);
}

TEST_F(CameraMatrices, PerspectiveProjectionFollowsTheFormula)
{
    Camera& camera = MakeLooseCamera();
    camera.SetFov(90);
    camera.SetAspect(2);
    camera.SetNear(1);
    camera.SetFar(3);
    // cot(45 degrees) = 1; (f + n) / (n - f) = -2; 2fn / (n - f) = -3.
    const float expected[16] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -3, 0, 0, -1, 0};
    ExpectMatrix(camera.GetProjectionMatrix(), expected);
    Matrix4x4f nearer;
    // Only the two depth entries may change with the near plane. The field of view and the aspect
    // are the same, so 0.5 and 1 stay in the first two rows.
    camera.CalculateProjectionWithNear(0.5f, nearer);
    // (3 + 0.5) / (0.5 - 3) = -1.4; 2 x 3 x 0.5 / -2.5 = -1.2.
    const float withNear[16] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.4f, -1.2f, 0, 0, -1, 0};
    ExpectMatrix(nearer, withNear);
}

TEST_F(CameraMatrices, TheViewFlipsZAndLeavesTheScaleOut)
{
    Camera& camera = MakeCamera("Viewer", Vector3f(1, 2, 3));
    Transform& transform = TransformOf(camera);
    transform.SetLocalRotation(kFacingPlusX);
    // The scale differs on each axis so that it would show if it got in: with it, the point 5
    // units ahead would come out at a depth of 5 / 4 and not 5.
    transform.SetLocalScale(Vector3f(2, 3, 4));
    const Matrix4x4f& view = camera.GetWorldToCameraMatrix();
    // The transform's +z, +x and +y are world +x, -z and +y; the camera looks down its -z.
    ExpectNear(view.MultiplyPoint3(Vector3f(6, 2, 3)), Vector3f(0, 0, -5));
    ExpectNear(view.MultiplyPoint3(Vector3f(1, 2, 2)), Vector3f(1, 0, 0));
    ExpectNear(view.MultiplyPoint3(Vector3f(1, 3, 3)), Vector3f(0, 1, 0));
    ExpectNear(view.MultiplyPoint3(Vector3f(1, 2, 3)), Vector3f(0, 0, 0));
    // The way back, from 5 units ahead in camera space to the world point of the first check.
    ExpectNear(camera.GetCameraToWorldMatrix().MultiplyPoint3(Vector3f(0, 0, -5)), Vector3f(6, 2, 3));
}

TEST_F(CameraMatrices, AnExplicitProjectionIgnoresTheFieldOfViewUntilReset)
{
    Camera& camera = MakeLooseCamera();
    Matrix4x4f explicitMatrix = Matrix4x4f::identity;
    // 7 is a value that the field of view and aspect used here would not give, so it marks the
    // explicit matrix.
    explicitMatrix.Get(0, 0) = 7;
    camera.SetProjectionMatrix(explicitMatrix);
    camera.SetFov(90);
    EXPECT_EQ(camera.GetProjectionMatrix().Get(0, 0), 7.0f);
    // World-to-clip has to follow the explicit projection too. This camera has no transform, so
    // its view leaves the first entry as it is.
    EXPECT_EQ(camera.GetWorldToClipMatrix().Get(0, 0), 7.0f);
    EXPECT_FALSE(camera.IsImplicitProjection());
    camera.ResetProjectionMatrix();
    // The field of view of 90 set while the explicit matrix was in force was stored all the same,
    // and takes effect once that matrix is dropped.
    camera.SetAspect(1);
    // cot(45 degrees) over aspect 1.
    EXPECT_NEAR(camera.GetProjectionMatrix().Get(0, 0), 1.0f, 1e-6f);
    EXPECT_NEAR(camera.GetWorldToClipMatrix().Get(0, 0), 1.0f, 1e-6f);
}

TEST_F(CameraMatrices, AnExplicitViewStaysUntilReset)
{
    Camera& camera = MakeCamera("Viewer", Vector3f(0, 0, 5));
    Matrix4x4f explicitView;
    explicitView.SetTranslate(Vector3f(10, 0, 0));
    camera.SetWorldToCameraMatrix(explicitView);
    // Moving the transform must not disturb the explicit view, which still shifts the origin to x
    // = 10.
    TransformOf(camera).SetLocalPosition(Vector3f(0, 0, 9));
    ExpectNear(camera.GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(0, 0, 0)), Vector3f(10, 0, 0));
    // From here the view follows the transform again, including the move made in the meantime. The
    // camera at z = 9 looks along +z, so the origin lies 9 behind it, which is +9 in camera space.
    camera.ResetWorldToCameraMatrix();
    ExpectNear(camera.GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(0, 0, 0)), Vector3f(0, 0, 9));
}

TEST_F(CameraMatrices, AQueryOfAnUnchangedCameraRebuildsNothing)
{
    Camera& camera = MakeCamera("Viewer");
    // Fills the caches, since world-to-clip needs both the projection and the view. Later counts
    // are taken relative to this point, so the cost of the first build doesn't matter.
    camera.GetWorldToClipMatrix();
    const int built = camera.GetMatrixRebuildCount();
    for (int i = 0; i < 3; ++i)
    {
        camera.GetProjectionMatrix();
        camera.GetWorldToCameraMatrix();
        camera.GetWorldToClipMatrix();
    }
    EXPECT_EQ(camera.GetMatrixRebuildCount(), built);

    // A transform change: the view and world-to-clip are rebuilt, the projection is not.
    TransformOf(camera).SetLocalPosition(Vector3f(0, 1, 0));
    camera.GetWorldToClipMatrix();
    // Two more: the view and world-to-clip. The projection query that follows must not add a
    // third.
    EXPECT_EQ(camera.GetMatrixRebuildCount(), built + 2);
    camera.GetProjectionMatrix();
    EXPECT_EQ(camera.GetMatrixRebuildCount(), built + 2);

    // A field-of-view change: the projection and world-to-clip, not the view.
    camera.SetFov(30);
    camera.GetWorldToClipMatrix();
    // Asks for the view explicitly to show that it comes from the cache. The total is then two
    // from the move and two from the field of view.
    camera.GetWorldToCameraMatrix();
    EXPECT_EQ(camera.GetMatrixRebuildCount(), built + 4);
}

TEST_F(CameraMatrices, WorldToClipIsProjectionTimesView)
{
    Camera& camera = MakeCamera("Viewer", Vector3f(1, 2, 3));
    TransformOf(camera).SetLocalRotation(kFacingPlusX);
    camera.SetFov(90);
    camera.SetAspect(1);
    camera.SetNear(1);
    camera.SetFar(3);
    // Two units ahead on the axis: view (0, 0, -2); clip z = -2 x -2 - 3 = 1, w = 2.
    Vector3f ndc;
    // Dividing by w is part of this call. The point lies halfway between near 1 and far 3, yet its
    // depth comes out as 1 / 2 and not 0, because perspective depth is not linear.
    ASSERT_TRUE(TransformPointProjective(camera.GetWorldToClipMatrix(), Vector3f(3, 2, 3), ndc));
    ExpectNear(ndc, Vector3f(0, 0, 0.5f));
}

TEST_F(CameraMatrices, FrustumPlanesOfAnOrthographicBox)
{
    Camera& camera = MakeLooseCamera();
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(2);
    camera.SetAspect(1);
    camera.SetNear(1);
    camera.SetFar(11);
    Plane planes[6];
    // The planes come in the order left, right, bottom, top, near, far, with normals pointing
    // inwards, so a point inside has normal · point + distance >= 0. At world z = 1 the near plane
    // gives 1 - 1 = 0, and at z = 11 the far plane gives -11 + 11 = 0.
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), planes);
    // The box x, y in [-2, 2], view z in [-11, -1], i.e. world z in [1, 11] (no transform).
    struct Expected
    {
        Vector3f normal;
        float distance;
    };
    const Expected expected[6] = {{Vector3f(1, 0, 0), 2},  {Vector3f(-1, 0, 0), 2}, {Vector3f(0, 1, 0), 2},
                                  {Vector3f(0, -1, 0), 2}, {Vector3f(0, 0, 1), -1}, {Vector3f(0, 0, -1), 11}};
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        ExpectNear(planes[i].normal, expected[i].normal);
        EXPECT_NEAR(planes[i].distance, expected[i].distance, 1e-4f);
    }
}

TEST_F(CameraMatrices, ProjectiveTransformRefusesAZeroW)
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(3, 3) = 0;
    // Filled with 9s so that the zeros below prove that the function writes its output even when
    // it refuses.
    Vector3f out(9, 9, 9);
    EXPECT_FALSE(TransformPointProjective(m, Vector3f(1, 2, 3), out));
    EXPECT_EQ(out, Vector3f(0, 0, 0));
    // With w = 2 each coordinate is halved: (1, 2, 3) becomes (0.5, 1, 1.5).
    m.Get(3, 3) = 2;
    EXPECT_TRUE(TransformPointProjective(m, Vector3f(1, 2, 3), out));
    EXPECT_EQ(out, Vector3f(0.5f, 1, 1.5f));
}

class CameraViewport : public CameraTest
{
};

TEST_F(CameraViewport, ARectPartlyOutsideTheTargetIsClipped)
{
    Camera& camera = MakeCamera();
    // Clipping moves the lower edge from -120 up to 0 and takes those 120 pixels off the height.
    // The right edge stops at 320, which leaves a width of 160.
    camera.SetNormalizedViewportRect(Rectf(0.5f, -0.25f, 1, 0.5f));
    // (160, -120, 320, 240) in a 320 x 480 window.
    EXPECT_EQ(camera.GetScreenViewportRect(), Rectf(160, 0, 160, 120));
    camera.SetNormalizedViewportRect(Rectf(0.25f, 0.25f, 0.5f, 0.5f));
    EXPECT_EQ(camera.GetScreenViewportRect(), Rectf(80, 120, 160, 240));
    // Entirely to the right of the target. The width comes out as 0 and not negative, while x
    // stays at 1.5 x 320 = 480.
    camera.SetNormalizedViewportRect(Rectf(1.5f, 0, 1, 1));
    EXPECT_EQ(camera.GetScreenViewportRect(), Rectf(480, 0, 0, 480));
}

TEST_F(CameraViewport, APixelRectBecomesFractionsOfTheTarget)
{
    Camera& camera = MakeCamera();
    // The inverse of the conversion above: 32 / 320 and 48 / 480 are both 0.1, and 160 / 320 and
    // 240 / 480 are both 0.5.
    camera.SetScreenViewportRect(Rectf(32, 48, 160, 240));
    EXPECT_EQ(camera.GetNormalizedViewportRect(), Rectf(0.1f, 0.1f, 0.5f, 0.5f));
    // The implicit aspect follows: 160 / 240.
    EXPECT_FLOAT_EQ(camera.GetAspect(), 160.0f / 240.0f);
}

TEST_F(CameraViewport, ATargetTextureGivesTheTargetSize)
{
    Camera& camera = MakeCamera();
    RenderTexture& texture = Keep(static_cast<RenderTexture*>(Object::CreateByClassID(ClassID(RenderTexture))));
    texture.SetWidth(64);
    texture.SetHeight(32);
    camera.SetTargetTexture(&texture);
    // Half of the 64 pixel width and all of the 32 pixel height give a square, hence the aspect of
    // 1. The window's size plays no part while a target texture is set.
    camera.SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 1));
    EXPECT_EQ(camera.GetScreenViewportRect(), Rectf(0, 0, 32, 32));
    EXPECT_FLOAT_EQ(camera.GetAspect(), 1.0f);
}

TEST_F(CameraViewport, ValidToRenderNeedsAVisibleViewportAndSaneClipPlanes)
{
    struct Case
    {
        const char* what;
        Rectf viewport;
        bool orthographic;
        float nearPlane, farPlane, fov, size;
        bool valid;
    };
    // A NaN compares false with everything, so a check written as "reject if near <= 0" would let
    // it through. The NaN rows make sure that the checks are phrased to catch it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each row changes as little as possible from the default row, so a failure names its cause. A
    // rectangle whose edge just touches the target still counts as visible. The orthographic size
    // matters only to an orthographic camera, and near 0 is refused only in perspective.
    const Case cases[] = {
        {"default", Rectf(0, 0, 1, 1), false, 0.3f, 1000, 60, 100, true},
        {"zero width", Rectf(0, 0, 0, 1), false, 0.3f, 1000, 60, 100, false},
        {"zero height", Rectf(0, 0, 1, 0), false, 0.3f, 1000, 60, 100, false},
        {"right of the target", Rectf(1.01f, 0, 1, 1), false, 0.3f, 1000, 60, 100, false},
        {"left of the target", Rectf(-2, 0, 1, 1), false, 0.3f, 1000, 60, 100, false},
        {"touching the left edge", Rectf(-1, 0, 1, 1), false, 0.3f, 1000, 60, 100, true},
        {"below the target", Rectf(0, -1.5f, 1, 1), false, 0.3f, 1000, 60, 100, false},
        {"far at near", Rectf(0, 0, 1, 1), false, 5, 5, 60, 100, false},
        {"far before near", Rectf(0, 0, 1, 1), true, 5, 1, 60, 100, false},
        {"perspective near 0", Rectf(0, 0, 1, 1), false, 0, 1000, 60, 100, false},
        {"orthographic near 0", Rectf(0, 0, 1, 1), true, 0, 1000, 60, 100, true},
        {"zero field of view", Rectf(0, 0, 1, 1), false, 0.3f, 1000, 0, 100, false},
        {"zero size, orthographic", Rectf(0, 0, 1, 1), true, 0.3f, 1000, 60, 0, false},
        {"zero size, perspective", Rectf(0, 0, 1, 1), false, 0.3f, 1000, 60, 0, true},
        {"NaN viewport x", Rectf(nan, 0, 1, 1), false, 0.3f, 1000, 60, 100, false},
        {"NaN viewport width", Rectf(0, 0, nan, 1), false, 0.3f, 1000, 60, 100, false},
        {"NaN near", Rectf(0, 0, 1, 1), false, nan, 1000, 60, 100, false},
        {"NaN far", Rectf(0, 0, 1, 1), false, 0.3f, nan, 60, 100, false},
        {"NaN field of view", Rectf(0, 0, 1, 1), false, 0.3f, 1000, nan, 100, false},
        {"NaN size", Rectf(0, 0, 1, 1), true, 0.3f, 1000, 60, nan, false},
        {"infinite far", Rectf(0, 0, 1, 1), false, 0.3f, inf, 60, 100, false},
        {"infinite width", Rectf(0, 0, inf, 1), false, 0.3f, 1000, 60, 100, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh camera for each row, so nothing carries over. CheckConsistency is not called,
        // since it would repair some of the values under test.
        Camera& camera = MakeLooseCamera();
        camera.SetNormalizedViewportRect(c.viewport);
        camera.SetOrthographic(c.orthographic);
        camera.SetNear(c.nearPlane);
        camera.SetFar(c.farPlane);
        camera.SetFov(c.fov);
        camera.SetOrthographicSize(c.size);
        EXPECT_EQ(camera.IsValidToRender(), c.valid);
    }
}

TEST_F(CameraViewport, RelativeLayerCullDistancesAreOffsetsFromTheFarPlane)
{
    Camera& camera = MakeLooseCamera();
    float distances[kCameraNumLayers] = {};
    distances[4] = 50;
    distances[31] = 2000;
    camera.SetLayerCullDistances(distances);
    float relative[kCameraNumLayers];
    // The reset far plane is 1000, so 50 gives -950 and 2000 gives 1000. A distance of 0 means
    // that none is set and has to stay 0; subtracting would turn it into -1000.
    camera.GetRelativeLayerCullDistances(relative);
    EXPECT_EQ(relative[4], -950.0f);
    EXPECT_EQ(relative[31], 1000.0f);
    EXPECT_EQ(relative[0], 0.0f);
    EXPECT_EQ(relative[5], 0.0f);
}

TEST_F(CameraViewport, ThePhysicalViewportMirrorsForTheOrientation)
{
    // Installed for this test only, since the base fixture doesn't make one. ReleaseScreenManager
    // at the end takes it out again.
    SetScreenManager(new ScreenManager());
    Camera& camera = MakeCamera();
    camera.SetNormalizedViewportRect(Rectf(0, 0, 0.25f, 0.5f));
    // The pixel viewport (0, 0, 80, 240) in the 320 x 480 window.
    struct Case
    {
        int orientation;
        Rectf physical;
    };
    // Orientation 2 mirrors both axes: x is 320 - 0 - 80 = 240 and y is 480 - 0 - 240 = 240.
    // Orientation 3 mirrors x alone and 4 y alone. The size stays the same in each case.
    const Case cases[] = {{1, Rectf(0, 0, 80, 240)},
                          {2, Rectf(240, 240, 80, 240)},
                          {3, Rectf(240, 0, 80, 240)},
                          {4, Rectf(0, 240, 80, 240)}};
    for (const Case& c : cases)
    {
        GetScreenManager().SetScreenOrientation(c.orientation);
        EXPECT_EQ(camera.GetPhysicalViewportRect(), c.physical) << "orientation " << c.orientation;
    }
    ReleaseScreenManager();
}

class CameraConversions : public CameraTest
{
protected:
    // At (1, 2, 3) looking along world +x, a 90 degree field of view, in a 320 x 480 window.
    Camera& MakeViewer()
    {
        Camera& camera = MakeCamera("Viewer", Vector3f(1, 2, 3));
        TransformOf(camera).SetLocalRotation(kFacingPlusX);
        // 90 degrees makes the half height at a distance equal to that distance, which keeps the
        // expected values below simple. The aspect is not set and follows the window, 320 / 480.
        camera.SetFov(90);
        return camera;
    }
};

TEST_F(CameraConversions, AScreenPointWithZTenIsTenUnitsAheadOnThePixelsLine)
{
    Camera& camera = MakeViewer();
    // The centre pixel, so only the distance shows: x = 1 + 10.
    ExpectNear(camera.ScreenToWorldPoint(Vector3f(160, 240, 10)), Vector3f(11, 2, 3));
    // The right edge: half the width at distance 10 is 10 x tan(45) x 320 / 480 to the
    // camera's right, which is world -z.
    ExpectNear(camera.ScreenToWorldPoint(Vector3f(320, 240, 10)), Vector3f(11, 2, 3 - 20.0f / 3));
    // The top edge: 10 up.
    ExpectNear(camera.ScreenToWorldPoint(Vector3f(160, 480, 10)), Vector3f(11, 12, 3));
    // And back again, with the distance in z.
    bool ok = false;
    // A looser tolerance than elsewhere, because an error in clip space is multiplied by the size
    // of the window in pixels.
    ExpectNear(camera.WorldToScreenPoint(Vector3f(11, 12, 3), &ok), Vector3f(160, 480, 10), 1e-3f);
    EXPECT_TRUE(ok);
    ExpectNear(camera.WorldToViewportPoint(Vector3f(11, 2, 3 - 20.0f / 3)), Vector3f(1, 0.5f, 10), 1e-4f);
    ExpectNear(camera.ViewportToWorldPoint(Vector3f(0.5f, 1, 10)), Vector3f(11, 12, 3));
}

TEST_F(CameraConversions, ViewportAndScreenPointsUseThePixelViewport)
{
    Camera& camera = MakeViewer();
    camera.SetNormalizedViewportRect(Rectf(0.5f, 0.5f, 0.5f, 0.5f));
    // The viewport is (160, 240, 160, 240).
    ExpectNear(camera.ViewportToScreenPoint(Vector3f(0.5f, 0.25f, 3)), Vector3f(240, 300, 3));
    ExpectNear(camera.ScreenToViewportPoint(Vector3f(240, 300, 3)), Vector3f(0.5f, 0.25f, 3));
}

TEST_F(CameraConversions, AnOrthographicCameraGivesTheViewDistanceInZ)
{
    Camera& camera = MakeCamera("Flat", Vector3f(0, 0, -2));
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(5);
    // The three points share z = 7 and the camera is at z = -2, so each has to give 9. Distance is
    // measured along the view axis and not to the point itself, however far to the side it lies.
    for (const Vector3f& point : {Vector3f(3, -2, 7), Vector3f(-4, 4, 7), Vector3f(0, 0, 7)})
        EXPECT_NEAR(camera.WorldToScreenPoint(point).z, 9.0f, 1e-4f);
    // The centre of the screen at distance 4, and the top right corner: 5 up, 5 x 320 / 480
    // to the right (world +x).
    ExpectNear(camera.ScreenToWorldPoint(Vector3f(160, 240, 4)), Vector3f(0, 0, 2));
    ExpectNear(camera.ScreenToWorldPoint(Vector3f(320, 480, 4)), Vector3f(10.0f / 3, 5, 2));
}

TEST_F(CameraConversions, RaysStartOnTheNearPlaneThroughThePixel)
{
    Camera& camera = MakeViewer();
    const Ray centre = camera.ScreenPointToRay(Vector2f(160, 240));
    // The ray starts on the near plane and not at the camera: x is 1 plus the reset near distance
    // of 0.3.
    ExpectNear(centre.origin, Vector3f(1.3f, 2, 3));
    ExpectNear(centre.direction, Vector3f(1, 0, 0));
    const Ray top = camera.ViewportPointToRay(Vector2f(0.5f, 1));
    // Up 45 degrees from the view direction.
    ExpectNear(top.direction, Vector3f(kHalf, kHalf, 0));
    // The start lies on the near plane, 0.3 ahead, and at 45 degrees also 0.3 up. It is not 0.3
    // along the slanted ray.
    ExpectNear(top.origin, Vector3f(1.3f, 2.3f, 3));
}

TEST_F(CameraConversions, ARayThatCannotBeUnprojectedFallsBack)
{
    Camera& camera = MakeCamera("Empty", Vector3f(4, 5, 6));
    TransformOf(camera).SetLocalRotation(kFacingPlusX);
    // An empty viewport has no size to divide by, so no pixel can be turned back into a world
    // point.
    camera.SetNormalizedViewportRect(Rectf(0, 0, 0, 0));
    const Ray ray = camera.ScreenPointToRay(Vector2f(10, 10));
    EXPECT_EQ(ray.origin, Vector3f(4, 5, 6));
    // The fallback direction is a fixed +z. The camera is turned towards +x to show that its
    // rotation is not used; only its position is.
    EXPECT_EQ(ray.direction, Vector3f(0, 0, 1));
    EXPECT_EQ(camera.ScreenToWorldPoint(Vector3f(10, 10, 5)), Vector3f(0, 0, 0));
}

TEST_F(CameraConversions, TheWorldWidthAtTheFarPlane)
{
    Camera& camera = MakeViewer();
    camera.SetFar(30);
    // 2 x 30 x tan(45) x 320 / 480.
    EXPECT_NEAR(camera.GetWorldWidthAtFarPlane(), 40.0f, 1e-2f);
}

TEST(CameraUtilities, RoundRectRoundsHalvesUpNegativesIncluded)
{
    struct Case
    {
        Rectf in;
        IntRect out;
    };
    // Halves go up towards positive infinity, as with floor(x + 0.5): -0.5 becomes 0 and -1.5
    // becomes -1, while -0.51 and -0.6 become -1. Rounding away from zero would give -1 and -2 for
    // the first two.
    const Case cases[] = {
        {Rectf(0.5f, 1.5f, 2.5f, 2.4f), {1, 2, 3, 2}},
        {Rectf(-0.5f, -1.5f, 0.49f, 10.5f), {0, -1, 0, 11}},
        {Rectf(-0.6f, -2.4f, 3, 4), {-1, -2, 3, 4}},
        {Rectf(2.49f, -0.51f, 0, 0), {2, -1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const IntRect r = RoundRect(c.in);
        EXPECT_EQ(r, c.out) << c.in.x << " " << c.in.y << " -> " << r.x << " " << r.y << " " << r.width << " "
                            << r.height;
    }
}

TEST(CameraUtilities, ScreenRectsBecomeDeviceRectsPerOrientation)
{
    struct Case
    {
        int orientation;
        bool textureOrigin;
        bool renderTexture;
        IntRect out;
    };
    const IntRect in{10, 20, 30, 40};
    // Screen height 480: mirrored, y is 480 - 20 - 40 = 420.
    const Case cases[] = {
        {1, true, false, {10, 20, 30, 40}},  {2, true, false, {10, 20, 30, 40}},
        {3, true, false, {20, 10, 40, 30}},  {4, true, false, {20, 10, 40, 30}},
        {1, false, false, {10, 420, 30, 40}}, {2, false, false, {10, 420, 30, 40}},
        {3, false, false, {420, 10, 40, 30}}, {4, false, false, {420, 10, 40, 30}},
        {3, false, true, {10, 20, 30, 40}},
    };
    for (const Case& c : cases)
    {
        // A new context for each row; the fields not set here keep their defaults.
        DeviceRectContext context;
        context.orientation = c.orientation;
        context.textureOriginFlag = c.textureOrigin;
        context.renderTextureActive = c.renderTexture;
        context.screenHeight = 480;
        const IntRect r = ScreenRectToDeviceRect(in, context);
        EXPECT_EQ(r, c.out) << "orientation " << c.orientation << " origin " << c.textureOrigin << " -> " << r.x
                            << " " << r.y << " " << r.width << " " << r.height;
    }
    // A flipped render target mirrors y as well, using the height given: 100 - 20 - 40 = 40.
    DeviceRectContext flipped;
    flipped.renderTargetFlipped = true;
    flipped.screenHeight = 100;
    EXPECT_EQ(ScreenRectToDeviceRect(in, flipped), (IntRect{10, 40, 30, 40}));
}

TEST(CameraUtilities, ThePixelMatrixMapsTheRectToClipSpace)
{
    const Matrix4x4f m = GetPixelMatrix(Rectf(10, 20, 100, 50));
    Vector3f out;
    // The rectangle's corner at (10, 20) must land on (-1, -1), and the opposite corner at (10 +
    // 100, 20 + 50) on (1, 1). A point at z = 0 gets the depth -99 / 101.
    ASSERT_TRUE(TransformPointProjective(m, Vector3f(10, 20, 0), out));
    ExpectNear(out, Vector3f(-1, -1, -2.0f / 101 * 0 - 99.0f / 101));
    ASSERT_TRUE(TransformPointProjective(m, Vector3f(110, 70, 0), out));
    EXPECT_NEAR(out.x, 1, 1e-6f);
    EXPECT_NEAR(out.y, 1, 1e-6f);
}
}
