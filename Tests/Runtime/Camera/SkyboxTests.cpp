// Skyboxes: the stored form, the faces drawn for shaders of six passes or fewer, the
// projection with its far plane at infinity, and a frame drawn on Mesa through the built-in
// skybox shader compared with its reference.
#include "Common/LinkedClasses.h"
#include "Common/StoredFormTestSupport.h"
#include "MesaContext.h"
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"
#include "RecordingGLES.h"
#include "ReferenceImage.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace
{
using Call = RecordingGLES::Call;

// A shader of `passes` passes, pass i binding the texture property "_T<i>".
std::string PassesShader(int passes)
{
    std::string text = "Shader \"Test/Sky\" { Properties {";
    for (int i = 0; i < passes; ++i)
        text += " _T" + std::to_string(i) + " (\"t\", 2D) = \"white\" {}";
    text += " } SubShader { Cull Off ZWrite Off Lighting Off";
    for (int i = 0; i < passes; ++i)
        text += " Pass { SetTexture [_T" + std::to_string(i) + "] { combine texture } }";
    return text + " } }";
}

Skybox::CameraView PerspectiveView(float nearPlane, float farPlane)
{
    Skybox::CameraView view;
    view.projectionWithSkyNear.SetPerspective(60.0f, 1.0f, nearPlane * 0.01f, farPlane);
    view.position = Vector3f(1, 2, 3);
    view.nearPlane = nearPlane;
    view.farPlane = farPlane;
    view.orthographic = false;
    return view;
}

class SkyboxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        GameObject::InitializeMessageIdentifiers();
        Object::CallClassInitCallbacks();
        GameObject::BuildMessageHandlerTable();
        gl.integers[GL_MAX_TEXTURE_UNITS] = 2;
        InitGraphicsCaps(GetGraphicsCaps());
        device = std::make_unique<GfxDevice>();
        SetGfxDevice(device.get());
        InitShaderGlobals();
    }
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = PPtr<Object>::FromInstanceID(*it))
            {
                if (object->GetClassID() == ClassID(GameObject))
                    DestroyObjectImmediateChecked(object);
                else
                    DestroySingleObject(object);
            }
        GetGlobalManagerTable().m_Managers[kRenderSettingsIndex] = nullptr;
        if (m_Material)
            DestroySingleObject(m_Material);
        if (m_Shader)
            DestroySingleObject(m_Shader);
        SetGfxDevice(nullptr);
        device.reset();
    }

    // A material of the shader with texture i bound to GL name base + i.
    Material& MakeMaterial(int passes, int base = 100)
    {
        m_Shader = static_cast<Shader*>(Object::CreateByClassID(ClassID(Shader)));
        EXPECT_TRUE(m_Shader->SetScript(PassesShader(passes), false));
        m_Material = Material::CreateMaterial(*m_Shader, 0);
        for (int i = 0; i < passes; ++i)
        {
            const int id = FastPropertyName::Intern(("_T" + std::to_string(i)).c_str());
            m_Material->GetProperties().GetOrCreateTexEnv(id).texEnv->SetTextureOverride(base + i, 1, 1);
        }
        return *m_Material;
    }

    // A level's render settings whose skybox is the material given.
    RenderSettings& MakeSettings(Material* skybox)
    {
        RenderSettings* settings = static_cast<RenderSettings*>(Object::CreateByClassID(ClassID(RenderSettings)));
        settings->Reset();
        settings->SetSkyboxMaterial(PPtr<Material>(skybox));
        m_Objects.push_back(settings->GetInstanceID());
        GetGlobalManagerTable().m_Managers[kRenderSettingsIndex] = settings;
        return *settings;
    }
    // A camera at the position, with a Skybox component when asked.
    Camera& MakeCamera(const Vector3f& position, Skybox** skybox = nullptr)
    {
        GameObject* gameObject = CreateGameObject("Camera", "Transform", nullptr);
        m_Objects.insert(m_Objects.begin(), gameObject->GetInstanceID());
        gameObject->QueryComponent<Transform>()->SetLocalPosition(position);
        std::string error;
        Camera* camera = static_cast<Camera*>(AddComponent(*gameObject, ClassID(Camera), nullptr, &error));
        EXPECT_NE(camera, nullptr) << error;
        if (skybox != nullptr)
            *skybox = static_cast<Skybox*>(AddComponent(*gameObject, ClassID(Skybox), nullptr, &error));
        return *camera;
    }
    Material& MakeOtherMaterial()
    {
        Material* material = Material::CreateMaterial(*m_Shader, 0);
        m_Objects.push_back(material->GetInstanceID());
        return *material;
    }

    std::vector<double> BoundTextures() const
    {
        std::vector<double> names;
        for (const Call& call : gl.Named("bindTexture"))
            names.push_back(call.args[1]);
        return names;
    }

    RecordingGLES gl;
    std::unique_ptr<GfxDevice> device;
    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
    std::vector<int> m_Objects;
};

TEST_F(SkyboxTest, TheStoredFormIsTheBehaviourAndTheMaterial)
{
    Skybox& skybox = *static_cast<Skybox*>(Object::CreateByClassID(ClassID(Skybox)));
    EXPECT_EQ(skybox.GetMaterial(), nullptr);
    TypeTreeNode root;
    GenerateTypeTree(skybox, &root);
    ASSERT_EQ(root.m_Children.size(), 3u);
    const TypeTreeNode& custom = root.m_Children.back();
    EXPECT_EQ(custom.m_Name, "m_CustomSkybox");
    EXPECT_EQ(custom.m_Type, "PPtr<Material>");
    EXPECT_EQ(custom.m_MetaFlag, 2048u);
    skybox.SetMaterial(PPtr<Material>::FromInstanceID(42));
    const StoredFormTest::Bytes expected = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 42, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(StoredFormTest::Write(skybox), expected);
    DestroySingleObject(&skybox);
}

TEST_F(SkyboxTest, SixPassesDrawSixFacesAndOtherCountsOneQuadWithPassZero)
{
    struct Case
    {
        int passes;
        std::vector<double> textures;
    };
    const Case cases[] = {
        {6, {60, 61, 62, 63, 64, 65}},
        {1, {10}},
        {5, {50}},
        {7, {70}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.passes);
        Material& material = MakeMaterial(c.passes, 10 * c.passes);
        device->InvalidateTextureCombiners();
        gl.Clear();
        Skybox::RenderSkybox(&material, PerspectiveView(0.3f, 1000.0f));
        EXPECT_EQ(gl.Count("drawElements"), c.textures.size()) << gl.Dump();
        EXPECT_EQ(BoundTextures(), c.textures);
        DestroySingleObject(m_Material);
        DestroySingleObject(m_Shader);
        m_Material = nullptr;
        m_Shader = nullptr;
    }
}

TEST_F(SkyboxTest, ANullMaterialDrawsNothingAndChangesNothing)
{
    gl.Clear();
    Skybox::RenderSkybox(nullptr, PerspectiveView(0.3f, 1000.0f));
    EXPECT_TRUE(gl.Calls().empty()) << gl.Dump();
}

TEST_F(SkyboxTest, TheProjectionReachesInfinityAndTheMatricesAreRestored)
{
    Matrix4x4f base;
    base.SetPerspective(60.0f, 1.5f, 0.003f, 20.0f);
    const Matrix4x4f sky = Skybox::CalculateSkyboxProjection(base, false, 0.003f);
    EXPECT_EQ(sky.Get(2, 2), -0.99999899f);
    EXPECT_EQ(sky.Get(3, 2), -1.0f);
    EXPECT_FLOAT_EQ(sky.Get(2, 3), -1.999999f * 0.003f);
    EXPECT_EQ(sky.Get(0, 0), base.Get(0, 0));
    EXPECT_EQ(sky.Get(1, 1), base.Get(1, 1));
    // A far point straight ahead, however far, stays inside the clip volume.
    for (float distance : {10.0f, 1000.0f, 1e6f})
    {
        const float z = -distance;
        const float clipZ = sky.Get(2, 2) * z + sky.Get(2, 3);
        const float clipW = -z;
        EXPECT_LT(clipZ / clipW, 1.0f) << distance;
        EXPECT_GT(clipZ / clipW, -1.0f) << distance;
    }
    // An orthographic camera draws with a square perspective.
    const Matrix4x4f square = Skybox::CalculateSkyboxProjection(base, true, 0.5f);
    EXPECT_EQ(square.Get(0, 0), 1.0f);
    EXPECT_EQ(square.Get(1, 1), 1.0f);
    EXPECT_EQ(square.Get(2, 3), -1.999999f * 0.5f);
    EXPECT_EQ(square.Get(3, 3), 1.0f);

    Matrix4x4f view, world, projection;
    view.SetTranslate(Vector3f(0, 0, -7));
    world.SetScale(Vector3f(2, 2, 2));
    projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
    device->SetViewMatrix(view.GetPtr());
    device->SetWorldMatrix(world.GetPtr());
    device->SetProjectionMatrix(projection);
    for (int passes : {6, 1})
    {
        MakeMaterial(passes);
        Skybox::RenderSkybox(m_Material, PerspectiveView(0.3f, 1000.0f));
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_EQ(device->GetViewMatrix()[i], view[i]) << i;
            EXPECT_EQ(device->GetWorldMatrix()[i], world[i]) << i;
            EXPECT_EQ(device->GetProjectionMatrix()[i], projection[i]) << i;
        }
        DestroySingleObject(m_Material);
        DestroySingleObject(m_Shader);
        m_Material = nullptr;
        m_Shader = nullptr;
    }
}

TEST_F(SkyboxTest, FacesAreScaledByTenFarPlanesAroundTheCamera)
{
    MakeMaterial(6);
    device->SetViewMatrix(Matrix4x4f::identity.GetPtr());
    gl.Clear();
    Skybox::RenderSkybox(m_Material, PerspectiveView(0.3f, 50.0f));
    // The model-view matrix loaded for the faces: scale 500 about the camera at (1, 2, 3).
    bool found = false;
    for (const Call& call : gl.Named("loadMatrixf"))
        if (call.args.size() == 16 && call.args[0] == 500 && call.args[5] == 500 && call.args[10] == 500 &&
            call.args[12] == 1 && call.args[13] == 2 && call.args[14] == 3)
            found = true;
    EXPECT_TRUE(found) << gl.Dump();
}

TEST_F(SkyboxTest, ACameraTakesItsOwnEnabledSkyboxElseTheLevels)
{
    Material& level = MakeMaterial(6);
    Material& own = MakeOtherMaterial();
    Skybox* skybox = nullptr;
    Camera& camera = MakeCamera(Vector3f(0, 0, 0), &skybox);
    ASSERT_NE(skybox, nullptr);
    // No level settings, and a skybox without a material: none.
    EXPECT_EQ(camera.GetSkyboxMaterial(), nullptr);
    MakeSettings(&level);
    EXPECT_EQ(camera.GetSkyboxMaterial(), &level);
    skybox->SetMaterial(PPtr<Material>(&own));
    EXPECT_EQ(camera.GetSkyboxMaterial(), &own);
    skybox->SetEnabled(false);
    EXPECT_EQ(camera.GetSkyboxMaterial(), &level);
    Camera& plain = MakeCamera(Vector3f(0, 0, 0));
    EXPECT_EQ(plain.GetSkyboxMaterial(), &level);
}

TEST_F(SkyboxTest, OldClearFlagsBecomeTheSkyboxUnderAnEnabledSkyboxAndALevelSkybox)
{
    Material& level = MakeMaterial(6);
    Skybox* skybox = nullptr;
    Camera& camera = MakeCamera(Vector3f(0, 0, 0), &skybox);
    struct Case
    {
        bool levelSkybox;
        bool skyboxEnabled;
        bool orthographic;
        int stored;
        int loaded;
    };
    const Case cases[] = {
        {true, true, false, 0x100, 1},  {true, true, false, 0, 1},      {true, true, false, 0x4000, 1},
        {true, true, true, 0x100, 3},   {true, false, false, 0x100, 3}, {false, true, false, 0x100, 3},
        {false, true, false, 0, 4},     {true, true, false, 2, 2},      {true, true, false, 0x1234, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        MakeSettings(c.levelSkybox ? &level : nullptr);
        skybox->SetEnabled(c.skyboxEnabled);
        camera.SetOrthographic(c.orthographic);
        camera.SetClearFlags(c.stored);
        camera.Awake(kDidLoadFromDisk);
        EXPECT_EQ(camera.GetClearFlags(), c.loaded) << c.levelSkybox << c.skyboxEnabled << c.orthographic;
    }
}

TEST_F(SkyboxTest, TheCameraDrawsItsSkyboxAtInfinityOnlyWhenItClearsWithIt)
{
    Material& level = MakeMaterial(6);
    MakeSettings(&level);
    Camera& camera = MakeCamera(Vector3f(1, 2, 3));
    camera.SetNear(0.3f);
    camera.SetFar(20.0f);
    camera.SetClearFlags(2);
    gl.Clear();
    camera.RenderSkyboxForClearFlags();
    EXPECT_EQ(gl.Count("drawElements"), 0u);
    camera.SetClearFlags(1);
    camera.RenderSkyboxForClearFlags();
    EXPECT_EQ(gl.Count("drawElements"), 6u);
    // The projection loaded for the faces: the camera's with near 0.003 and the far plane at
    // infinity; the faces scaled by 200 about the camera.
    bool projection = false, world = false;
    for (const Call& call : gl.Named("loadMatrixf"))
    {
        if (call.args.size() != 16)
            continue;
        if (call.args[10] == double(-0.99999899f) && call.args[11] == -1 && call.args[14] == double(-1.999999f * 0.003f))
            projection = true;
        if (call.args[0] == 200 && call.args[12] == 1 && call.args[13] == 2 && call.args[14] == 3)
            world = true;
    }
    EXPECT_TRUE(projection) << gl.Dump();
    EXPECT_TRUE(world) << gl.Dump();
}

// Mesa: the built-in skybox shader with a solid colour per face, seen from a camera turned
// 45 degrees about y, so that the +z and +x faces meet at the image centre.
TEST(SkyboxFrame, SixSolidFacesSeenFromACameraTurnedHalfWayBetweenTwo)
{
    const int kSize = 64;
    MesaContext context{kSize, kSize};
    ASSERT_TRUE(context.IsReady()) << context.Error();
    Object::ClearClassRegistry();
    RegisterLinkedClasses();
    Object::InitializeClasses();
    InitGraphicsCaps(GetGraphicsCaps());
    auto device = std::make_unique<GfxDevice>();
    SetGfxDevice(device.get());
    InitShaderGlobals();
    device->SetViewport(0, 0, kSize, kSize);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    device->Clear(kGfxClearAll, grey, 1.0f, 0);

    std::ifstream in(std::string(TOLVU_BUILTIN_SHADERS_DIR) + "/skybox.shader");
    std::stringstream text;
    text << in.rdbuf();
    Shader* shader = static_cast<Shader*>(Object::CreateByClassID(ClassID(Shader)));
    ASSERT_TRUE(shader->SetScript(text.str(), false));
    Material* material = Material::CreateMaterial(*shader, 0);
    // A black tint adds nothing to the colours and keeps their alpha (texture + tint, texture x tint).
    material->SetColor(FastPropertyName::Intern("_Tint"), ColorRGBA(0, 0, 0, 1));
    const char* faces[6] = {"_FrontTex", "_BackTex", "_LeftTex", "_RightTex", "_UpTex", "_DownTex"};
    const uint8_t colors[6][4] = {{255, 0, 0, 255},   {0, 255, 255, 255}, {0, 255, 0, 255},
                                  {255, 0, 255, 255}, {0, 0, 255, 255},   {255, 255, 0, 255}};
    unsigned names[6];
    for (int i = 0; i < 6; ++i)
    {
        names[i] = unsigned(device->CreateTextureID());
        device->SetTextureParams(names[i], 2, kTexFilterNearest, kTexWrapClamp, 1, false);
        GetGLESFunctions().texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, colors[i]);
        material->GetProperties().GetOrCreateTexEnv(FastPropertyName::Intern(faces[i])).texEnv->SetTextureOverride(
            int(names[i]), 1, 1);
    }

    // The engine's camera looks along its +z: the view flips z after the inverse pose.
    const Quaternionf turn = AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.14159265f / 4.0f);
    Matrix4x4f inverse, view;
    inverse.SetTRInverse(Vector3f(0, 0, 0), turn);
    view.SetScale(Vector3f(1, 1, -1));
    view *= inverse;
    device->SetViewMatrix(view.GetPtr());
    Skybox::CameraView camera;
    // A far plane of 1: the faces lie 10 away, well past it, and still show.
    camera.projectionWithSkyNear.SetPerspective(60.0f, 1.0f, 0.3f * 0.01f, 1.0f);
    camera.position = Vector3f(0, 0, 0);
    camera.nearPlane = 0.3f;
    camera.farPlane = 1.0f;
    camera.orthographic = false;
    Skybox::RenderSkybox(material, camera);
    EXPECT_EQ(GetGLESFunctions().getError(), GLenum(GL_NO_ERROR));

    const RGBAImage frame = ReadFramebuffer(kSize, kSize);
    auto pixel = [&](int x, int yFromTop) { return &frame.pixels[(size_t(yFromTop) * kSize + x) * 4]; };
    auto expectColor = [&](int x, int y, const uint8_t* color) {
        const uint8_t* p = pixel(x, y);
        EXPECT_EQ(p[0], color[0]) << x << "," << y;
        EXPECT_EQ(p[1], color[1]) << x << "," << y;
        EXPECT_EQ(p[2], color[2]) << x << "," << y;
        EXPECT_EQ(p[3], 255) << x << "," << y;
    };
    // The view direction (sin 45, 0, cos 45) runs along the edge x = z of the +z and +x faces:
    // +z shows left of the centre, +x right of it. Along the centre rows the faces reach up
    // to atan(1 / sqrt 2) = 35 degrees, beyond the 30 of the half field of view, so the top and
    // bottom rows there are still the side faces.
    for (int y : {1, 20, 32, 44, 62})
    {
        expectColor(kSize / 2 - 2, y, colors[0]);
        expectColor(kSize / 2 + 1, y, colors[2]);
        expectColor(8, y, colors[0]);
        expectColor(kSize - 9, y, colors[2]);
    }
    // The top left corner looks along (-0.577, 0.577, -1) from the eye: in the world
    // (0.299, 0.577, 1.115), whose largest part is z, so even there the +z face shows (the top
    // right corner likewise the +x face); the grey clear colour shows nowhere.
    for (int y = 0; y < kSize; y += 7)
        for (int x = 0; x < kSize; x += 7)
        {
            const uint8_t* p = pixel(x, y);
            EXPECT_FALSE(p[0] == 128 && p[1] == 128 && p[2] == 128) << x << "," << y;
        }
    EXPECT_EQ(CompareWithReference("../Camera/skybox_turned_45", frame, 2), "");

    for (unsigned name : names)
        device->DeleteTexture(name);
    DestroySingleObject(material);
    DestroySingleObject(shader);
    SetGfxDevice(nullptr);
}
}
