// Lens flares: the texture rectangles of the layouts, the quads of the elements, the fading of
// a camera's brightnesses against a stand-in physics manager, the lens flare component and a
// light's flare, the flare layer, and the shared material missing.
#include "CameraTestSupport.h"
#include "RecordingGLES.h"

#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/RenderLayers/FlareLayer.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Shaders/Material.h"

#include <memory>

namespace
{
// Answers every raycast with `blocked`, keeping the last ray asked about.
class StandInPhysics : public GlobalGameManager
{
public:
    StandInPhysics(BaseAllocator* allocator, ObjectCreationMode mode) : GlobalGameManager(allocator, mode) {}
    // The arguments are kept as well as the answer, so a test can check where the ray started, how
    // far it went and which layers it could hit. Tests set blocked to decide whether points on
    // screen are seen.
    bool PhysicsRaycast(const Ray& ray, float distance, int layerMask) override
    {
        // The count lets a test show that no ray was cast at all, which the last ray alone cannot
        // tell.
        ++casts;
        lastRay = ray;
        lastDistance = distance;
        lastMask = layerMask;
        return blocked;
    }
    bool blocked = false;
    int casts = 0;
    Ray lastRay;
    float lastDistance = 0;
    int lastMask = 0;
};

class FlareTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // The flare manager is shared by the whole process. Clearing it here and again in TearDown
        // makes the first entry a test adds get index 0, which several tests rely on.
        FlareManager::Get().Clear();
        BaseAllocator& allocator = GetTolvuDefaultAllocator();
        m_Physics = new (allocator.Allocate(sizeof(StandInPhysics))) StandInPhysics(&allocator, kCreateDefault);
        Object::AssignNewInstanceID(m_Physics);
        GetGlobalManagerTable().m_Managers[kPhysicsManagerIndex] = m_Physics;
    }

    void TearDown() override
    {
        FlareManager::Get().Clear();
        CameraTest::TearDown();
        GetGlobalManagerTable().m_Managers[kPhysicsManagerIndex] = nullptr;
        DestroySingleObject(m_Physics);
    }

    // Reset fills in the default values, including a first element, which is why tests may use
    // GetElements()[0] without adding one.
    Flare& MakeFlare()
    {
        Flare* flare = static_cast<Flare*>(Object::CreateByClassID(ClassID(Flare)));
        flare->Reset();
        return Keep(flare);
    }

    // A camera at the origin looking along world +z with a flare layer.
    Camera& MakeFlareCamera()
    {
        Camera& camera = MakeCamera();
        std::string error;
        // The enabled flare layer is what gives the camera its brightness array in the flare
        // manager. Without it GetCameraBrightness returns null and BrightnessOf returns -1.
        EXPECT_NE(AddComponent(camera.GetGameObject(), ClassID(FlareLayer), nullptr, &error), nullptr) << error;
        return camera;
    }

    // An entry at a world point, on layer 0, ignoring `ignore`.
    static int AddEntry(const Vector3f& point, UInt32 ignore = 0, bool directional = false)
    {
        FlareManager& flares = FlareManager::Get();
        const int index = flares.AddFlare();
        // A newly added entry ignores all layers and has brightness 0, so it must be updated
        // before it can fade in. The mask of 1 before the last argument is the bit of layer 0; an
        // ignore mask with that bit set freezes the entry's fading.
        flares.UpdateFlare(index, nullptr, point, directional, 1, ColorRGBA(1, 1, 1, 1), 1, ignore);
        return index;
    }

    // Returns -1 when the camera has no array or the index lies outside it. Fading stays between 0
    // and 1, so a missing value cannot pass for a real 0 or 1.
    static float BrightnessOf(const Camera& camera, int index)
    {
        const std::vector<float>* brightness = FlareManager::Get().GetCameraBrightness(camera);
        return brightness != nullptr && size_t(index) < brightness->size() ? (*brightness)[size_t(index)] : -1.0f;
    }

    // Simulates the given number of frames, so the time that passes is frames x deltaTime: 10
    // frames of 0.05 make half a second, more than the third of a second a full fade-in takes.
    static void Run(const Camera& camera, int frames, float deltaTime)
    {
        for (int i = 0; i < frames; ++i)
            FlareManager::Get().UpdateBrightness(camera, deltaTime);
    }

    // Created in SetUp and destroyed in TearDown by this fixture; the manager table merely borrows
    // the pointer.
    StandInPhysics* m_Physics = nullptr;
};

struct ExpectedRect
{
    int layout;
    UInt32 image;
    float uA, uB, vA, vB;
};

// The mean of the four corners is the centre for rotated quads as well as upright ones, because
// opposite corners cancel out.
Vector3f CentreOf(const FlareVertex* quad)
{
    return (quad[0].position + quad[1].position + quad[2].position + quad[3].position) * 0.25f;
}
} // namespace

TEST_F(FlareTest, TheTextureRectanglesOfTheSixLayoutsFollowTheTable)
{
    // The half texel sizes differ so that an exchange of the two axes would show.
    const float hx = 0.01f, hy = 0.02f;
    const float third = 1.0f / 3.0f;
    // Edge A is the larger coordinate, and insets move both edges inwards. Images count along a
    // row from the left and rows from the top: in layout 5, a 4 x 4 grid, image 7 is column 3 of
    // row 1, so u spans 0.75 to 1 and v 0.5 to 0.75, giving 0.99, 0.76, 0.73 and 0.52. Images 0 to
    // 2 of layout 1 have no inset at their left and top edges.
    const ExpectedRect cases[] = {
        {0, 0, 0.99f, 0.01f, 0.98f, 0.52f},
        {0, 1, 0.49f, 0.01f, 0.48f, 0.27f},
        {0, 2, 0.99f, 0.51f, 0.48f, 0.27f},
        {0, 3, 0.49f, 0.01f, 0.23f, 0.02f},
        {1, 0, 0.99f, 0.0f, 1.0f, 0.52f},
        {1, 1, 0.49f, 0.0f, 0.5f, 0.27f},
        {1, 2, 0.49f, 0.0f, 0.25f, 0.02f},
        {1, 3, 0.74f, 0.51f, 0.48f, 0.395f},
        {1, 4, 0.99f, 0.76f, 0.48f, 0.395f},
        {1, 5, 0.74f, 0.51f, 0.355f, 0.27f},
        {2, 0, 0.99f, 0.01f, 0.98f, 0.02f},
        {2, 1, 0.99f, 0.01f, -0.02f, -0.98f},  // below the texture
        {2, 3, 0.99f, 0.01f, -2.02f, -2.98f},
        {3, 0, 0.49f, 0.01f, 0.98f, 0.52f},
        {3, 1, 0.99f, 0.51f, 0.98f, 0.52f},
        {3, 2, 0.49f, 0.01f, 0.48f, 0.02f},
        {3, 3, 0.99f, 0.51f, 0.48f, 0.02f},
        {4, 4, 2 * third - 0.01f, third + 0.01f, 2 * third - 0.02f, third + 0.02f},
        {4, 8, 0.99f, 2 * third + 0.01f, third - 0.02f, 0.02f},
        {5, 0, 0.24f, 0.01f, 0.98f, 0.77f},
        {5, 7, 0.99f, 0.76f, 0.73f, 0.52f},
        {5, 15, 0.99f, 0.76f, 0.23f, 0.02f},
    };
    for (const ExpectedRect& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << " image " << c.image);
        const Flare::Rect r = Flare::GetTextureRect(c.layout, c.image, hx, hy);
        EXPECT_NEAR(r.uA, c.uA, 1e-5f);
        EXPECT_NEAR(r.uB, c.uB, 1e-5f);
        EXPECT_NEAR(r.vA, c.vA, 1e-5f);
        EXPECT_NEAR(r.vB, c.vB, 1e-5f);
    }
}

// A rotated element points along the direction from the screen centre to its own position. At the
// centre that direction has no length, so (1, 0) has to stand in for it.
TEST_F(FlareTest, StraightAheadRotatedElementsUseTheDirectionOneZero)
{
    Flare& flare = MakeFlare();
    FlareElement& element = flare.GetElements()[0];
    element.m_Rotate = true;
    element.m_Zoom = false;
    element.m_Size = 1;
    FlareVertex quad[4];
    // s = 1 x -10 x 0.01 = -0.1; half extents 1.4 s d.
    flare.WriteElements(Vector3f(0, 0, -10), 1, ColorRGBA(1, 1, 1, 1), false, quad);
    // Corner 0 lies along the direction and each next corner a quarter turn further on. The factor
    // 1.4 is close to the square root of 2, so the corners are about as far from the centre as
    // those of the upright quad with half extents of 0.1.
    const Vector3f straight[4] = {Vector3f(0.14f, 0, -10), Vector3f(0, 0.14f, -10), Vector3f(-0.14f, 0, -10),
                                  Vector3f(0, -0.14f, -10)};
    for (int i = 0; i < 4; ++i)
        ExpectNear(quad[i].position, straight[i], 1e-5f);

    // Off centre upwards, the direction is (0, 1).
    flare.WriteElements(Vector3f(0, 2, -10), 1, ColorRGBA(1, 1, 1, 1), false, quad);
    ExpectNear(quad[0].position, Vector3f(0, 2.14f, -10), 1e-5f);
    ExpectNear(quad[1].position, Vector3f(-0.14f, 2, -10), 1e-5f);

    // Not rotated, the quad is square on screen: half extents (s, s).
    element.m_Rotate = false;
    flare.WriteElements(Vector3f(0, 0, -10), 1, ColorRGBA(1, 1, 1, 1), false, quad);
    ExpectNear(quad[0].position, Vector3f(0.1f, 0.1f, -10), 1e-5f);
    ExpectNear(quad[2].position, Vector3f(-0.1f, -0.1f, -10), 1e-5f);
}

TEST_F(FlareTest, PositionOneSitsAtTheScreenCentreAndTwoMirrored)
{
    // An element's centre is the flare's point with x and y scaled by 1 - m_Position and the depth
    // kept. For (3, -2, -10), position 2 gives (-3, 2, -10).
    Flare& flare = MakeFlare();
    flare.GetElements().assign(3, FlareElement());
    flare.GetElements()[0].m_Position = 0;
    flare.GetElements()[1].m_Position = 1;
    flare.GetElements()[2].m_Position = 2;
    for (const Vector3f& p : {Vector3f(3, -2, -10), Vector3f(-1, 5, -4)})
    {
        SCOPED_TRACE(p.x);
        // WriteElements writes four vertices for each element, in element order, so the buffer
        // must hold 4 x 3 = 12.
        FlareVertex quads[12];
        flare.WriteElements(p, 1, ColorRGBA(1, 1, 1, 1), false, quads);
        ExpectNear(CentreOf(quads), p, 1e-5f);
        ExpectNear(CentreOf(quads + 4), Vector3f(0, 0, p.z), 1e-5f);
        ExpectNear(CentreOf(quads + 8), Vector3f(-p.x, -p.y, p.z), 1e-5f);
    }
}

TEST_F(FlareTest, TheElementsColourTakesTheLightColourAndTheBrightness)
{
    Flare& flare = MakeFlare();
    FlareElement& element = flare.GetElements()[0];
    element.m_Color = ColorRGBA(1, 0.5f, 0.25f, 1);
    FlareVertex quad[4];
    // With the light colour, faded by 0.5: (0.5, 0.5, 0.25, 0.5) of (1, 0.5, 0.25, 1) x (0.5, 1, 1, 1).
    flare.WriteElements(Vector3f(1, 1, -10), 0.5f, ColorRGBA(0.5f, 1, 1, 1), false, quad);
    // Element times light colour is (0.5, 0.5, 0.25, 1); the brightness of 0.5 then halves all
    // four channels, alpha included.
    EXPECT_EQ(quad[0].color, ColorRGBA(0.25f, 0.25f, 0.125f, 0.5f).ToColorRGBA32());
    // Not faded: brightness only enters through the light colour; swapped bytes exchange red and blue.
    element.m_Fade = false;
    flare.WriteElements(Vector3f(1, 1, -10), 0.5f, ColorRGBA(0.5f, 1, 1, 1), true, quad);
    // The swap is done after the conversion to bytes, so both sides go through the same rounding.
    ColorRGBA32 swapped = ColorRGBA(0.5f, 0.5f, 0.25f, 1).ToColorRGBA32();
    std::swap(swapped.r, swapped.b);
    EXPECT_EQ(quad[3].color, swapped);
    // Without the light colour the element's own colour is always faded.
    element.m_UseLightColor = false;
    // A light colour of all zeros would blank the element if it still entered the product. m_Fade
    // is still false here, yet the result is halved.
    flare.WriteElements(Vector3f(1, 1, -10), 0.5f, ColorRGBA(0, 0, 0, 0), false, quad);
    EXPECT_EQ(quad[1].color, ColorRGBA(0.5f, 0.25f, 0.125f, 0.5f).ToColorRGBA32());
    // Zoomed, the size follows the brightness too: s = 0.5 x -10 x 0.01 x 0.5.
    ExpectNear(quad[0].position, Vector3f(1.025f, 1.025f, -10), 1e-5f);
}

TEST_F(FlareTest, WithoutATextureTheHalfTexelSizesAreZero)
{
    Flare& flare = MakeFlare();
    EXPECT_EQ(flare.GetHalfTexelWidth(), 0.0f);
    EXPECT_EQ(flare.GetHalfTexelHeight(), 0.0f);
    FlareVertex quad[4];
    flare.WriteElements(Vector3f(1, 1, -10), 1, ColorRGBA(1, 1, 1, 1), false, quad);
    // With no inset the coordinates reach the exact edges of the upper half of the texture: u from
    // 1 to 0 and v from 1 to 0.5. Vertex 0 holds the A edges, vertex 1 has the other u and vertex
    // 2 the other v.
    EXPECT_EQ(quad[0].u, 1.0f);
    EXPECT_EQ(quad[1].u, 0.0f);
    EXPECT_EQ(quad[0].v, 1.0f);
    EXPECT_EQ(quad[2].v, 0.5f);

    Texture2D* texture = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
    Keep(texture);
    ASSERT_TRUE(texture->InitTexture(64, 32, kTexFormatRGBA32, 0));
    flare.SetTexture(texture);
    // Half a texel is 0.5 / 64 across and 0.5 / 32 down.
    EXPECT_FLOAT_EQ(flare.GetHalfTexelWidth(), 1.0f / 128);
    EXPECT_FLOAT_EQ(flare.GetHalfTexelHeight(), 1.0f / 64);
}

TEST_F(FlareTest, APointBehindAColliderFadesOutInTwoThirdsOfASecondAndBackInAThird)
{
    Camera& camera = MakeFlareCamera();
    const int index = AddEntry(Vector3f(0, 0, 10));
    // The array exists as soon as the flare layer and the entry do, before any brightness update
    // has run.
    ASSERT_NE(FlareManager::Get().GetCameraBrightness(camera), nullptr);
    // Two frame rates show that the fade depends on elapsed time and not on the number of frames.
    // Each round ends at brightness 0, which is where the next one has to start.
    for (float deltaTime : {1.0f / 60, 1.0f / 30})
    {
        SCOPED_TRACE(deltaTime);
        // Rounded because the float quotient may fall just short of a whole number. It gives 20
        // frames at 1/60 and 10 at 1/30, so a frame adds 0.05 or 0.1, and one frame before the end
        // the brightness is 0.95 or 0.9.
        const int third = int(std::lround(1.0f / 3 / deltaTime));
        m_Physics->blocked = false;
        Run(camera, third - 1, deltaTime);
        EXPECT_LT(BrightnessOf(camera, index), 1.0f);
        EXPECT_GT(BrightnessOf(camera, index), 0.8f);
        Run(camera, 1, deltaTime);
        EXPECT_NEAR(BrightnessOf(camera, index), 1.0f, 1e-5f);
        // The summed steps may miss 1 by a rounding error; one more frame runs into the upper
        // limit and makes the value exact.
        Run(camera, 1, deltaTime);
        EXPECT_EQ(BrightnessOf(camera, index), 1.0f);

        m_Physics->blocked = true;
        // Fading out takes twice as long, so a frame removes 0.025 or 0.05, and that much is left
        // one frame before the end. Two more frames then reach the lower limit exactly.
        Run(camera, 2 * third - 1, deltaTime);
        EXPECT_GT(BrightnessOf(camera, index), 0.0f);
        EXPECT_LT(BrightnessOf(camera, index), 0.2f);
        Run(camera, 2, deltaTime);
        EXPECT_EQ(BrightnessOf(camera, index), 0.0f);
    }
    // The ray runs from the camera to the point, as far as the point.
    ExpectNear(m_Physics->lastRay.origin, Vector3f(0, 0, 0));
    ExpectNear(m_Physics->lastRay.direction, Vector3f(0, 0, 1));
    EXPECT_NEAR(m_Physics->lastDistance, 10.0f, 1e-4f);
    // The mask is the complement of the ignored layers, and this entry ignores none.
    EXPECT_EQ(m_Physics->lastMask, ~0);
}

TEST_F(FlareTest, APointOffScreenOrBehindTheCameraIsNotSeenAndWithoutPhysicsAPointOnScreenIs)
{
    Camera& camera = MakeFlareCamera();
    const int aside = AddEntry(Vector3f(100, 0, 10));
    const int behind = AddEntry(Vector3f(0, 0, -10));
    // Straight ahead, but one unit past the far plane.
    const int beyond = AddEntry(Vector3f(0, 0, camera.GetFar() + 1));
    const int ahead = AddEntry(Vector3f(0, 0, 10));
    GetGlobalManagerTable().m_Managers[kPhysicsManagerIndex] = nullptr;
    // One and a half seconds is ample for a full fade-in, so a brightness of 0 means the point was
    // not seen and not that time was short.
    Run(camera, 30, 0.05f);
    EXPECT_EQ(BrightnessOf(camera, aside), 0.0f);
    EXPECT_EQ(BrightnessOf(camera, behind), 0.0f);
    EXPECT_EQ(BrightnessOf(camera, beyond), 0.0f);
    EXPECT_EQ(BrightnessOf(camera, ahead), 1.0f);
    GetGlobalManagerTable().m_Managers[kPhysicsManagerIndex] = m_Physics;
}

TEST_F(FlareTest, ADirectionalFlareIsSeenWhereItsLightComesFrom)
{
    Camera& camera = MakeFlareCamera();
    // Light travelling towards the camera comes from ahead of it; travelling away, from behind.
    const int facing = AddEntry(Vector3f(0, 0, -1), 0, true);
    const int away = AddEntry(Vector3f(0, 0, 1), 0, true);
    Run(camera, 10, 0.05f);
    EXPECT_EQ(BrightnessOf(camera, facing), 1.0f);
    EXPECT_EQ(BrightnessOf(camera, away), 0.0f);
    // The ray goes against the light's travel, from the camera towards its source. As the source
    // has no position, the ray gets a fixed length in place of a distance to a point.
    ExpectNear(m_Physics->lastRay.direction, Vector3f(0, 0, 1));
    EXPECT_EQ(m_Physics->lastDistance, 10000.0f);
}

TEST_F(FlareTest, AFlareWhoseOwnLayerItIgnoresKeepsItsBrightness)
{
    Camera& camera = MakeFlareCamera();
    const int index = AddEntry(Vector3f(0, 0, 10));
    Run(camera, 10, 0.05f);
    ASSERT_EQ(BrightnessOf(camera, index), 1.0f);
    // The last two arguments, the flare's own layer mask and the layers it ignores, are now both
    // 1. Once they overlap, the entry is left out of the fading.
    FlareManager::Get().UpdateFlare(index, nullptr, Vector3f(0, 0, 10), false, 1, ColorRGBA(1, 1, 1, 1), 1, 1);
    m_Physics->blocked = true;
    const int casts = m_Physics->casts;
    Run(camera, 30, 0.05f);
    EXPECT_EQ(BrightnessOf(camera, index), 1.0f);
    // Casting no ray shows that the entry was skipped, rather than tested and found visible.
    EXPECT_EQ(m_Physics->casts, casts);

    // The freeze works in both directions: an entry that ignores its own layer from the start
    // stays at 0 even with a clear view.
    const int fresh = AddEntry(Vector3f(0, 0, 10), 1);
    m_Physics->blocked = false;
    Run(camera, 30, 0.05f);
    EXPECT_EQ(BrightnessOf(camera, fresh), 0.0f);
}

TEST_F(FlareTest, EntriesAreReusedAndEveryCameraArrayFollows)
{
    FlareManager& flares = FlareManager::Get();
    Camera& camera = MakeFlareCamera();
    const int a = AddEntry(Vector3f(0, 0, 10));
    const int b = AddEntry(Vector3f(0, 0, 10));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    ASSERT_EQ(flares.GetCameraBrightness(camera)->size(), 2u);
    Run(camera, 10, 0.05f);
    flares.DeleteFlare(a);
    // The freed index is handed out again. Its brightness in the camera's array goes back to 0, so
    // the new flare does not inherit the full brightness of the deleted one, while the other entry
    // keeps its value.
    EXPECT_EQ(flares.AddFlare(), 0);
    EXPECT_EQ(BrightnessOf(camera, 0), 0.0f);
    EXPECT_EQ(BrightnessOf(camera, 1), 1.0f);
    const FlareManager::Entry& fresh = flares.GetEntries()[0];
    EXPECT_TRUE(fresh.used);
    EXPECT_EQ(fresh.layerMask, ~0u);
    EXPECT_EQ(fresh.ignoreLayers, ~0u);
    EXPECT_FALSE(fresh.directional);
    EXPECT_EQ(fresh.brightness, 0.0f);

    // Disabling the flare layer drops the camera's array.
    camera.GetGameObject().QueryComponent<FlareLayer>()->SetEnabled(false);
    EXPECT_EQ(flares.GetCameraBrightness(camera), nullptr);
    camera.GetGameObject().QueryComponent<FlareLayer>()->SetEnabled(true);
    // Enabling the layer again makes a new array that already covers both existing entries.
    ASSERT_NE(flares.GetCameraBrightness(camera), nullptr);
    EXPECT_EQ(flares.GetCameraBrightness(camera)->size(), 2u);
}

TEST_F(FlareTest, ALensFlareHandsItsPointAndSettingsToTheManager)
{
    Flare& flare = MakeFlare();
    GameObject& object = MakeGameObject("Sun", Vector3f(1, 2, 3));
    object.SetLayer(4);
    std::string error;
    LensFlare* lens = static_cast<LensFlare*>(AddComponent(object, ClassID(LensFlare), nullptr, &error));
    ASSERT_NE(lens, nullptr) << error;
    EXPECT_EQ(lens->GetColor(), ColorRGBA(1, 1, 1, 0));
    EXPECT_EQ(lens->GetBrightness(), 1.0f);
    // 6 is 2 + 4, the bits of layers 1 and 2.
    EXPECT_EQ(lens->GetIgnoreLayers(), 6u);
    ASSERT_EQ(lens->GetHandle(), 0);
    lens->SetFlare(&flare);
    lens->SetBrightness(0.5f);
    const FlareManager::Entry& entry = FlareManager::Get().GetEntries()[0];
    EXPECT_EQ(entry.flare, PPtr<Flare>(&flare));
    EXPECT_EQ(entry.point, Vector3f(1, 2, 3));
    EXPECT_EQ(entry.brightness, 0.5f);
    EXPECT_EQ(entry.layerMask, 1u << 4);
    EXPECT_EQ(entry.ignoreLayers, 6u);

    // Moving the transform is enough to update the entry; no call on the lens flare is needed.
    object.QueryComponent<Transform>()->SetLocalPosition(Vector3f(4, 5, 6));
    EXPECT_EQ(FlareManager::Get().GetEntries()[0].point, Vector3f(4, 5, 6));
    lens->SetDirectional(true);
    // Once directional, the entry takes the object's forward axis in place of its position; the
    // object is not rotated, so that is world +z.
    ExpectNear(FlareManager::Get().GetEntries()[0].point, Vector3f(0, 0, 1));
    EXPECT_TRUE(FlareManager::Get().GetEntries()[0].directional);

    lens->SetEnabled(false);
    EXPECT_EQ(lens->GetHandle(), -1);
    // The entry stays in the list, marked as unused, so the indices of other flares do not shift.
    EXPECT_FALSE(FlareManager::Get().GetEntries()[0].used);
}

TEST_F(FlareTest, ALightsFlareIgnoresLayersOneAndTwo)
{
    RenderSettings* settings = static_cast<RenderSettings*>(Object::CreateByClassID(ClassID(RenderSettings)));
    settings->Reset();
    GetGlobalManagerTable().m_Managers[kRenderSettingsIndex] = settings;
    Camera& camera = MakeFlareCamera();
    Flare& flare = MakeFlare();
    GameObject& object = MakeGameObject("Lamp", Vector3f(0, 0, 10));
    std::string error;
    Light* light = static_cast<Light*>(AddComponent(object, ClassID(Light), nullptr, &error));
    ASSERT_NE(light, nullptr) << error;
    light->SetType(kLightPoint);
    light->SetFlare(&flare);
    // This must stop the test on failure, as a handle of -1 converted to size_t would index far
    // outside the entries.
    ASSERT_NE(light->GetFlareHandle(), -1);
    const FlareManager::Entry& entry = FlareManager::Get().GetEntries()[size_t(light->GetFlareHandle())];
    EXPECT_EQ(entry.ignoreLayers, 6u);
    EXPECT_EQ(entry.point, Vector3f(0, 0, 10));
    // One frame is enough, as the mask of the ray is checked and not the finished fade.
    Run(camera, 1, 0.05f);
    EXPECT_EQ(m_Physics->lastMask, ~6);
    // The lamp goes first, while the render settings are still in the table; the slot is then
    // cleared before the settings themselves are destroyed.
    DestroyObjectImmediateChecked(&object);
    GetGlobalManagerTable().m_Managers[kRenderSettingsIndex] = nullptr;
    DestroySingleObject(settings);
}

TEST_F(FlareTest, WithoutItsShaderNoMaterialIsMadeAndNothingIsDrawn)
{
    // The material is shared between calls, so one made earlier would be returned even with the
    // shader gone. Destroying it forces the next call to look the shader up.
    if (Tolvu::Material* made = FlareManager::GetFlareMaterial())
        DestroySingleObject(made);
    SetBuiltinShaderLookup([](const char*) -> Shader* { return nullptr; });
    EXPECT_EQ(FlareManager::GetFlareMaterial(), nullptr);
    RecordingGLES gl;
    InitGraphicsCaps(GetGraphicsCaps());
    GfxDevice device;
    SetGfxDevice(&device);
    Camera& camera = MakeFlareCamera();
    Flare& flare = MakeFlare();
    const int index = AddEntry(Vector3f(0, 0, 10));
    // AddEntry leaves the flare null, which alone would leave nothing to draw, so a real flare is
    // set here.
    FlareManager::Get().UpdateFlare(index, &flare, Vector3f(0, 0, 10), false, 1, ColorRGBA(1, 1, 1, 1), 1, 0);
    // Half a second brings the entry to full brightness, so the lack of draws cannot be put down
    // to a flare that has not faded in.
    Run(camera, 10, 0.05f);
    // Drops the calls recorded so far, so the count below covers RenderFlares alone.
    gl.Clear();
    FlareManager::Get().RenderFlares(camera);
    EXPECT_EQ(gl.Count("drawArrays") + gl.Count("drawElements"), 0u);
    // The device is a local variable, so the global pointer to it must be reset before it goes out
    // of scope; the shader lookup is reset too, so that later tests do not inherit the one that
    // finds nothing.
    SetGfxDevice(nullptr);
    SetBuiltinShaderLookup(nullptr);
}
