// RenderTexture and Light for scripts, with Mesa's OpenGL ES behind the render textures: the
// description and its freezing while surfaces exist, creation failures, the active target,
// the temporary pool; and the light's clamped values, cookie checks and lists by layer.
#include "GraphicsScriptSupport.h"

#include "../../Runtime/GfxDevice/MesaContext.h"
#include "Common/LogCapture.h"
#include "Common/TemporaryFolder.h"
#include "Host/HostUserDefaults.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingObjectLink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The device is shared by the suite, while each case gets render settings of its own with default
// values, so what a script changes there does not reach the next case.
class ScriptedLighting : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartSuiteDevice(s_Mesa, s_Device); }
    static void TearDownTestSuite() { StopSuiteDevice(s_Mesa, s_Device); }

    void SetUp() override
    {
        ASSERT_TRUE(s_Mesa->IsReady()) << s_Mesa->Error();
        m_Settings = static_cast<RenderSettings*>(Object::CreateByClassID(ClassID(RenderSettings)));
        m_Settings->Reset();
        GetGlobalManagerTable().m_Managers[kRenderSettingsIndex] = m_Settings;
    }

    void TearDown() override
    {
        // The active target belongs to the shared device and outlives the case, so the screen is
        // made the target again before the case's objects are destroyed.
        RenderTexture::SetActive(nullptr, -1, 0);
        DestroyTestObjects(m_Objects);
        // The slot is emptied first, so the manager table does not point at destroyed settings.
        GetGlobalManagerTable().m_Managers[kRenderSettingsIndex] = nullptr;
        DestroySingleObject(m_Settings);
    }

    // Calls the managed LightingProbes.Run, where the name selects the probe. There is no way to
    // expect an exception here: any that is thrown fails the test.
    MonoObject* Run(const char* name, Object* a = nullptr, Object* b = nullptr)
    {
        void* args[] = {NewManagedStringFromUtf8(name), NativeObjectToManaged(a), NativeObjectToManaged(b)};
        MonoObject* thrown = nullptr;
        MonoObject* result = CallStaticMethod(
            AssemblyClass(TOLVU_GRAPHICS_TEST_ASSEMBLY, "TolvuGraphicsTests", "LightingProbes"), "Run", 3, args, &thrown);
        EXPECT_EQ(thrown, nullptr) << name << ": " << ExceptionClassName(thrown) << " " << ExceptionMessage(thrown);
        return result;
    }
    // For probes that put several results into one string, parted by spaces, so that a single
    // comparison checks them all in order.
    std::string Text(const char* name, Object* a = nullptr, Object* b = nullptr) { return ManagedText(Run(name, a, b)); }

    // The mask has one bit for each layer: ~0u lights all 32 layers, 1u only layer 0. The game
    // object is what gets noted for TearDown, and the light goes with it.
    Light* MakeLight(int type, UInt32 mask)
    {
        GameObject* gameObject = CreateGameObject("Lamp", "Transform", "Light", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        Light* light = gameObject->QueryComponent<Light>();
        light->SetType(type);
        light->SetCullingMask(mask);
        return light;
    }

    // Only the size matters to the callers, so no pixels are set.
    Texture2D* MakeTexture(int width, int height)
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
        m_Objects.push_back(texture->GetInstanceID());
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0));
        return texture;
    }

    static MesaContext* s_Mesa;
    static GfxDevice* s_Device;
    RenderSettings* m_Settings = nullptr;
    std::vector<int> m_Objects;
};

MesaContext* ScriptedLighting::s_Mesa = nullptr;
GfxDevice* ScriptedLighting::s_Device = nullptr;

// A null array counts as 0, so a count of 0 does not tell a missing array from an empty one.
size_t ArrayCount(MonoObject* array) { return array ? size_t(GetManagedArrayLength(reinterpret_cast<MonoArray*>(array))) : 0; }
} // namespace

// Format 7 stands for what the device draws into: the screen's format here.
TEST_F(ScriptedLighting, ARenderTextureIsDescribedFirstWithItsDepthInBits)
{
    // Asked of the device instead of being written out, so the expected text follows whatever
    // format the context was given.
    const int screenFormat = s_Device->GetCurrentRenderTargetFormat();
    EXPECT_EQ(Text("new 512 256 16"), "512 256 16 " + std::to_string(screenFormat) + " False");
    // 1 and 16 bits: 16; 17 and 32: 24; 0 and below: none.
    EXPECT_EQ(Text("depths"), "16 16 24 24 0 0 ");
}

TEST_F(ScriptedLighting, ACreatedRenderTextureKeepsItsSizeUntilReleased)
{
    LogCapture log;
    // The width stays 64 while the surface exists, and the refused change is logged once. After
    // the release 128 is taken.
    EXPECT_EQ(Text("created width"), "True 64 128 False");
    EXPECT_EQ(log.CountContaining("Resizing of render texture that is loaded not supported!"), 1u);
}

TEST_F(ScriptedLighting, RenderTexturesThatCannotBeMadeSaySo)
{
    {
        LogCapture log;
        EXPECT_EQ(Text("power of two 300"), "True True False");
        EXPECT_EQ(log.CountContaining("RenderTexture.Create failed: width or height is not a power of two"), 1u);
    }
    LogCapture log;
    // 256 and 128 are both powers of two, so it is the unequal sides alone that make the cube map
    // fail.
    EXPECT_FALSE(Unboxed<MonoBoolean>(Run("cube 256 128")));
    EXPECT_EQ(log.CountContaining("RenderTexture.Create failed: cube maps must be power of two and width must match "
                                  "height"),
              1u);
}

TEST_F(ScriptedLighting, WithRenderTexturesOffNothingIsCreatedAndTheScreenStaysTheTarget)
{
    LogCapture log;
    EXPECT_EQ(Text("disabled"), "False True False");
    // Being switched off is not an error: creation fails without a message, unlike the failures in
    // the case above.
    EXPECT_EQ(log.Count(), 0u);
    // The switch is static, so a probe that left it off would change the cases that run after this
    // one.
    EXPECT_TRUE(RenderTexture::IsEnabled());
}

TEST_F(ScriptedLighting, ReleasingTheActiveRenderTextureForgetsIt)
{
    LogCapture log;
    EXPECT_EQ(Text("release active"), "True True False");
    // Releasing the active texture is warned about but not refused.
    EXPECT_EQ(log.CountContaining("Releasing render texture that is set to be RenderTexture.active!"), 1u);
}

TEST_F(ScriptedLighting, TemporariesComeFromThePoolAndGoBackToIt)
{
    {
        LogCapture log;
        EXPECT_EQ(Text("temporaries"), "True True 256 0");
        EXPECT_EQ(log.Count(), 0u);
    }
    LogCapture log;
    // A texture that did not come from the pool is reported in the log and not by an exception,
    // which Run would turn into a failure.
    Run("release not temporary");
    EXPECT_EQ(log.CountContaining("Attempting to release RenderTexture that were not gotten as a temp buffer"), 1u);
    // OpenGL samples at texel centres without a shift, so the offset is zero on both axes.
    const Vector2f offset = Unboxed<Vector2f>(Run("texel offset"));
    EXPECT_EQ(offset.x, 0);
    EXPECT_EQ(offset.y, 0);
}

// Intensity 0..8, range not negative, spot angle 1..179; the shadow bias waits for the next
// consistency check, which the spot angle's setter runs, to be held to 0..10.
TEST_F(ScriptedLighting, LightValuesAreHeldToTheirRanges)
{
    Light* light = MakeLight(kLightSpot, ~0u);
    // The last two numbers are the shadow bias: 20 as it was set, then 10 once the spot angle's
    // setter has run the consistency check. The 1 and 179 before them are the ends of the spot
    // angle's range.
    EXPECT_EQ(Text("clamps", light), "8 0 0 0 1 179 20 10");
    const ColorRGBA color = Unboxed<ColorRGBA>(Run("color", light));
    EXPECT_EQ(color, ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f));
    // Read back natively as well, so the script's getter and setter cannot agree with each other
    // on a wrong value. Alpha is kept too.
    EXPECT_EQ(light->GetColor(), ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(Unboxed<int>(Run("shadows", light)), 2);
}

TEST_F(ScriptedLighting, ASpotCookieMustBeSquareAndTheSameCookieIsCheckedOnce)
{
    Light* light = MakeLight(kLightSpot, ~0u);
    {
        LogCapture log;
        EXPECT_EQ(Run("cookie", light, MakeTexture(4, 2)), nullptr);
        EXPECT_EQ(log.CountContaining("Spotlight cookies must be square (width and height must be equal)"), 1u);
        // The stored ID is checked, so the refused cookie has not been left behind as a reference.
        EXPECT_EQ(light->GetCookiePPtr().GetInstanceID(), 0);
    }
    Texture2D* square = MakeTexture(4, 4);
    LogCapture log;
    // The bias is set to 20 between two assignments of the same cookie. Still reading 20 shows
    // that the second one did not run the consistency check, which would have brought it down to
    // 10.
    EXPECT_FLOAT_EQ(Unboxed<float>(Run("cookie twice after bias", light, square)), 20);
    EXPECT_EQ(light->GetCookie(), square);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(ScriptedLighting, LightsAreListedByTypeAndLayer)
{
    Light* everything = MakeLight(kLightPoint, ~0u);
    MakeLight(kLightPoint, 1u);
    // Layer 31 is the highest bit of the mask, which only the first light has; layer 0 is in both
    // masks. 40 and -1 are no layers and give no lights. Fatal, because the first element is read
    // next.
    ASSERT_EQ(ArrayCount(Run("GetLights 31")), 1u);
    EXPECT_EQ(ManagedEngineObjectToObject(GetManagedArrayData<MonoObject*>(
                  reinterpret_cast<MonoArray*>(Run("GetLights 31")))[0]),
              everything);
    EXPECT_EQ(ArrayCount(Run("GetLights 0")), 2u);
    EXPECT_EQ(ArrayCount(Run("GetLights 40")), 0u);
    EXPECT_EQ(ArrayCount(Run("GetLights -1")), 0u);
    // Both lights are point lights, so asking for spot lights finds none although their masks
    // match.
    EXPECT_EQ(ArrayCount(Run("GetLights spot")), 0u);
}

namespace
{
// The settings managers of a level and the quality levels, with the preferences in a folder of
// the test's own.
class ScriptedSettings : public ScriptedLighting
{
protected:
    // The environment points at the new folder before the user defaults are reset, so that what is
    // loaded afterwards comes from there and not from the real home folder.
    ScriptedSettings() : m_Home("TOLVU_HOME", m_Folder.Path().c_str()) { HostResetStandardUserDefaults(); }

    void SetUp() override
    {
        ScriptedLighting::SetUp();
        m_Quality = static_cast<QualitySettings*>(Object::CreateByClassID(ClassID(QualitySettings)));
        m_Quality->Reset();
        GetGlobalManagerTable().m_Managers[kQualitySettingsIndex] = m_Quality;
        m_Lightmaps = static_cast<LightmapSettings*>(Object::CreateByClassID(ClassID(LightmapSettings)));
        m_Lightmaps->Reset();
        GetGlobalManagerTable().m_Managers[kLightmapSettingsIndex] = m_Lightmaps;
        // Handed over to the global screen manager, which TearDown gives up through
        // ReleaseScreenManager.
        SetScreenManager(new ScreenManager());
    }

    void TearDown() override
    {
        ReleaseScreenManager();
        GetGlobalManagerTable().m_Managers[kLightmapSettingsIndex] = nullptr;
        DestroySingleObject(m_Lightmaps);
        GetGlobalManagerTable().m_Managers[kQualitySettingsIndex] = nullptr;
        DestroySingleObject(m_Quality);
        // These two values are static in Texture and outlive the quality settings that change
        // them, so they are put back by hand for later cases.
        Texture::SetAnisotropicFiltering(1);
        Texture::SetMasterTextureLimit(0);
        ScriptedLighting::TearDown();
        // Drops the preferences loaded from this test's folder, which goes away with the fixture.
        HostResetStandardUserDefaults();
    }

    // The counterpart of Run for SettingsProbes, with one object. Given an exception pointer, it
    // stores what was thrown, or null, and leaves the judgement to the caller.
    MonoObject* Settings(const char* name, Object* a = nullptr, MonoObject** exception = nullptr)
    {
        void* args[] = {NewManagedStringFromUtf8(name), NativeObjectToManaged(a)};
        MonoObject* thrown = nullptr;
        MonoObject* result = CallStaticMethod(
            AssemblyClass(TOLVU_GRAPHICS_TEST_ASSEMBLY, "TolvuGraphicsTests", "SettingsProbes"), "Run", 2, args, &thrown);
        if (exception != nullptr)
            *exception = thrown;
        else
            EXPECT_EQ(thrown, nullptr) << name << ": " << ExceptionClassName(thrown) << " " << ExceptionMessage(thrown);
        return result;
    }

    // Has to stay declared before m_Home: members are built in this order, and m_Home takes the
    // folder's path. They are destroyed in reverse, so the variable is dealt with before the
    // folder goes.
    TemporaryFolder m_Folder;
    ScopedEnvironment m_Home;
    QualitySettings* m_Quality = nullptr;
    LightmapSettings* m_Lightmaps = nullptr;
};

// The key under which the chosen level is stored; it has to match the one the engine writes when a
// script changes the level.
const char* const kPreference = "TolvuGraphicsQuality";
} // namespace

TEST_F(ScriptedSettings, TheQualityLevelIsHeldToItsSixLevelsAndKeptInThePreferences)
{
    // The levels run from 0 to 5, so 9 is held to 5 and the -1 below to 0. The default of -7 is no
    // level, so a key that was never written cannot pass for one.
    EXPECT_EQ(Unboxed<int>(Settings("currentLevel 9")), 5);
    EXPECT_EQ(PlayerPrefs::GetInt(kPreference, -7), 5);
    // At the top, a step up changes nothing and writes nothing.
    PlayerPrefs::SetInt(kPreference, 42);
    EXPECT_EQ(Unboxed<int>(Settings("IncreaseLevel")), 5);
    EXPECT_EQ(PlayerPrefs::GetInt(kPreference, -7), 42);
    EXPECT_EQ(Unboxed<int>(Settings("currentLevel -1")), 0);
    EXPECT_EQ(PlayerPrefs::GetInt(kPreference, -7), 0);
    // 42 is no level either: it survives only if the refused step down writes nothing. The step up
    // from 0 that follows is a real change and replaces it with 1.
    PlayerPrefs::SetInt(kPreference, 42);
    EXPECT_EQ(Unboxed<int>(Settings("DecreaseLevel")), 0);
    EXPECT_EQ(PlayerPrefs::GetInt(kPreference, -7), 42);
    EXPECT_EQ(Unboxed<int>(Settings("IncreaseLevel")), 1);
    EXPECT_EQ(PlayerPrefs::GetInt(kPreference, -7), 1);
}

TEST_F(ScriptedSettings, QualityValuesAreHeldToWhatTheEngineTakes)
{
    // Cascades 1, 2 or 4: 3 gives 2, nothing gives 1, more than 4 gives 4.
    EXPECT_EQ(ManagedText(Settings("shadowCascades")), "2 1 4 1 2 4 ");
    // The -1 in this list shows that a negative number of frames is not raised to 0, unlike the
    // cascades, which are held from below too.
    EXPECT_EQ(ManagedText(Settings("maxQueuedFrames")), "10 -1 0 3 ");
    EXPECT_EQ(Unboxed<int>(Settings("pixelLightCount")), 6);
    EXPECT_EQ(m_Quality->GetCurrent().pixelLightCount, 6);
}

TEST_F(ScriptedSettings, FogOffDrawsWithoutFogAndKeepsItsMode)
{
    // The script still reads mode 3 while fog is off, and only the mode in use drops to 0.
    // Switching fog on again therefore brings mode 3 back without its being set anew.
    EXPECT_EQ(Unboxed<int>(Settings("fog false")), 3);
    EXPECT_EQ(RenderSettings::GetFogModeInUse(), 0);
    EXPECT_EQ(Unboxed<int>(Settings("fog true")), 3);
    EXPECT_EQ(RenderSettings::GetFogModeInUse(), 3);
    EXPECT_EQ(Unboxed<ColorRGBA>(Settings("ambientLight")), ColorRGBA(0.5f, 0.25f, 1, 0.75f));
}

TEST_F(ScriptedSettings, ADestroyedSkyboxMaterialClearsTheSkybox)
{
    Shader* shader = static_cast<Shader*>(Object::CreateByClassID(ClassID(Shader)));
    shader->Reset();
    m_Objects.push_back(shader->GetInstanceID());
    Tolvu::Material* material = Tolvu::Material::CreateMaterial(*shader, 0);
    m_Objects.push_back(material->GetInstanceID());
    EXPECT_EQ(ManagedEngineObjectToObject(Settings("skybox=", material)), material);
    EXPECT_EQ(m_Settings->GetSkyboxMaterial(), material);
    // The wrapper is fetched while the material lives, so that afterwards there is a managed
    // object whose native side is gone. Settings takes a native object and cannot pass such a
    // wrapper, hence the call written out below.
    MonoObject* wrapper = NativeObjectToManaged(material);
    DestroySingleObject(material);
    void* args[] = {NewManagedStringFromUtf8("skybox="), wrapper};
    MonoObject* thrown = nullptr;
    MonoObject* result = CallStaticMethod(
        AssemblyClass(TOLVU_GRAPHICS_TEST_ASSEMBLY, "TolvuGraphicsTests", "SettingsProbes"), "Run", 2, args, &thrown);
    EXPECT_EQ(thrown, nullptr);
    EXPECT_EQ(result, nullptr);
    // The reference itself is cleared, so the ID of the destroyed material does not stay in the
    // settings.
    EXPECT_EQ(m_Settings->GetSkyboxMaterialPPtr().GetInstanceID(), 0);
}

TEST_F(ScriptedSettings, LightmapsCrossAsNewArraysOfTheSameTextures)
{
    Texture2D* texture = MakeTexture(4, 4);
    EXPECT_EQ(ManagedText(Settings("lightmaps=", texture)), "True");
    // Fatal, as both entries are read next. The second has no texture and is stored with ID 0, so
    // an empty entry keeps its place in the list.
    ASSERT_EQ(m_Lightmaps->GetLightmaps().size(), 2u);
    EXPECT_EQ(m_Lightmaps->GetLightmaps()[0].m_Lightmap.GetInstanceID(), texture->GetInstanceID());
    EXPECT_EQ(m_Lightmaps->GetLightmaps()[1].m_Lightmap.GetInstanceID(), 0);
    EXPECT_EQ(ManagedText(Settings("lightmaps twice")), "True 2 True True True");

    // A null array and a null element both throw, and the two lightmaps set above are still there
    // afterwards: a failed assignment leaves the old list as it was.
    for (const char* name : {"lightmaps null", "lightmaps with null element"})
    {
        SCOPED_TRACE(name);
        MonoObject* thrown = nullptr;
        Settings(name, texture, &thrown);
        EXPECT_EQ(ExceptionClassName(thrown), "System.NullReferenceException");
        EXPECT_EQ(m_Lightmaps->GetLightmaps().size(), 2u);
    }
}
