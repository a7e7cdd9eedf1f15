// Halos: the entries and their handles, the fade between one and two sizes, the limit of one
// batch, layers, the disc's vertices, the Halo component and a light's halo, and the shared
// material missing.
#include "CameraTestSupport.h"
#include "RecordingGLES.h"

#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <memory>

namespace
{
// Checks halo drawing at two levels. Some tests pass entries built by At straight to the static
// WriteHalos and compare the returned count or the vertices. Others change a Halo or Light
// component and read back the entry it left in m_Halos, which SetUp puts in the global manager
// table. The rest exercise the manager itself: its handles, its place among the renderables and
// its drawing. WriteHalos needs no manager, so its tests leave m_Halos empty.
class HaloTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        m_Halos = static_cast<HaloManager*>(Object::CreateByClassID(ClassID(HaloManager)));
        GetGlobalManagerTable().m_Managers[kHaloManagerIndex] = m_Halos;
    }

    void TearDown() override
    {
        // The base teardown runs while the manager is still alive and in its slot, so a component
        // destroyed there can still give up its entry. The slot is cleared before the delete so
        // that the table never points at a dead manager.
        CameraTest::TearDown();
        GetGlobalManagerTable().m_Managers[kHaloManagerIndex] = nullptr;
        DestroySingleObject(m_Halos);
    }

    // Leaves the handle alone, since the WriteHalos tests don't look at it. The default colour has
    // four different channels, so a swapped or wrongly scaled one shows up. The default mask is
    // the bit of layer 0.
    static HaloManager::Entry At(const Vector3f& position, float size, ColorRGBA32 color = ColorRGBA32(200, 100, 50, 255),
                                 UInt32 layerMask = 1)
    {
        HaloManager::Entry entry;
        entry.position = position;
        entry.size = size;
        entry.color = color;
        entry.layerMask = layerMask;
        return entry;
    }

    HaloManager* m_Halos = nullptr;
};

// The camera at the origin looking along world +z: camera space is world with z negated.
Matrix4x4f LookingAlongZ()
{
    Matrix4x4f m = Matrix4x4f::identity;
    // A halo at world z 7 therefore lands at camera z -7, in front, and one at world z -7 lands at
    // 7, behind.
    m.Get(2, 2) = -1;
    return m;
}
} // namespace

// The expected handles are the last entry's plus one, or 1 for an empty list; they don't come from
// a running counter. A handle kept after RemoveHalo can therefore name a different halo later.
TEST_F(HaloTest, HandlesFollowTheLastEntry)
{
    EXPECT_EQ(m_Halos->AddHalo(), 1);  // A
    EXPECT_EQ(m_Halos->AddHalo(), 2);  // B
    m_Halos->RemoveHalo(2);
    EXPECT_EQ(m_Halos->AddHalo(), 2);  // C takes B's handle again

    HaloManager* other = static_cast<HaloManager*>(Object::CreateByClassID(ClassID(HaloManager)));
    EXPECT_EQ(other->AddHalo(), 1);
    EXPECT_EQ(other->AddHalo(), 2);
    // Removing the first entry leaves handle 2 last, so the next is 3 and the gap at 1 is not
    // filled.
    other->RemoveHalo(1);
    EXPECT_EQ(other->AddHalo(), 3);
    ASSERT_EQ(other->GetEntries().size(), 2u);
    EXPECT_EQ(other->GetEntries()[0].handle, 2);
    // A new entry's defaults; handles no entry has change nothing.
    const HaloManager::Entry& fresh = other->GetEntries()[1];
    EXPECT_EQ(fresh.position, Vector3f(0, 0, 0));
    EXPECT_EQ(fresh.color, ColorRGBA32(0, 0, 0, 255));
    EXPECT_EQ(fresh.size, 1.0f);
    EXPECT_EQ(fresh.layerMask, 1u);
    other->UpdateHalo(9, Vector3f(1, 1, 1), ColorRGBA32(1, 1, 1, 1), 7, 2);
    other->RemoveHalo(9);
    EXPECT_EQ(other->GetEntries().size(), 2u);
    EXPECT_EQ(other->GetEntries()[1].size, 1.0f);
    DestroySingleObject(other);
}

// The scaling truncates: at distance 7, 200 * 102 = 20400 and >> 8 gives 79. From two sizes on the
// colour must come through exactly; 200 * 255 >> 8 would give 199.
TEST_F(HaloTest, AHaloFadesInBetweenOneAndTwoSizesFromTheCamera)
{
    struct Case
    {
        float distance;
        bool drawn;
        ColorRGBA32 color;  // (200, 100, 50, 255) times k / 256
    };
    // Size 5: at 7, k = floor(255 (7 / 5 - 1) + 0.5) = 102; at 9, floor(204.5) = 204.
    const Case cases[] = {
        {4, false, {}},
        {-7, false, {}},  // behind the camera
        {7, true, ColorRGBA32(200 * 102 >> 8, 100 * 102 >> 8, 50 * 102 >> 8, 255 * 102 >> 8)},
        {9, true, ColorRGBA32(200 * 204 >> 8, 100 * 204 >> 8, 50 * 204 >> 8, 255 * 204 >> 8)},
        {10, true, ColorRGBA32(200, 100, 50, 255)},
        {40, true, ColorRGBA32(200, 100, 50, 255)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        const HaloManager::Entry entry = At(Vector3f(0, 0, c.distance), 5);
        HaloVertex out[HaloManager::kVerticesPerHalo];
        // The mask ~0u lets every layer through and false leaves the colour bytes in order, so
        // distance alone decides. The result is the number of halos written.
        const int drawn = HaloManager::WriteHalos(&entry, 1, LookingAlongZ(), ~0u, false, out);
        ASSERT_EQ(drawn, c.drawn ? 1 : 0);
        if (c.drawn)
        {
            for (const HaloVertex& v : out)
                EXPECT_EQ(v.color, c.color);
        }
    }
}

TEST_F(HaloTest, TheDiscIsAStripOfEightTrianglesAroundARaisedCentre)
{
    // Size 2 at camera-space (1, 2, -10); swapped colour bytes exchange red and blue.
    const HaloManager::Entry entry = At(Vector3f(1, 2, 10), 2, ColorRGBA32(10, 20, 30, 40));
    HaloVertex out[HaloManager::kVerticesPerHalo];
    ASSERT_EQ(HaloManager::WriteHalos(&entry, 1, LookingAlongZ(), ~0u, true, out), 1);
    struct Expected
    {
        float x, y, z, u, v;
    };
    // The rim points lie on a square, 2 to each side of the centre, and the texture spans it from
    // 0 to 1. The centre is 0.666 nearer the camera than the rim.
    const Expected C = {1, 2, -10 + 0.666f, 0.5f, 0.5f}, L = {-1, 2, -10, 0, 0.5f}, LB = {-1, 0, -10, 0, 0},
                   B = {1, 0, -10, 0.5f, 0}, RB = {3, 0, -10, 1, 0}, R = {3, 2, -10, 1, 0.5f},
                   RT = {3, 4, -10, 1, 1}, T = {1, 4, -10, 0.5f, 1}, LT = {-1, 4, -10, 0, 1};
    // The centre alternates with the rim, so every second triangle has two equal corners and no
    // area; the eight left are L-C-LB, LB-C-B and so on round to LT-C-L. The doubled centres at
    // both ends add further empty triangles, so another halo's vertices could follow in the same
    // strip.
    const Expected strip[21] = {C, C, L, C, LB, C, B, C, RB, C, R, C, RT, C, T, C, LT, C, L, C, C};
    for (int i = 0; i < 21; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(out[i].position.x, strip[i].x, 1e-5f);
        EXPECT_NEAR(out[i].position.y, strip[i].y, 1e-5f);
        EXPECT_NEAR(out[i].position.z, strip[i].z, 1e-5f);
        EXPECT_EQ(out[i].u, strip[i].u);
        EXPECT_EQ(out[i].v, strip[i].v);
        // Distance 10 is past twice the size, so the fade leaves the colour alone and the exchange
        // of red and blue is the sole change.
        EXPECT_EQ(out[i].color, ColorRGBA32(30, 20, 10, 40));
    }
}

TEST_F(HaloTest, OnlyTheFirst3120HalosCount)
{
    std::vector<HaloManager::Entry> entries(3121, At(Vector3f(0, 0, 20), 1));
    // There is room for all 3121, so the limit has to come from WriteHalos and not from the
    // buffer.
    std::vector<HaloVertex> out(size_t(3121) * HaloManager::kVerticesPerHalo);
    EXPECT_EQ(HaloManager::WriteHalos(entries.data(), 3121, LookingAlongZ(), ~0u, false, out.data()), 3120);
    // The first that is skipped leaves room: the 3121st is still not considered.
    entries[0].position = Vector3f(0, 0, -20);
    EXPECT_EQ(HaloManager::WriteHalos(entries.data(), 3121, LookingAlongZ(), ~0u, false, out.data()), 3119);
}

TEST_F(HaloTest, AHaloOnALayerTheCameraDoesNotCullIsSkipped)
{
    // Distance 20 is well past twice the size, so the mask is the one reason left for skipping
    // this halo.
    const HaloManager::Entry entry = At(Vector3f(0, 0, 20), 1, ColorRGBA32(1, 2, 3, 4), 1u << 8);
    HaloVertex out[HaloManager::kVerticesPerHalo];
    EXPECT_EQ(HaloManager::WriteHalos(&entry, 1, LookingAlongZ(), ~(1u << 8), false, out), 0);
    EXPECT_EQ(HaloManager::WriteHalos(&entry, 1, LookingAlongZ(), 1u << 8, false, out), 1);
}

TEST_F(HaloTest, AHaloComponentKeepsAnEntryWhileEnabledAndFollowsItsObject)
{
    GameObject& object = MakeGameObject("Glow", Vector3f(1, 2, 3));
    std::string error;
    Halo* halo = static_cast<Halo*>(AddComponent(object, ClassID(Halo), nullptr, &error));
    ASSERT_NE(halo, nullptr) << error;
    EXPECT_EQ(halo->GetColor(), ColorRGBA32(128, 128, 128, 255));
    EXPECT_EQ(halo->GetSize(), 5.0f);
    ASSERT_EQ(m_Halos->GetEntries().size(), 1u);
    const HaloManager::Entry& entry = m_Halos->GetEntries()[0];
    EXPECT_EQ(entry.handle, halo->GetHandle());
    EXPECT_EQ(entry.position, Vector3f(1, 2, 3));
    EXPECT_EQ(entry.size, 5.0f);
    EXPECT_EQ(entry.color, ColorRGBA32(128, 128, 128, 255));

    object.QueryComponent<Transform>()->SetLocalPosition(Vector3f(4, 5, 6));
    object.SetLayer(8);
    // The checks follow all three changes, so they show the entry once SetSize has run, not which
    // call updated it.
    halo->SetSize(2);
    EXPECT_EQ(m_Halos->GetEntries()[0].position, Vector3f(4, 5, 6));
    EXPECT_EQ(m_Halos->GetEntries()[0].size, 2.0f);
    EXPECT_EQ(m_Halos->GetEntries()[0].layerMask, 1u << 8);

    halo->SetEnabled(false);
    EXPECT_TRUE(m_Halos->GetEntries().empty());
    // Handle 0 means no entry; it can't clash with a real one because AddHalo starts at 1.
    EXPECT_EQ(halo->GetHandle(), 0);
}

TEST_F(HaloTest, ALightsHaloTakesTheRenderSettingsStrength)
{
    RenderSettings* settings = static_cast<RenderSettings*>(Object::CreateByClassID(ClassID(RenderSettings)));
    settings->Reset();
    settings->SetHaloStrength(0.5f);
    GetGlobalManagerTable().m_Managers[kRenderSettingsIndex] = settings;
    GameObject& object = MakeGameObject("Lamp", Vector3f(0, 1, 0));
    std::string error;
    Light* light = static_cast<Light*>(AddComponent(object, ClassID(Light), nullptr, &error));
    ASSERT_NE(light, nullptr) << error;
    light->SetType(kLightPoint);
    light->SetRange(6);
    light->SetIntensity(0.5f);
    light->SetColor(ColorRGBA(1, 1, 1, 1));
    light->SetDrawHalo(true);
    ASSERT_EQ(m_Halos->GetEntries().size(), 1u);
    // Size strength x range; colour strength x intensity x alpha = 0.25 of white.
    EXPECT_EQ(m_Halos->GetEntries()[0].size, 3.0f);
    // 0.25 * 255 = 63.75 rounds to 64, and alpha is scaled along with the colour.
    EXPECT_EQ(m_Halos->GetEntries()[0].color, ColorRGBA32(64, 64, 64, 64));
    EXPECT_EQ(m_Halos->GetEntries()[0].position, Vector3f(0, 1, 0));
    light->SetDrawHalo(false);
    EXPECT_TRUE(m_Halos->GetEntries().empty());
    // The light goes first, while the settings it draws its strength from are still installed.
    DestroyObjectImmediateChecked(&object);
    GetGlobalManagerTable().m_Managers[kRenderSettingsIndex] = nullptr;
    DestroySingleObject(settings);
}

TEST_F(HaloTest, TheManagerDrawsAtQueue3000AndNothingWithoutItsShader)
{
    m_Halos->Awake(kDidLoadFromDisk);
    bool found = false;
    for (const auto& entry : m_Manager->GetRenderables())
        found = found || (entry.first == 3000 && entry.second == m_Halos);
    EXPECT_TRUE(found);

    // No built-in shader: no material is made and nothing is drawn.
    SetBuiltinShaderLookup([](const char*) -> Shader* { return nullptr; });
    EXPECT_EQ(HaloManager::GetHaloMaterial(), nullptr);
    RecordingGLES gl;
    InitGraphicsCaps(GetGraphicsCaps());
    GfxDevice device;
    SetGfxDevice(&device);
    Camera& camera = MakeCamera();
    m_Manager->SetCurrentCamera(&camera);
    // Size 1 at distance 20 is past the fade and the colour is opaque white, so neither can
    // explain the missing draw.
    m_Halos->UpdateHalo(m_Halos->AddHalo(), Vector3f(0, 0, 20), ColorRGBA32(255, 255, 255, 255), 1, 1);
    gl.Clear();
    m_Halos->RenderRenderable();
    EXPECT_EQ(gl.Count("drawArrays") + gl.Count("drawElements"), 0u);
    // The device is a local, so it has to be detached before the test returns.
    SetGfxDevice(nullptr);
    SetBuiltinShaderLookup(nullptr);
}
