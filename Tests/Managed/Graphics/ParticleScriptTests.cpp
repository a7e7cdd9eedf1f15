// The periphery of the graphics scripting API: particle emitters (live particles as the
// scripts' records, the particle limit, emission on demand), animators and renderers; lines
// and trails; projectors, skyboxes, lens flares and occlusion areas.
#include "GraphicsScriptSupport.h"

#include "Common/LogCapture.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Drives the managed class ParticleProbes by probe name and checks two sides: the text or value a
// script sees, and the state of the native component afterwards. Tests build their objects through
// Make, MakeEmitter or MakeMaterial, which record instance IDs in m_Objects, then pass them to
// managed code through Run or Text. A scene must be registered before the objects are created and
// must outlast them, so SetUp and TearDown mirror each other.
class ScriptedParticles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Scene = static_cast<Tolvu::Scene*>(Object::CreateByClassID(ClassID(Scene)));
        GetGlobalManagerTable().m_Managers[kSceneIndex] = m_Scene;
    }

    void TearDown() override
    {
        // The objects go first, while the scene is still registered. The table slot is then
        // emptied before the scene is destroyed, so the table never holds a pointer to a dead
        // scene.
        DestroyTestObjects(m_Objects);
        GetGlobalManagerTable().m_Managers[kSceneIndex] = nullptr;
        DestroySingleObject(m_Scene);
    }

    // Calls the static managed Run with the probe's name and up to two objects, each converted to
    // its managed wrapper. The array must follow the managed parameter order. An exception counts
    // as a failure and is printed with the probe's name, but it does not end the test, because
    // EXPECT carries on and the result is still returned.
    MonoObject* Run(const char* name, Object* a = nullptr, Object* b = nullptr)
    {
        void* args[] = {NewManagedStringFromUtf8(name), NativeObjectToManaged(a), NativeObjectToManaged(b)};
        MonoObject* thrown = nullptr;
        MonoObject* result = CallStaticMethod(
            AssemblyClass(TOLVU_GRAPHICS_TEST_ASSEMBLY, "TolvuGraphicsTests", "ParticleProbes"), "Run", 3, args, &thrown);
        EXPECT_EQ(thrown, nullptr) << name << ": " << ExceptionClassName(thrown) << " " << ExceptionMessage(thrown);
        return result;
    }
    std::string Text(const char* name, Object* a = nullptr, Object* b = nullptr) { return ManagedText(Run(name, a, b)); }

    // Builds an object with a Transform and the one component class named by the string, then
    // finds it again by type. T has to match that name, or the query has nothing of that type to
    // return. The nullptr ends the variadic list of class names.
    template<class T>
    T* Make(const char* components)
    {
        GameObject* gameObject = CreateGameObject("Thing", "Transform", components, nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        return gameObject->QueryComponent<T>();
    }

    // Equal minimum and maximum energy leave no spread between the two bounds, so expected texts
    // can hold exact energies. The animator and renderer are created on the same object as the
    // emitter.
    ParticleEmitter* MakeEmitter()
    {
        GameObject* gameObject = CreateGameObject("Sparks", "Transform", "EllipsoidParticleEmitter", "ParticleAnimator",
                                                  "ParticleRenderer", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        ParticleEmitter* emitter = gameObject->QueryComponent<ParticleEmitter>();
        emitter->SetMinEnergy(5);
        emitter->SetMaxEnergy(5);
        return emitter;
    }

    Tolvu::Material* MakeMaterial()
    {
        Shader* shader = static_cast<Shader*>(Object::CreateByClassID(ClassID(Shader)));
        // Recorded before the material is made from it, so teardown knows of both objects
        // separately.
        m_Objects.push_back(shader->GetInstanceID());
        shader->SetScript("Shader \"Tests/Plain\" { SubShader { Pass { Color (1,1,1,1) } } }", false);
        Tolvu::Material* material = Tolvu::Material::CreateMaterial(*shader, 0);
        m_Objects.push_back(material->GetInstanceID());
        return material;
    }

    // Calls the setter of a managed property with an argument of any class, as the runtime
    // lets stored data do: the managed types cannot say it.
    static void SetWithAnyClass(Object* receiver, const char* setter, Object* value)
    {
        // The setter is looked up by name and parameter count on the wrapper's own class, then
        // invoked directly, which bypasses the compile-time type check of a C# assignment. A
        // failed ASSERT here returns from this helper only; the calling test goes on.
        MonoObject* wrapper = NativeObjectToManaged(receiver);
        MonoMethod* method = mono_class_get_method_from_name(mono_object_get_class(wrapper), setter, 1);
        ASSERT_NE(method, nullptr) << setter;
        void* args[] = {NativeObjectToManaged(value)};
        MonoObject* thrown = nullptr;
        mono_runtime_invoke(method, wrapper, args, &thrown);
        EXPECT_EQ(thrown, nullptr) << ExceptionMessage(thrown);
    }

    Tolvu::Scene* m_Scene = nullptr;
    // Holds instance IDs and not pointers: a test may destroy a recorded object itself, as the
    // projector test does with its second material, and a stored pointer would then dangle until
    // TearDown.
    std::vector<int> m_Objects;
};
} // namespace

// --- Emitters ----------------------------------------------------------------------------------

TEST_F(ScriptedParticles, NullOrEmptyParticlesRemoveEveryOne)
{
    EXPECT_EQ(Text("particles empty", MakeEmitter()), "0 3 0 0");
}

TEST_F(ScriptedParticles, AssignedParticlesWithoutEnergyAreLeftOutAndStartEnergiesRaised)
{
    ParticleEmitter* emitter = MakeEmitter();
    // Energies 1, 0, -1, 4: the first and last stay, closed up; 4 over a start of 2 raises it.
    EXPECT_EQ(Text("particles energy", emitter), "2 1 4 4 5");
}

TEST_F(ScriptedParticles, AnglesAreDegreesForScriptsAndRadiansInTheEngine)
{
    ParticleEmitter* emitter = MakeEmitter();
    // Colours as bytes: 0.5 -> 128, above 1 -> 255, below 0 -> 0, 0.2 -> 51.
    EXPECT_EQ(Text("particle units", emitter), "degrees 128 255 0 51");
    // Stops the test unless one particle exists, since the next two lines index element 0.
    ASSERT_EQ(emitter->GetParticleCount(), 1);
    // The engine side of the conversion: 90 degrees is pi / 2, about 1.5708, and the -30 degrees
    // of the next line is -pi / 6, about -0.5236. The tolerance absorbs float rounding.
    EXPECT_NEAR(emitter->GetParticles()[0].rotation, 3.14159265 / 2, 1e-5);
    EXPECT_NEAR(emitter->GetParticles()[0].angularVelocity, -3.14159265 / 6, 1e-5);
}

TEST_F(ScriptedParticles, MoreThanTheLimitIsCutAndEmissionAtTheLimitAddsNothing)
{
    ParticleEmitter* emitter = MakeEmitter();
    LogCapture log;
    // 16251 is one record over the limit, the smallest input that gets cut.
    EXPECT_EQ(Text("particles 16251", emitter), "16250 16249 16250");
    EXPECT_EQ(log.CountContaining("You are assigning more than 16250 particles"), 1u);
    // The total equals the count of the matching message, so the cut warns once and emitting at
    // the full limit adds no message of its own.
    EXPECT_EQ(log.Count(), 1u);
}

TEST_F(ScriptedParticles, EmitNothingForZeroOrLessAndExactlyWhatIsGiven)
{
    ParticleEmitter* emitter = MakeEmitter();
    LogCapture log;
    EXPECT_EQ(Text("emit", emitter), "0 0 1 (1.0, 2.0, 3.0) 7 7 45 90 1");
    // Requests for zero or fewer particles are ignored silently, not reported.
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(ScriptedParticles, SimulateOnAnInactiveObjectDoesNothing)
{
    ParticleEmitter* emitter = MakeEmitter();
    // A fixed rate with emission switched on leaves the inactive object as the only reason for the
    // zero below.
    emitter->SetMinEmission(10);
    emitter->SetMaxEmission(10);
    emitter->SetEmit(true);
    emitter->GetGameObject().Deactivate(kNormalDeactivate);
    EXPECT_EQ(Unboxed<int>(Run("simulate", emitter)), 0);
    // The same emitter and the same probe now give particles, which shows that the earlier zero
    // came from the deactivation. Only a positive count is required, not an exact one.
    emitter->GetGameObject().Activate();
    // Active, one second at ten a second.
    EXPECT_GT(Unboxed<int>(Run("simulate", emitter)), 0);
}

TEST_F(ScriptedParticles, EnergiesAndSpreadsClampAtZeroOtherFieldsAreStored)
{
    ParticleEmitter* emitter = MakeEmitter();
    EXPECT_EQ(Text("emitter fields", emitter), "0 0 -1 45 0 (1.0, 2.0, 3.0) False");
    // Read from the component and not through the script: the energy was really stored as 0, while
    // the size on the next line keeps its negative value.
    EXPECT_EQ(emitter->GetMinEnergy(), 0);
    EXPECT_EQ(emitter->GetMinSize(), -1);
}

// --- Animators and renderers -------------------------------------------------------------------

TEST_F(ScriptedParticles, TheColorAnimationHoldsExactlyFiveColours)
{
    // The expected text joins four outcomes with bars: two refusals for a wrong length, a null
    // reference whose message is empty, and the accepted array with its length and three bytes.
    ParticleAnimator* animator = Make<ParticleAnimator>("ParticleAnimator");
    // The message starts with a blank: "TolvuException:" + " Array ...".
    const std::string refused = "TolvuException: Array needs to contain exactly 5 Colors for colorAnimation.";
    // 0.3 -> 77 (76.5 + 0.5 truncated), 1.2 -> 255, 0.5 -> 128.
    EXPECT_EQ(Text("color animation", animator), refused + "|" + refused + "|NullReferenceException:|5 77 255 128");
    EXPECT_EQ(animator->GetColorAnimation32()[1].r, 77);
}

TEST_F(ScriptedParticles, AnimatorFieldsAndAutodestructAsOne)
{
    ParticleAnimator* animator = Make<ParticleAnimator>("ParticleAnimator");
    EXPECT_EQ(Text("animator fields", animator), "True (0.0, -9.0, 0.0) 0.5");
    // The engine keeps a number where scripts see a bool, so the script's True must arrive as
    // exactly 1.
    EXPECT_EQ(animator->GetAutodestructState(), 1);
}

TEST_F(ScriptedParticles, RendererCurvesAreAlwaysNullAndUVTilesAreCopied)
{
    ParticleRenderer* renderer = Make<ParticleRenderer>("ParticleRenderer");
    EXPECT_EQ(Text("renderer curves", renderer), "True True NullReferenceException: 2 0.5 3 0.75");
    ASSERT_EQ(renderer->GetUVFrameCount(), 2);
    EXPECT_EQ(renderer->GetUVAnimation().xTile, 3);
}

// --- Lines and trails --------------------------------------------------------------------------

TEST_F(ScriptedParticles, ALineShowsWithTwoPointsOrMore)
{
    LineRenderer* line = Make<LineRenderer>("LineRenderer");
    Run("line count 1", line);
    EXPECT_FALSE(line->GetVisible());
    Run("line count 2", line);
    EXPECT_TRUE(line->GetVisible());
    ASSERT_EQ(line->GetVertexCount(), 2);
    // Points added by a new count start at the origin until a script sets them.
    EXPECT_EQ(line->GetPosition(0), Vector3f(0, 0, 0));
    EXPECT_EQ(line->GetPosition(1), Vector3f(0, 0, 0));
    // Visibility follows the count in both directions: dropping from two points to one hides the
    // line again.
    Run("line count 1", line);
    EXPECT_FALSE(line->GetVisible());

    Run("line count 3", line);
    // Growing from 3 to 5 keeps the points already set, so index 2 still holds (3, 0, 0), while
    // the new index 4 is zero.
    Run("line count 5", line);
    ASSERT_EQ(line->GetVertexCount(), 5);
    EXPECT_EQ(line->GetPosition(2), Vector3f(3, 0, 0));
    EXPECT_EQ(line->GetPosition(4), Vector3f(0, 0, 0));

    LogCapture log;
    // A negative count is logged once and then treated as 0. It does not leave the previous 5
    // points in place.
    Run("line count -2", line);
    EXPECT_EQ(log.CountContaining("LineRenderer.SetVertexCount"), 1u);
    EXPECT_EQ(line->GetVertexCount(), 0);
    EXPECT_FALSE(line->GetVisible());
}

TEST_F(ScriptedParticles, APositionOutOfRangeIsRefusedButStillQueuesTheSceneUpdate)
{
    LineRenderer* line = Make<LineRenderer>("LineRenderer");
    Run("line count 3", line);
    for (const char* name : {"line position 3", "line position -1"})
    {
        SCOPED_TRACE(name);
        // Flushes the update queued by the count probe or by the previous pass. Without this the
        // flag could already be set, and the check at the end of the loop would prove nothing.
        Renderer::ProcessPendingSceneUpdates();
        ASSERT_FALSE(line->IsPendingSceneUpdate());
        // A new capture for each pass keeps the expected count at one.
        LogCapture log;
        Run(name, line);
        EXPECT_EQ(log.CountContaining("LineRenderer.SetPosition index out of bounds!"), 1u);
        // With 3 points the valid indices are 0 to 2, so 3 is the first one past the end and -1
        // the first one below. Neither may touch the points at the two ends.
        EXPECT_EQ(line->GetPosition(0), Vector3f(1, 0, 0));
        EXPECT_EQ(line->GetPosition(2), Vector3f(3, 0, 0));
        EXPECT_TRUE(line->IsPendingSceneUpdate());
    }
    // A new width marks the bounds but leaves the scene update to the next geometry change.
    Renderer::ProcessPendingSceneUpdates();
    Run("line width", line);
    EXPECT_FALSE(line->IsPendingSceneUpdate());
    EXPECT_TRUE(line->AreBoundsDirty());
    EXPECT_EQ(line->GetParameters().startWidth, 2);
}

TEST_F(ScriptedParticles, LineColoursAreClampedIntoBytes)
{
    LineRenderer* line = Make<LineRenderer>("LineRenderer");
    Run("line colors", line);
    const StripBuildParameters& p = line->GetParameters();
    // The three channels land at the top, middle and bottom of the byte range.
    EXPECT_EQ(p.startColor.r, 255);
    EXPECT_EQ(p.startColor.g, 128);
    EXPECT_EQ(p.startColor.b, 0);
    EXPECT_EQ(p.endColor.a, 0);
}

TEST_F(ScriptedParticles, ATrailsAutodestructIsOneInTheEngine)
{
    TrailRenderer* trail = Make<TrailRenderer>("TrailRenderer");
    EXPECT_EQ(Text("trail", trail), "True 2.5 1.5");
    EXPECT_TRUE(trail->GetAutodestruct());
}

// --- Projectors, skyboxes, flares, occlusion areas ---------------------------------------------

TEST_F(ScriptedParticles, AProjectorsForwardingPropertiesAndMaterial)
{
    Projector* projector = Make<Projector>("Projector");
    Tolvu::Material* material = MakeMaterial();
    EXPECT_EQ(Text("projector", projector, material), "True 7 True True");
    EXPECT_EQ(projector->GetMaterial(), material);
    Tolvu::Material* doomed = MakeMaterial();
    // The wrapper must be taken while the native material is alive. It outlives the material,
    // which is how a script comes to hold a reference to a destroyed object.
    MonoObject* wrapper = NativeObjectToManaged(doomed);
    DestroySingleObject(doomed);
    // The arguments are built by hand because Run would convert the native pointer again, and that
    // pointer is dangling by now.
    void* args[] = {NewManagedStringFromUtf8("projector destroyed material"), NativeObjectToManaged(projector), wrapper};
    MonoObject* thrown = nullptr;
    MonoObject* result = CallStaticMethod(
        AssemblyClass(TOLVU_GRAPHICS_TEST_ASSEMBLY, "TolvuGraphicsTests", "ParticleProbes"), "Run", 3, args, &thrown);
    ASSERT_EQ(thrown, nullptr) << ExceptionMessage(thrown);
    EXPECT_TRUE(Unboxed<MonoBoolean>(result));
}

TEST_F(ScriptedParticles, AnObjectOfAnotherClassClearsASkyboxOrFlareReference)
{
    Skybox* skybox = Make<Skybox>("Skybox");
    // A valid material goes in first, so the empty reference found later shows that it was cleared
    // and not merely never set.
    skybox->SetMaterial(PPtr<Tolvu::Material>(MakeMaterial()));
    Texture2D* texture = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
    m_Objects.push_back(texture->GetInstanceID());
    LogCapture log;
    SetWithAnyClass(skybox, "set_material", texture);
    // Compares the stored ID and not a resolved pointer: 0 means the reference itself is empty,
    // whereas a lookup could give null with the texture's ID still stored.
    EXPECT_EQ(skybox->GetMaterialPPtr().GetInstanceID(), 0);

    LensFlare* lensFlare = Make<LensFlare>("LensFlare");
    Flare* flare = static_cast<Flare*>(Object::CreateByClassID(ClassID(Flare)));
    m_Objects.push_back(flare->GetInstanceID());
    lensFlare->SetFlare(flare);
    SetWithAnyClass(lensFlare, "set_flare", texture);
    EXPECT_EQ(lensFlare->GetFlare(), nullptr);
}

TEST_F(ScriptedParticles, ABrightnessOfAnUnregisteredFlareIsStoredOnly)
{
    LensFlare* lensFlare = Make<LensFlare>("LensFlare");
    // Deactivating takes the flare out of the registered ones, which the handle of -1 confirms
    // before the brightness is set.
    lensFlare->GetGameObject().Deactivate(kNormalDeactivate);
    ASSERT_EQ(lensFlare->GetHandle(), -1);
    EXPECT_FLOAT_EQ(Unboxed<float>(Run("flare brightness", lensFlare)), 0.25f);
    // Storing the brightness must not register the flare as a side effect.
    EXPECT_EQ(lensFlare->GetHandle(), -1);
}

TEST_F(ScriptedParticles, AnOcclusionAreasBoxRoundTrips)
{
    OcclusionArea* area = Make<OcclusionArea>("OcclusionArea");
    EXPECT_EQ(Text("occlusion", area), "1.5 -2 1000000 (0.3, 0.0, -3.0)");
    // The negative and the very large side come back unchanged, so the size is neither clamped nor
    // made positive.
    EXPECT_EQ(area->GetSize(), Vector3f(1.5f, -2, 1e6f));
}
