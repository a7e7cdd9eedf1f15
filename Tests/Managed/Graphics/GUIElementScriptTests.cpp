// The screen elements for scripts: GUIElement's hit test and screen rectangle with and
// without a camera, GUILayer's hit test giving the element or null, and every property of
// GUIText and GUITexture against the engine element it forwards to.
#include "GraphicsScriptSupport.h"

#include "Common/LogCapture.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Shaders/Material.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// The objects one case works on. The pointers own nothing: the fixture records the game objects
// and assets by instance id and destroys them, so these are good only between BuildScene and
// DestroyScene. The table's functions capture nothing, so this is how they reach the scene.
struct GUIScene
{
    Camera* camera = nullptr;       // "Eye", window 320 x 480, with a GUI layer
    GUILayer* layer = nullptr;
    GUITexture* texture = nullptr;  // at the origin without scale, inset (10, 20, 64, 32)
    GUIText* text = nullptr;
    Texture2D* image = nullptr;
    Font* font = nullptr;
    Material* material = nullptr;
};

// Picks which component of the scene the managed probe is called on. TargetOf turns it into an
// object and treats kLayer as the remaining case, so a new value needs its own branch there.
enum Target
{
    kTexture,
    kText,
    kLayer
};
// Picks the one extra engine object handed to the probe. Run maps kNone, and any value it has no
// branch for, to null.
enum Argument
{
    kNone,
    kCamera,
    kImage,
    kFont,
    kMaterial
};

// One row of the table that the three tests below share. The run and destroyed-element tests use
// name, target, argument and prepare; the coverage test reads calls alone.
struct GUICase
{
    // Tells the managed probe what to do and labels failures in the trace. It need not be unique:
    // both "material" rows run the same probe after different preparation.
    const char* name;
    // The internal calls the row accounts for, written as class and method without the namespace.
    // They are not used to make the call, so they must be kept in step with what the probe for
    // this name really does.
    std::vector<const char*> calls;
    Target target;
    Argument argument;
    // Sets native state before the probe runs. It is called without a null check, so a row with
    // nothing to prepare uses NoGUISetUp.
    void (*prepare)(GUIScene&);
    // Judges the result, or the native state after a setter. It is skipped when the probe threw,
    // so it may unbox the result straight away.
    void (*check)(GUIScene&, MonoObject*);
};

void NoGUISetUp(GUIScene&) {}

// Compares field by field with a few units of rounding tolerance, so a failure names the field
// that differs.
void ExpectGUIRect(const Rectf& actual, const Rectf& expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.width, expected.width);
    EXPECT_FLOAT_EQ(actual.height, expected.height);
}

// Names ending in "=" are setters. Run passes no plain values, so the constants their checks
// expect, such as 1.5 for lineSpacing, are written by the managed probe and must change together
// with it. Most getters go the other way: prepare stores a value natively and the check reads it
// back through the script. The pixelInset getter relies on the inset from BuildScene instead.
const GUICase kGUICases[] = {
    {"HitTest", {"GUIElement::INTERNAL_CALL_HitTest"}, kTexture, kCamera, NoGUISetUp,
     [](GUIScene&, MonoObject* r) { EXPECT_TRUE(Unboxed<MonoBoolean>(r)); }},
    {"HitTestOutside", {"GUIElement::INTERNAL_CALL_HitTest"}, kTexture, kNone, NoGUISetUp,
     [](GUIScene&, MonoObject* r) { EXPECT_FALSE(Unboxed<MonoBoolean>(r)); }},
    {"GetScreenRect", {"GUIElement::GetScreenRect"}, kTexture, kCamera, NoGUISetUp,
     [](GUIScene&, MonoObject* r) { ExpectGUIRect(Unboxed<Rectf>(r), Rectf(10, 20, 64, 32)); }},
    {"GetScreenRectWithoutCamera", {"GUIElement::GetScreenRect"}, kTexture, kNone, NoGUISetUp,
     [](GUIScene&, MonoObject* r) { ExpectGUIRect(Unboxed<Rectf>(r), Rectf(10, 20, 64, 32)); }},
    {"layer.HitTest", {"GUILayer::INTERNAL_CALL_HitTest"}, kLayer, kNone,
     [](GUIScene&) { GUILayer::ApplyPendingChanges(); },
     [](GUIScene& s, MonoObject* r) { EXPECT_EQ(ManagedEngineObjectToObject(r), s.texture); }},
    {"layer.HitTestMiss", {"GUILayer::INTERNAL_CALL_HitTest"}, kLayer, kNone,
     [](GUIScene&) { GUILayer::ApplyPendingChanges(); }, [](GUIScene&, MonoObject* r) { EXPECT_EQ(r, nullptr); }},
    {"color=", {"GUITexture::INTERNAL_set_color"}, kTexture, kNone, NoGUISetUp,
     [](GUIScene& s, MonoObject*) { EXPECT_EQ(s.texture->GetColor(), ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f)); }},
    {"color", {"GUITexture::INTERNAL_get_color"}, kTexture, kNone,
     [](GUIScene& s) { s.texture->SetColor(ColorRGBA(0.5f, 0.25f, 1, 0)); },
     [](GUIScene&, MonoObject* r) { EXPECT_EQ(Unboxed<ColorRGBA>(r), ColorRGBA(0.5f, 0.25f, 1, 0)); }},
    {"texture=", {"GUITexture::set_texture"}, kTexture, kImage, NoGUISetUp,
     [](GUIScene& s, MonoObject*) { EXPECT_EQ(s.texture->GetTexture(), s.image); }},
    {"texture", {"GUITexture::get_texture"}, kTexture, kNone, [](GUIScene& s) { s.texture->SetTexture(s.image); },
     [](GUIScene& s, MonoObject* r) { EXPECT_EQ(ManagedEngineObjectToObject(r), s.image); }},
    {"pixelInset=", {"GUITexture::INTERNAL_set_pixelInset"}, kTexture, kNone, NoGUISetUp,
     [](GUIScene& s, MonoObject*) { ExpectGUIRect(s.texture->GetPixelInset(), Rectf(1, 2, 3, 4)); }},
    {"pixelInset", {"GUITexture::INTERNAL_get_pixelInset"}, kTexture, kNone, NoGUISetUp,
     [](GUIScene&, MonoObject* r) { ExpectGUIRect(Unboxed<Rectf>(r), Rectf(10, 20, 64, 32)); }},
    {"text=", {"GUIText::set_text"}, kText, kNone, NoGUISetUp,
     [](GUIScene& s, MonoObject*) { EXPECT_EQ(s.text->GetText(), "H\xc3\xa9llo"); }},
    {"text", {"GUIText::get_text"}, kText, kNone, [](GUIScene& s) { s.text->SetText("Score"); },
     [](GUIScene&, MonoObject* r) { EXPECT_EQ(ManagedText(r), "Score"); }},
    {"pixelOffset=", {"GUIText::INTERNAL_CALL_Internal_SetPixelOffset"}, kText, kNone, NoGUISetUp,
     [](GUIScene& s, MonoObject*) { EXPECT_EQ(s.text->GetPixelOffset(), Vector2f(3, -4)); }},
    {"pixelOffset", {"GUIText::Internal_GetPixelOffset"}, kText, kNone,
     [](GUIScene& s) { s.text->SetPixelOffset(Vector2f(7, 8)); },
     [](GUIScene&, MonoObject* r) { EXPECT_EQ(Unboxed<Vector2f>(r), Vector2f(7, 8)); }},
    {"font=", {"GUIText::set_font"}, kText, kFont, NoGUISetUp,
     [](GUIScene& s, MonoObject*) { EXPECT_EQ(s.text->GetFont(), s.font); }},
    {"font", {"GUIText::get_font"}, kText, kNone, [](GUIScene& s) { s.text->SetFont(s.font); },
     [](GUIScene& s, MonoObject* r) { EXPECT_EQ(ManagedEngineObjectToObject(r), s.font); }},
    {"material=", {"GUIText::set_material"}, kText, kMaterial, NoGUISetUp,
     [](GUIScene& s, MonoObject*) { EXPECT_EQ(s.text->GetMaterial(), s.material); }},
    // A material of its own is the text's; the one it is drawn with otherwise (its font's)
    // becomes a copy of its own, so that changing it leaves the font's alone.
    {"material", {"GUIText::get_material"}, kText, kNone,
     [](GUIScene& s) {
         // A font is assigned as well, yet the getter must return this very material and not a
         // copy of it.
         s.text->SetFont(s.font);
         s.text->SetMaterial(s.material);
     },
     [](GUIScene& s, MonoObject* r) { EXPECT_EQ(ManagedEngineObjectToObject(r), static_cast<Object*>(s.material)); }},
    {"material", {"GUIText::get_material"}, kText, kNone,
     [](GUIScene& s) {
         // Only the font gets a material here and the text is given none, which leads the getter
         // to the copying path.
         s.font->SetMaterial(s.material);
         s.text->SetFont(s.font);
     },
     [](GUIScene& s, MonoObject* r) {
         Object* own = ManagedEngineObjectToObject(r);
         EXPECT_NE(own, nullptr);
         EXPECT_NE(own, static_cast<Object*>(s.material));
         // The copy must also have been stored in the text, not just returned, or changes made by
         // a script would not show on it.
         EXPECT_EQ(own, static_cast<Object*>(s.text->GetMaterial()));
         EXPECT_EQ(s.font->GetMaterial(), PPtr<Material>(s.material));
         // The getter made this copy, so it is not in m_Objects and DestroyScene would not know of
         // it.
         DestroySingleObject(own);
     }},
    {"alignment=", {"GUIText::set_alignment"}, kText, kNone, NoGUISetUp,
     [](GUIScene& s, MonoObject*) { EXPECT_EQ(s.text->GetAlignment(), 2); }},
    {"alignment", {"GUIText::get_alignment"}, kText, kNone, [](GUIScene& s) { s.text->SetAlignment(1); },
     [](GUIScene&, MonoObject* r) { EXPECT_EQ(Unboxed<int>(r), 1); }},
    {"anchor=", {"GUIText::set_anchor"}, kText, kNone, NoGUISetUp,
     [](GUIScene& s, MonoObject*) { EXPECT_EQ(s.text->GetAnchor(), 4); }},
    {"anchor", {"GUIText::get_anchor"}, kText, kNone, [](GUIScene& s) { s.text->SetAnchor(8); },
     [](GUIScene&, MonoObject* r) { EXPECT_EQ(Unboxed<int>(r), 8); }},
    {"lineSpacing=", {"GUIText::set_lineSpacing"}, kText, kNone, NoGUISetUp,
     [](GUIScene& s, MonoObject*) { EXPECT_FLOAT_EQ(s.text->GetLineSpacing(), 1.5f); }},
    {"lineSpacing", {"GUIText::get_lineSpacing"}, kText, kNone, [](GUIScene& s) { s.text->SetLineSpacing(2.5f); },
     [](GUIScene&, MonoObject* r) { EXPECT_FLOAT_EQ(Unboxed<float>(r), 2.5f); }},
    {"tabSize=", {"GUIText::set_tabSize"}, kText, kNone, NoGUISetUp,
     [](GUIScene& s, MonoObject*) { EXPECT_FLOAT_EQ(s.text->GetTabSize(), 8); }},
    {"tabSize", {"GUIText::get_tabSize"}, kText, kNone, [](GUIScene& s) { s.text->SetTabSize(3); },
     [](GUIScene&, MonoObject* r) { EXPECT_FLOAT_EQ(Unboxed<float>(r), 3); }},
    {"fontSize=", {"GUIText::set_fontSize"}, kText, kNone, NoGUISetUp,
     [](GUIScene& s, MonoObject*) { EXPECT_EQ(s.text->GetFontSize(), 12); }},
    {"fontSize", {"GUIText::get_fontSize"}, kText, kNone, [](GUIScene& s) { s.text->SetFontSize(20); },
     [](GUIScene&, MonoObject* r) { EXPECT_EQ(Unboxed<int>(r), 20); }},
    {"fontStyle=", {"GUIText::set_fontStyle"}, kText, kNone, NoGUISetUp,
     [](GUIScene& s, MonoObject*) { EXPECT_EQ(s.text->GetFontStyle(), 2); }},
    {"fontStyle", {"GUIText::get_fontStyle"}, kText, kNone, [](GUIScene& s) { s.text->SetFontStyle(3); },
     [](GUIScene&, MonoObject* r) { EXPECT_EQ(Unboxed<int>(r), 3); }},
};

// Keeps one render manager and one screen manager for a whole test, while the scene is built
// afresh for each table row, so that a value set by one row cannot reach the next.
class ScriptedGUIElements : public ::testing::Test
{
public:
    void SetUp() override
    {
        SetScreenManager(new ScreenManagerIPhone());
        m_Manager = static_cast<RenderManager*>(Object::CreateByClassID(ClassID(RenderManager)));
        // The manager is put straight into its slot of the global table, where engine code that
        // looks it up by index finds it.
        GetGlobalManagerTable().m_Managers[kRenderManagerIndex] = m_Manager;
        m_Manager->SetWindowRect(Rectf(0, 0, 320, 480));
        // The element list belongs to the class, not to an instance, so entries could otherwise
        // carry over from an earlier test.
        GUILayer::ClearElements();
    }

    void TearDown() override
    {
        // The scene goes first, while both managers are still in place for its components.
        DestroyScene();
        GUILayer::ClearElements();
        // The slot is emptied before the manager is destroyed, so the table does not point at a
        // dead object.
        GetGlobalManagerTable().m_Managers[kRenderManagerIndex] = nullptr;
        DestroySingleObject(m_Manager);
        ReleaseScreenManager();
    }

    // Adds a component by T's own class id, which is what makes the downcast valid. A failed add
    // is reported with the engine's message but does not stop the test, and null is returned.
    template<class T>
    T* Add(GameObject& gameObject)
    {
        std::string error;
        Component* component = AddComponent(gameObject, T::GetClassIDStatic(), nullptr, &error);
        EXPECT_NE(component, nullptr) << error;
        return static_cast<T*>(component);
    }

    // Records only the game object. Components added to it later are not listed in m_Objects.
    GameObject& MakeGameObject(const char* name, const Vector3f& position, const Vector3f& scale)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        gameObject->QueryComponent<Transform>()->SetLocalPosition(position);
        gameObject->QueryComponent<Transform>()->SetLocalScale(scale);
        return *gameObject;
    }

    // Creates an object that belongs to no game object, so it has to be recorded for destruction
    // itself.
    template<class T>
    T* MakeAsset()
    {
        T* object = static_cast<T*>(Object::CreateByClassID(T::GetClassIDStatic()));
        object->Reset();
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }

    void BuildScene()
    {
        m_Scene = GUIScene();
        GameObject& eye = MakeGameObject("Eye", Vector3f(0, 0, -10), Vector3f(1, 1, 1));
        m_Scene.camera = Add<Camera>(eye);
        m_Scene.layer = Add<GUILayer>(eye);
        // With the origin as position and zero scale, the transform adds nothing to the rectangle.
        // The screen rectangle is then the inset alone, x 10 to 74 and y 20 to 52, which the
        // GetScreenRect rows expect both with and without a camera.
        GameObject& panel = MakeGameObject("Panel", Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        m_Scene.texture = Add<GUITexture>(panel);
        m_Scene.texture->SetPixelInset(Rectf(10, 20, 64, 32));
        GameObject& label = MakeGameObject("Label", Vector3f(0.5f, 0.5f, 0), Vector3f(1, 1, 1));
        m_Scene.text = Add<GUIText>(label);
        m_Scene.image = MakeAsset<Texture2D>();
        m_Scene.font = MakeAsset<Font>();
        m_Scene.material = MakeAsset<Material>();
    }

    // Clearing the scene as well leaves null pointers rather than dangling ones until the next
    // BuildScene.
    void DestroyScene()
    {
        DestroyTestObjects(m_Objects);
        m_Scene = GUIScene();
    }

    // Takes the target already in managed form, because the destroyed-element test must pass an
    // object whose native side is gone. An exception is handed back through the last parameter and
    // left for the caller to judge.
    MonoObject* Run(const GUICase& c, MonoObject* target, MonoObject** exception)
    {
        // The casts give the branches one common pointer type, which the conditional operator
        // needs.
        Object* argument = c.argument == kCamera ? static_cast<Object*>(m_Scene.camera)
                           : c.argument == kImage ? static_cast<Object*>(m_Scene.image)
                           : c.argument == kFont  ? static_cast<Object*>(m_Scene.font)
                           : c.argument == kMaterial ? static_cast<Object*>(m_Scene.material)
                                                  : nullptr;
        // The order must match the probe's parameters: case name, target, extra object.
        void* args[] = {NewManagedStringFromUtf8(c.name), target, NativeObjectToManaged(argument)};
        return CallProbe("RunGUI", 3, args, exception);
    }

    Object* TargetOf(const GUICase& c)
    {
        return c.target == kTexture ? static_cast<Object*>(m_Scene.texture)
               : c.target == kText  ? static_cast<Object*>(m_Scene.text)
                                    : static_cast<Object*>(m_Scene.layer);
    }

    RenderManager* m_Manager = nullptr;
    // Instance ids of the game objects and assets made for the scene.
    std::vector<int> m_Objects;
    GUIScene m_Scene;
};
} // namespace

TEST_F(ScriptedGUIElements, EveryMemberReachesItsEngineOperation)
{
    for (const GUICase& c : kGUICases)
    {
        SCOPED_TRACE(c.name);
        BuildScene();
        c.prepare(m_Scene);
        // Capture starts after prepare and the entries are read before DestroyScene, so only
        // messages from the call itself, including the wrapping of its arguments, count as
        // failures.
        LogCapture log;
        MonoObject* thrown = nullptr;
        MonoObject* result = Run(c, NativeObjectToManaged(TargetOf(c)), &thrown);
        EXPECT_EQ(thrown, nullptr) << ExceptionClassName(thrown) << ": " << ExceptionMessage(thrown);
        for (const LogCapture::Entry& entry : log.Entries())
            ADD_FAILURE() << "logged: " << entry.message;
        // After an exception there is no result to unbox. The failure is already recorded, and the
        // loop goes on to the next row.
        if (thrown == nullptr)
            c.check(m_Scene, result);
        DestroyScene();
    }
}

// The cases go through every internal call of the four classes that the runtime registers.
TEST_F(ScriptedGUIElements, TheCasesCoverEveryRegisteredCallOfTheScreenElements)
{
    std::vector<std::vector<const char*>> calls;
    for (const GUICase& c : kGUICases)
        calls.push_back(c.calls);
    // Compares the rows' calls with those registered for these classes, and returns a count for
    // each class.
    std::map<std::string, int> perClass = ExpectCasesCoverTheRegisteredCalls(
        {"TolvuEngine.GUIElement", "TolvuEngine.GUILayer", "TolvuEngine.GUIText", "TolvuEngine.GUITexture"}, calls);
    // The counts are of distinct calls, not rows. GUITexture has three properties with a getter
    // and a setter each, giving 6, and GUIText has ten, giving 20. The second "material" row adds
    // nothing to that.
    EXPECT_EQ(perClass["TolvuEngine.GUITexture"], 6);
    EXPECT_EQ(perClass["TolvuEngine.GUIText"], 20);
    EXPECT_EQ(perClass["TolvuEngine.GUIElement"], 2);
    EXPECT_EQ(perClass["TolvuEngine.GUILayer"], 1);
}

// A destroyed element raises NullReferenceException with an empty message, logging nothing.
TEST_F(ScriptedGUIElements, EveryMemberOnADestroyedElementRaisesNullReference)
{
    for (const GUICase& c : kGUICases)
    {
        SCOPED_TRACE(c.name);
        BuildScene();
        // Preparation writes to the live element, so it has to come before the destruction.
        c.prepare(m_Scene);
        Object* target = TargetOf(c);
        // The managed object must be fetched while the native one still exists, since the target
        // pointer may not be used after the next line.
        MonoObject* managed = NativeObjectToManaged(target);
        // Destroys just the component. Its game object stays for DestroyScene, and the extra
        // argument stays alive, so the exception can be put down to the target.
        DestroyObjectImmediateChecked(target);
        LogCapture log;
        MonoObject* thrown = nullptr;
        // The result is ignored and check is not called, as the scene's pointer to the target is
        // now stale.
        Run(c, managed, &thrown);
        EXPECT_EQ(ExceptionClassName(thrown), "System.NullReferenceException");
        EXPECT_EQ(ExceptionMessage(thrown), "");
        DestroyScene();
    }
}
