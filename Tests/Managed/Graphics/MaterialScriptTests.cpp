// Renderer and Material for scripts: the renderer's own material copies against its shared
// references, the material list setters, the enabled flag, lightmap index, and the material's
// named properties with the defaults of names it lacks.
#include "GraphicsScriptSupport.h"

#include "Common/LogCapture.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Tolvu::Material;

namespace
{
// Checks how scripts see renderers and materials. The fixture builds engine objects natively, a
// managed probe picked by its name then reads or changes them, and the result is compared with the
// engine object or with the wrapper returned. Copies that a script call makes have to be adopted
// by the test, because the fixture destroys only the instance IDs it was given. Messages are
// checked through a log capture that is opened before the call under test.
MonoObject* Probe(const char* method, const char* name, Object* target, Object* other, MonoObject** exception)
{
    void* args[] = {NewManagedStringFromUtf8(name), NativeObjectToManaged(target), NativeObjectToManaged(other)};
    return CallStaticMethod(AssemblyClass(TOLVU_GRAPHICS_TEST_ASSEMBLY, "TolvuGraphicsTests", "MaterialProbes"), method,
                            3, args, exception);
}

// Gives -1 for a null array, so that a missing result can't pass for an empty one.
int MaterialArrayLength(MonoObject* array) { return array ? GetManagedArrayLength(reinterpret_cast<MonoArray*>(array)) : -1; }
MonoObject* MaterialAt(MonoObject* array, int index)
{
    return GetManagedArrayData<MonoObject*>(reinterpret_cast<MonoArray*>(array))[index];
}

void ExpectColor(const ColorRGBA& actual, float r, float g, float b, float a)
{
    EXPECT_FLOAT_EQ(actual.r, r);
    EXPECT_FLOAT_EQ(actual.g, g);
    EXPECT_FLOAT_EQ(actual.b, b);
    EXPECT_FLOAT_EQ(actual.a, a);
}

// Holds instance IDs instead of pointers, so cleanup can look each object up again and pass over
// one that is already gone.
class ScriptedMaterials : public ::testing::Test
{
public:
    void TearDown() override
    {
        DestroyTestObjects(m_Objects);
    }

    // Makes one slot per material, in the order given. The count is set first because the slots
    // have to exist before SetMaterial fills them. Only the game object is recorded, not the
    // renderer added to it.
    Renderer& MakeRenderer(const char* name, const std::vector<Material*>& materials)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        std::string error;
        Component* component = AddComponent(*gameObject, ClassID(MeshRenderer), nullptr, &error);
        EXPECT_NE(component, nullptr) << error;
        Renderer& renderer = *static_cast<Renderer*>(component);
        renderer.SetMaterialCount(int(materials.size()));
        for (size_t i = 0; i < materials.size(); ++i)
            renderer.SetMaterial(int(i), materials[i]);
        return renderer;
    }

    Material& MakeMaterial(const char* name)
    {
        // The first call makes the shader that the test's later materials share. It is recorded
        // before the materials, so the reverse-order cleanup destroys it after them.
        if (m_Shader == nullptr)
        {
            m_Shader = static_cast<Shader*>(Object::CreateByClassID(ClassID(Shader)));
            m_Shader->Reset();
            m_Objects.push_back(m_Shader->GetInstanceID());
        }
        Material* material = Material::CreateMaterial(*m_Shader, 0);
        material->SetName(name);
        m_Objects.push_back(material->GetInstanceID());
        return *material;
    }

    // Copies made by the script are engine objects too; they go with the test.
    void Adopt(Object* object)
    {
        if (object != nullptr)
            m_Objects.push_back(object->GetInstanceID());
    }

    // Any exception fails the test here, yet the result is still returned and the test goes on. A
    // test that expects an exception has to call Probe itself and look at what was thrown.
    MonoObject* Run(const char* name, Renderer& renderer, Object* other = nullptr)
    {
        MonoObject* thrown = nullptr;
        MonoObject* result = Probe("RunRenderer", name, &renderer, other, &thrown);
        EXPECT_EQ(thrown, nullptr) << ExceptionClassName(thrown) << ": " << ExceptionMessage(thrown);
        return result;
    }

    MonoObject* Run(const char* name, Material& material)
    {
        MonoObject* thrown = nullptr;
        MonoObject* result = Probe("RunMaterial", name, &material, nullptr, &thrown);
        EXPECT_EQ(thrown, nullptr) << ExceptionClassName(thrown) << ": " << ExceptionMessage(thrown);
        return result;
    }

    Shader* m_Shader = nullptr;
    std::vector<int> m_Objects;
};

// Goes from the managed wrapper back to the engine object through its instance ID. The result is
// null when the object is not a Material, so tests assert on it before use.
Material* Native(MonoObject* wrapper)
{
    return dynamic_pptr_cast<Material>(PPtr<Object>::FromInstanceID(ManagedWrapperInstanceID(wrapper)));
}
} // namespace

TEST_F(ScriptedMaterials, MaterialReadTwiceIsOneCopyOfTheRenderersOwnThatSharedMaterialThenNames)
{
    Material& shared = MakeMaterial("Stone");
    Renderer& renderer = MakeRenderer("Cube", {&shared});
    MonoObject* first = Run("material", renderer);
    MonoObject* second = Run("material", renderer);
    ASSERT_NE(first, nullptr);
    // Compares the wrappers themselves: the second read has to return the same managed object, not
    // a new wrapper or a second copy.
    EXPECT_EQ(first, second);
    Material* copy = Native(first);
    ASSERT_NE(copy, nullptr);
    Adopt(copy);
    EXPECT_NE(copy, &shared);
    EXPECT_EQ(std::string(copy->GetName()), "Stone (Instance)");
    // The first read put the copy into slot 0, so the shared reference now names the copy and no
    // longer "Stone".
    EXPECT_EQ(Run("sharedMaterial", renderer), first);
    EXPECT_EQ(renderer.GetMaterialCount(), 1);
    EXPECT_EQ(renderer.GetMaterialPPtr(0).GetInstanceID(), copy->GetInstanceID());
}

// The road of the game: one of two cubes sharing a material changes its colour.
TEST_F(ScriptedMaterials, AColourSetThroughMaterialChangesOnlyThatRenderersCopy)
{
    Material& shared = MakeMaterial("Paint");
    Renderer& changed = MakeRenderer("Left", {&shared});
    Renderer& kept = MakeRenderer("Right", {&shared});
    Run("material.color=", changed);
    // Read after the script call, when slot 0 already holds the copy. Before the call it would
    // have given the shared material.
    Material* copy = changed.GetMaterial(0);
    Adopt(copy);
    ASSERT_NE(copy, &shared);
    const int colorID = FastPropertyName("_Color").index;
    ExpectColor(copy->GetColor(colorID), 0.25f, 0.5f, 0.75f, 1);
    // The shared material never received the colour, so it still reads the all-zero default, and
    // the other renderer still points at it.
    ExpectColor(shared.GetColor(colorID), 0, 0, 0, 0);
    EXPECT_EQ(kept.GetMaterial(0), &shared);
}

TEST_F(ScriptedMaterials, MaterialsOfThreeMakesThreeCopiesOnce)
{
    Renderer& renderer = MakeRenderer("Cube", {&MakeMaterial("A"), &MakeMaterial("B"), &MakeMaterial("C")});
    MonoObject* first = Run("materials", renderer);
    // The length has to be asserted first, because MaterialAt indexes the array without a bounds
    // check.
    ASSERT_EQ(MaterialArrayLength(first), 3);
    const char* names[] = {"A (Instance)", "B (Instance)", "C (Instance)"};
    for (int i = 0; i < 3; ++i)
    {
        Material* copy = Native(MaterialAt(first, i));
        ASSERT_NE(copy, nullptr);
        Adopt(copy);
        EXPECT_EQ(std::string(copy->GetName()), names[i]);
        EXPECT_EQ(renderer.GetMaterial(i), copy);
    }
    // The second read has to find the slots already holding the renderer's own copies and return
    // the same three wrappers.
    MonoObject* again = Run("materials", renderer);
    ASSERT_EQ(MaterialArrayLength(again), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(MaterialAt(again, i), MaterialAt(first, i));
}

TEST_F(ScriptedMaterials, SettingMaterialOnFourSlotsReplacesSlotZeroOnly)
{
    Material* slots[] = {&MakeMaterial("0"), &MakeMaterial("1"), &MakeMaterial("2"), &MakeMaterial("3")};
    Renderer& renderer = MakeRenderer("Cube", {slots[0], slots[1], slots[2], slots[3]});
    Material& replacement = MakeMaterial("New");
    // The single-material setter writes slot 0 and must not shrink the list to one entry: the
    // count stays 4 and slots 1 to 3 keep their materials.
    Run("material=", renderer, &replacement);
    ASSERT_EQ(renderer.GetMaterialCount(), 4);
    EXPECT_EQ(renderer.GetMaterial(0), &replacement);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(renderer.GetMaterial(i), slots[i]);
}

TEST_F(ScriptedMaterials, SharedMaterialsSetterRefusesNullAndTakesArraysAsTheyCome)
{
    Material& a = MakeMaterial("A");
    Material& b = MakeMaterial("B");
    Renderer& renderer = MakeRenderer("Cube", {&a, &b});
    MonoObject* thrown = nullptr;
    // Called through Probe because the exception is expected here, and Run would report it as a
    // failure.
    Probe("RunRenderer", "sharedMaterials=null", &renderer, nullptr, &thrown);
    EXPECT_EQ(ExceptionClassName(thrown), "System.NullReferenceException");
    EXPECT_EQ(ExceptionMessage(thrown), "material array is null");
    // The null array is refused before anything changes, so both slots are still there with their
    // materials.
    ASSERT_EQ(renderer.GetMaterialCount(), 2);
    EXPECT_EQ(renderer.GetMaterial(1), &b);

    // Passes the array {b, null}. A null element is accepted and keeps its place: the count stays
    // 2 and slot 1 holds instance ID 0.
    Run("sharedMaterials=other,null", renderer, &b);
    ASSERT_EQ(renderer.GetMaterialCount(), 2);
    EXPECT_EQ(renderer.GetMaterial(0), &b);
    EXPECT_EQ(renderer.GetMaterialPPtr(1).GetInstanceID(), 0);
    MonoObject* shared = Run("sharedMaterials", renderer);
    ASSERT_EQ(MaterialArrayLength(shared), 2);
    // An object has one wrapper, so the array element can be compared directly with the wrapper
    // looked up for b.
    EXPECT_EQ(MaterialAt(shared, 0), NativeObjectToManaged(&b));
    EXPECT_EQ(MaterialAt(shared, 1), nullptr);

    // An empty array, unlike a null one, is valid and leaves no slots. Reading sharedMaterial must
    // then give null instead of reaching for slot 0.
    Run("sharedMaterials=empty", renderer);
    EXPECT_EQ(renderer.GetMaterialCount(), 0);
    EXPECT_EQ(Run("sharedMaterial", renderer), nullptr);
}

TEST_F(ScriptedMaterials, EnabledAndLightmapIndexReachTheRenderer)
{
    Renderer& renderer = MakeRenderer("Cube", {&MakeMaterial("A")});
    EXPECT_TRUE(Unboxed<bool>(Run("enabled", renderer)));
    Run("enabled=false", renderer);
    EXPECT_FALSE(renderer.GetEnabled());
    EXPECT_FALSE(Unboxed<bool>(Run("isVisible", renderer)));
    {
        // Both 255 and 256 read back as -1, so only the log tells them apart: 255 is silent and
        // 256 is reported. The inner scope ends this capture before the next one starts.
        LogCapture log;
        EXPECT_EQ(Unboxed<int>(Run("lightmapIndex=255", renderer)), -1);
        EXPECT_EQ(log.Count(), 0u);
    }
    LogCapture log;
    EXPECT_EQ(Unboxed<int>(Run("lightmapIndex=256", renderer)), -1);
    EXPECT_EQ(log.CountContaining("Lightmap index must be less than 256"), 1u);
}

// The shader of these materials declares no property: every getter gives its default.
TEST_F(ScriptedMaterials, PropertiesTheMaterialLacksReadAsDefaultsUntilSet)
{
    Material& material = MakeMaterial("Plain");
    ExpectColor(Unboxed<ColorRGBA>(Run("color", material)), 0, 0, 0, 0);
    ExpectColor(Unboxed<ColorRGBA>(Run("color=", material)), 0.1f, 0.2f, 0.3f, 0.4f);
    // Written as a colour and read as a vector under the same name: the components come back in
    // order, and w is 4, so values above 1 are not clamped on the way.
    const Vector4f vector = Unboxed<Vector4f>(Run("SetColor,GetVector", material));
    EXPECT_FLOAT_EQ(vector.x, 1);
    EXPECT_FLOAT_EQ(vector.w, 4);
    EXPECT_FLOAT_EQ(Unboxed<float>(Run("SetFloat,GetFloat", material)), 0.625f);
    EXPECT_FLOAT_EQ(Unboxed<float>(Run("GetFloat unknown", material)), 0);
    EXPECT_FALSE(Unboxed<bool>(Run("HasProperty unknown", material)));
    // A set value counts as a property of the material even though its shader declares none.
    EXPECT_TRUE(Unboxed<bool>(Run("HasProperty after SetFloat", material)));
    // The defaults for an unknown texture are scale 1 and offset 0, which leave texture
    // coordinates unchanged.
    const Vector2f scale = Unboxed<Vector2f>(Run("GetTextureScale unknown", material));
    EXPECT_FLOAT_EQ(scale.x, 1);
    EXPECT_FLOAT_EQ(scale.y, 1);
    const Vector2f offset = Unboxed<Vector2f>(Run("GetTextureOffset unknown", material));
    EXPECT_FLOAT_EQ(offset.x, 0);
    EXPECT_FLOAT_EQ(offset.y, 0);
    const Matrix4x4f matrix = Unboxed<Matrix4x4f>(Run("GetMatrix unknown", material));
    // An unknown matrix reads as identity: of the 16 elements, 0, 5, 10 and 15 are the diagonal
    // and hold 1.
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(matrix.m_Data[i], i % 5 == 0 ? 1 : 0) << i;
    EXPECT_EQ(Run("mainTexture unknown", material), nullptr);
    EXPECT_EQ(Unboxed<int>(Run("renderQueue=3000", material)), 3000);
}

TEST_F(ScriptedMaterials, CopyingFromNullLogsAndChangesNothing)
{
    Material& material = MakeMaterial("Plain");
    // Set natively before the call, so there is a value that a copy from null could have wiped.
    material.SetFloat(FastPropertyName("_Kept").index, 3);
    LogCapture log;
    Run("CopyPropertiesFromMaterial null", material);
    EXPECT_EQ(log.CountContaining("Trying to copy properties from null material."), 1u);
    EXPECT_FLOAT_EQ(material.GetFloat(FastPropertyName("_Kept").index), 3);
}

// Neither a pass out of range nor Render without a successful SetPass sets anything up.
TEST_F(ScriptedMaterials, PassesOutOfRangeAreRefusedAndRenderNeedsASetPassFirst)
{
    Material& material = MakeMaterial("Plain");
    // Asked from the material instead of written as a number. Passes count from 0, so passCount
    // itself is the first index past the end, and -1 tests the other side.
    const int passCount = Unboxed<int>(Run("passCount", material));
    const std::string name = "but material 'Plain' subshader (0) has only " + std::to_string(passCount) + " valid passes.";
    for (const char* call : {"SetPass -1", "SetPass passCount"})
    {
        SCOPED_TRACE(call);
        LogCapture log;
        EXPECT_FALSE(Unboxed<bool>(Run(call, material)));
        // Rebuilds the number that the probe passed, because the message names the refused pass.
        const int pass = std::string(call) == "SetPass -1" ? -1 : passCount;
        EXPECT_EQ(log.CountContaining("Trying to access pass " + std::to_string(pass) + ", " + name), 1u);
    }
    Renderer& renderer = MakeRenderer("Cube", {&material});
    // Run twice to show that a refused Render leaves nothing behind that would let the next one
    // through. Each call gets its own capture and has to log the message once.
    for (int call = 0; call < 2; ++call)
    {
        LogCapture log;
        Run("Render 0", renderer);
        EXPECT_EQ(log.CountContaining("Render requires material.SetPass before!"), 1u);
    }
}
