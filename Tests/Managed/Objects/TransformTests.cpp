// Transform and LayerMask for scripts, against the native transform and hand computations.
#include "Common/ManagedTestSupport.h"
#include "ObjectTestSupport.h"

#include "Common/LogCapture.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingObjectLink.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Finds a static method of TransformProbes by name and argument count and runs it. Entries of args
// follow the convention of mono_runtime_invoke: a MonoObject* for a reference, the address of the
// value for a value type. A caller that passes exception gets the thrown object there, or null
// when nothing was thrown; without it a throw fails the test. If the method is not found, the test
// fails and *exception stays as it was.
MonoObject* CallTransformProbe(const char* method, std::vector<void*> args, MonoObject** exception = nullptr)
{
    MonoClass* probes = mono_class_from_name(ObjectTestImage(), "TolvuObjectTests", "TransformProbes");
    // The lookup goes by name and number of parameters only, so two probes of one name must differ
    // in their count.
    MonoMethod* m = probes ? mono_class_get_method_from_name(probes, method, int(args.size())) : nullptr;
    EXPECT_NE(m, nullptr) << method;
    if (!m)
        return nullptr;
    MonoObject* thrown = nullptr;
    MonoObject* result = mono_runtime_invoke(m, nullptr, args.data(), &thrown);
    if (exception)
        *exception = thrown;
    else
        EXPECT_EQ(thrown, nullptr) << method << ": " << ExceptionClassName(thrown) << " " << ExceptionMessage(thrown);
    return result;
}

// Compares component by component with an absolute tolerance, so a failure shows which axis is
// off; what labels the case.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, const char* what, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// The same rotation (q and -q turn alike).
void ExpectSameRotation(const Quaternionf& a, const Quaternionf& b, const char* what)
{
    // For unit quaternions the dot product is the cosine of half the angle between them, and fabs
    // folds q and -q together. The tolerance of 1e-4 corresponds to a turn of about 1.6 degrees.
    EXPECT_NEAR(std::fabs(Dot(a, b)), 1.0f, 1e-4f) << what;
}

// Builds the expected rotation without calling the engine's own conversions. Dividing by 360
// halves the angle and turns it into radians at once: 90 gives pi/4 and so (0, 0.7071, 0, 0.7071).
Quaternionf AboutY(float degrees)
{
    // (0, sin(θ/2), 0, cos(θ/2)) by hand.
    const double half = degrees * M_PI / 360.0;
    return Quaternionf(0.0f, float(std::sin(half)), 0.0f, float(std::cos(half)));
}

// Fixture that makes named objects and destroys them after the test. Only objects without a parent
// are recorded; children are expected to go with their root. A test that leaves a child without a
// parent must therefore add its instance ID to m_Roots itself.
class ScriptedTransform : public ::testing::Test
{
protected:
    // An ID whose object is no longer loaded finds null and is skipped.
    void TearDown() override
    {
        // By instance ID: a test may already have destroyed a root (with its parent).
        for (int id : m_Roots)
            if (Object* go = FindLoadedObjectByInstanceID(id))
                DestroyObjectImmediateChecked(go);
    }
    // Returns the Transform, since the probes take transforms; the game object is reached through
    // it when needed.
    Transform* Make(const char* name, Transform* parent = nullptr)
    {
        GameObject* go = MakeGameObject(name);
        if (parent)
            go->QueryComponent<Transform>()->SetParent(parent);
        else
            m_Roots.push_back(go->GetInstanceID());
        return go->QueryComponent<Transform>();
    }
    // The managed wrapper of a native object. The tests compare wrappers by pointer, which relies
    // on an object giving the same wrapper each time.
    static MonoObject* W(Object* object) { return NativeObjectToManaged(object); }
    std::vector<int> m_Roots;
};

// Root gets A, B and C in that order and A gets Deep, so the valid child indices of Root are 0 to
// 2.
TEST_F(ScriptedTransform, ChildrenByIndexEnumerationAndPath)
{
    Transform* root = Make("Root");
    Transform* a = Make("A", root);
    Make("B", root);
    Make("C", root);
    Transform* deep = Make("Deep", a);
    int zero = 0;
    EXPECT_EQ(CallTransformProbe("Child", {W(root), &zero}), W(a));
    EXPECT_EQ(CallTransformProbe("Child", {W(root), &zero}), W(a)) << "the same wrapper each time";
    // The nearest indices outside the range on either side: one below 0 and one past the last
    // child, 2.
    for (int index : {-1, 3})
    {
        // Declared inside the loop so that the exception of the first index cannot pass for that
        // of the second.
        MonoObject* thrown = nullptr;
        CallTransformProbe("Child", {W(root), &index}, &thrown);
        EXPECT_EQ(ExceptionClassName(thrown), "TolvuEngine.TolvuException") << index;
        EXPECT_EQ(ExceptionMessage(thrown), "Transform child out of bounds") << index;
    }
    // Enumeration follows the order in which the children were attached.
    EXPECT_EQ(ManagedText(CallTransformProbe("ChildNames", {W(root)})), "A,B,C");
    MonoObject* thrown = nullptr;
    // An enumerator that has not been advanced stands before the first child, so reading its
    // current item is expected to raise the same message as a bad index.
    CallTransformProbe("CurrentBeforeMoveNext", {W(root)}, &thrown);
    EXPECT_EQ(ExceptionMessage(thrown), "Transform child out of bounds");
    EXPECT_EQ(CallTransformProbe("Find", {W(root), mono_string_new(mono_domain_get(), "A/Deep")}), W(deep));
    // A path whose last part does not exist answers null. No exception slot is passed, so a throw
    // would fail the test.
    EXPECT_EQ(CallTransformProbe("Find", {W(root), mono_string_new(mono_domain_get(), "A/None")}), nullptr);
    EXPECT_EQ(CallTransformProbe("Root", {W(deep)}), W(root));
    EXPECT_EQ(CallTransformProbe("Root", {W(root)}), W(root));
    EXPECT_TRUE(Unboxed<MonoBoolean>(CallTransformProbe("IsChildOf", {W(deep), W(root)})));
    // A transform counts as a child of itself; the next check shows that the relation does not
    // hold from parent to descendant.
    EXPECT_TRUE(Unboxed<MonoBoolean>(CallTransformProbe("IsChildOf", {W(root), W(root)})));
    EXPECT_FALSE(Unboxed<MonoBoolean>(CallTransformProbe("IsChildOf", {W(root), W(deep)})));
    // Reuses thrown from the enumerator check: CallTransformProbe overwrites it, with null if
    // nothing is raised, so the old exception cannot satisfy the next line.
    CallTransformProbe("IsChildOf", {W(root), nullptr}, &thrown);
    EXPECT_EQ(ExceptionClassName(thrown), "System.NullReferenceException");
}

// The expected text is what a cursor that counts indices gives. With A detached at index 0 the
// list is B, C, so index 1 is C and B is passed over.
TEST_F(ScriptedTransform, DetachingTheCurrentChildSkipsTheNext)
{
    Transform* root = Make("Root");
    Transform* children[3] = {Make("A", root), Make("B", root), Make("C", root)};
    EXPECT_EQ(ManagedText(CallTransformProbe("ChildNamesDetaching", {W(root)})), "A,C");
    // Children that were detached no longer go with Root, so they are recorded for TearDown; B,
    // still attached, is not.
    for (Transform* child : children)
        if (child->GetParent() == nullptr)
            m_Roots.push_back(child->GetGameObjectPtr()->GetInstanceID());
}

// World positions are noted before the hierarchy changes and compared afterwards. The parent is
// moved, turned and scaled so that a local position taken for a world one would show.
TEST_F(ScriptedTransform, DetachChildrenAndParentsKeepWorldPoses)
{
    Transform* root = Make("Root");
    root->SetPosition(Vector3f(1, 2, 3));
    root->SetRotation(AboutY(90));
    root->SetLocalScale(Vector3f(2, 2, 2));
    Transform* children[3] = {Make("A", root), Make("B", root), Make("C", root)};
    Vector3f before[3];
    for (int i = 0; i < 3; ++i)
    {
        // Under this root child i stands at world (1, 4, 3 - 2i). For i = 1, local (1, 1, 0) is
        // scaled to (2, 2, 0), turned to (0, 2, -2) and moved to (1, 4, 1).
        children[i]->SetLocalPosition(Vector3f(float(i), 1, 0));
        before[i] = children[i]->GetPosition();
    }
    CallTransformProbe("Detach", {W(root)});
    EXPECT_EQ(root->GetChildrenCount(), 0);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(children[i]->GetParent(), nullptr);
        ExpectNear(children[i]->GetPosition(), before[i], "detached child");
        // The child is a root now and has to be destroyed on its own.
        m_Roots.push_back(children[i]->GetGameObjectPtr()->GetInstanceID());
    }
    // A parent that is its own child is refused; a destroyed parent makes a root.
    CallTransformProbe("SetParent", {W(children[0]), W(children[1])});
    EXPECT_EQ(children[0]->GetParent(), children[1]);
    // children[0] already hangs under children[1], so this would close a loop; children[1] has to
    // stay a root.
    CallTransformProbe("SetParent", {W(children[1]), W(children[0])});
    EXPECT_EQ(children[1]->GetParent(), nullptr);
    // The wrapper is fetched while the object still exists, because it is passed as the parent
    // after the native side is destroyed.
    MonoObject* gone = W(children[1]);
    GameObject* goneObject = children[1]->GetGameObjectPtr();
    // Takes children[0] out first, with a null parent, so that it does not go down with
    // children[1].
    CallTransformProbe("SetParent", {W(children[0]), nullptr});
    DestroyObjectImmediateChecked(goneObject);
    // The wrapper is not null but its object is gone; the call must treat it as no parent and not
    // throw.
    CallTransformProbe("SetParent", {W(children[0]), gone});
    EXPECT_EQ(children[0]->GetParent(), nullptr);
    // The world position has come through the detaching and the later changes of parent, still (1,
    // 4, 3).
    ExpectNear(children[0]->GetPosition(), before[0], "after re-parenting");
}

TEST_F(ScriptedTransform, TranslateAndRotateInBothSpaces)
{
    Transform* t = Make("Mover");
    t->SetRotation(AboutY(90));
    Vector3f forward(0, 0, 1);
    // The probes take the space as an integer, 1 for Self and 0 for World, passed by address like
    // other values.
    int self = 1, world = 0;
    CallTransformProbe("Translate", {W(t), &forward, &self});
    // Turned 90 degrees about y, the local z axis is world +x.
    ExpectNear(t->GetPosition(), Vector3f(1, 0, 0), "Translate Self");
    // The same vector now ignores the turn of the transform and adds 1 to world z.
    CallTransformProbe("Translate", {W(t), &forward, &world});
    ExpectNear(t->GetPosition(), Vector3f(1, 0, 1), "Translate World");

    Transform* r = Make("Rotor");
    Vector3f ninety(0, 90, 0);
    // Two quarter turns must add up to 180 degrees, which a call that replaced the rotation would
    // not give.
    CallTransformProbe("Rotate", {W(r), &ninety, &self});
    CallTransformProbe("Rotate", {W(r), &ninety, &self});
    ExpectSameRotation(r->GetLocalRotation(), AboutY(180), "Rotate twice about y");

    // Tilted 90 degrees about x, then 90 about world y: the world rotation is q_y * q_x.
    Transform* tilted = Make("Tilted");
    // The sine and the cosine of 45 degrees, so (s, 0, 0, s) is a turn of 90 degrees about x.
    const float s = float(std::sqrt(0.5));
    tilted->SetRotation(Quaternionf(s, 0, 0, s));
    CallTransformProbe("Rotate", {W(tilted), &ninety, &world});
    // (0, s, 0, s) * (s, 0, 0, s) = (0.5, 0.5, -0.5, 0.5) by hand.
    ExpectSameRotation(tilted->GetRotation(), Quaternionf(0.5f, 0.5f, -0.5f, 0.5f), "Rotate World");

    Transform* orbit = Make("Orbit");
    orbit->SetPosition(Vector3f(1, 0, 0));
    Vector3f origin(0, 0, 0), up(0, 1, 0);
    float angle = 90;
    // A quarter turn about +y through the origin carries (1, 0, 0) to (0, 0, -1), and the object's
    // own rotation takes the same turn.
    CallTransformProbe("RotateAroundPoint", {W(orbit), &origin, &up, &angle});
    ExpectNear(orbit->GetPosition(), Vector3f(0, 0, -1), "RotateAround point");
    ExpectSameRotation(orbit->GetRotation(), AboutY(90), "RotateAround turns too");

    Transform* axisSpin = Make("Axis");
    axisSpin->SetRotation(Quaternionf(s, 0, 0, s)); // local y is world z
    CallTransformProbe("RotateAxis", {W(axisSpin), &up, &angle, &self});
    // About the local y (world z) after the tilt: q_z(90) * q_x(90) = (0.5, 0.5, 0.5, 0.5).
    ExpectSameRotation(axisSpin->GetRotation(), Quaternionf(0.5f, 0.5f, 0.5f, 0.5f), "Rotate axis Self");
}

// Rotate by three Euler angles under a turned parent, so that the order of the products and
// the two spaces matter. Expected values by hand-written quaternion products in Python:
// E = qy(45) qx(30) qz(60), parent P = qy(40), local L = qx(30); Self gives the local L E,
// World the world E P L.
TEST_F(ScriptedTransform, RotateByEulerAnglesUnderATurnedParent)
{
    Transform* parent = Make("Turned");
    parent->SetRotation(AboutY(40));
    // Half of the 30 degrees about x, in radians, as a quaternion needs it.
    const double half = 15.0 * M_PI / 180.0;
    const Quaternionf local(float(std::sin(half)), 0, 0, float(std::cos(half)));
    Vector3f euler(30, 45, 60);
    struct Row
    {
        // Passed to the probe by address, and also picks the label of the row.
        int space;
        Quaternionf expectedWorld;
    } rows[] = {
        {1, Quaternionf(0.6925536f, 0.3313753f, 0.1736571f, 0.6167683f)},
        {0, Quaternionf(0.4189022f, 0.5760764f, 0.3350430f, 0.6167683f)},
    };
    for (Row& row : rows)
    {
        // Each row gets a fresh child under the same parent, so the first turn does not feed the
        // second. The Self row comes first, which makes its child number 0.
        Transform* t = Make("Child", parent);
        t->SetLocalPosition(Vector3f(1, 2, 3));
        t->SetLocalRotation(local);
        // Noted in world space, to show that turning the child does not move it.
        const Vector3f before = t->GetPosition();
        CallTransformProbe("Rotate", {W(t), &euler, &row.space});
        const char* what = row.space ? "Self" : "World";
        ExpectSameRotation(t->GetRotation(), row.expectedWorld, what);
        // Reads the rotation through the script property as well, so that the native and the
        // script view are both held to the expected value.
        ExpectSameRotation(Unboxed<Quaternionf>(CallTransformProbe("Rotation", {W(t)})), row.expectedWorld, what);
        EXPECT_NEAR(Magnitude(t->GetLocalRotation()), 1.0f, 1e-5f) << what;
        ExpectNear(t->GetPosition(), before, "Rotate leaves the position");
    }
    // Child 0 is the one from the Self row. Its local rotation is the product L E, without the 40
    // degrees of the parent.
    ExpectSameRotation(parent->GetChild(0).GetLocalRotation(), Quaternionf(0.5913933f, 0.1004437f, 0.4000516f, 0.6929096f),
                       "Self local");
}

// The pose calls of a transform whose object is gone raise NullReferenceException and leave
// nothing changed.
TEST_F(ScriptedTransform, PoseCallsOfADestroyedTransformRaiseNullReference)
{
    // Made without the fixture's Make, as the test destroys the object itself and leaves nothing
    // for TearDown.
    GameObject* go = MakeGameObject("Gone");
    Transform* t = go->QueryComponent<Transform>();
    MonoObject* wrapper = W(t);
    DestroyObjectImmediateChecked(go);
    Vector3f v(1, 2, 3);
    // The last four select the conversion of the Point probe: 0 and 1 for a point and its inverse,
    // 2 and 3 for a direction and its inverse.
    int self = 1, world = 0, point = 0, inversePoint = 1, direction = 2, inverseDirection = 3;
    struct Row
    {
        const char* call;
        // Holds the wrapper and addresses of the locals above, which must outlive the loop.
        std::vector<void*> args;
        const char* what;
    } rows[] = {
        {"Position", {wrapper}, "position get"},
        {"SetPosition", {wrapper, &v}, "position set"},
        {"Rotation", {wrapper}, "rotation get"},
        {"LocalRotation", {wrapper}, "localRotation get"},
        {"Rotate", {wrapper, &v, &self}, "Rotate Self"},
        {"Rotate", {wrapper, &v, &world}, "Rotate World"},
        {"Translate", {wrapper, &v, &world}, "Translate"},
        {"Point", {wrapper, &v, &point}, "TransformPoint"},
        {"Point", {wrapper, &v, &inversePoint}, "InverseTransformPoint"},
        {"Point", {wrapper, &v, &direction}, "TransformDirection"},
        {"Point", {wrapper, &v, &inverseDirection}, "InverseTransformDirection"},
    };
    for (Row& row : rows)
    {
        MonoObject* thrown = nullptr;
        CallTransformProbe(row.call, row.args, &thrown);
        EXPECT_EQ(ExceptionClassName(thrown), "System.NullReferenceException") << row.what;
    }
    // The vector went in by address; a refused call must not have written to it.
    EXPECT_EQ(v.x, 1.0f);
}

// A Transform wrapper whose instance ID names a game object is refused even right after a
// genuine transform passed the same call (the class test remembers what passed).
TEST_F(ScriptedTransform, AWrapperNamingAGameObjectIsRefusedAfterARealTransform)
{
    Transform* real = Make("Real");
    real->SetPosition(Vector3f(4, 5, 6));
    // This call has to succeed first, so that the class test already has a passed transform to
    // remember when the other wrapper arrives.
    ExpectNear(Unboxed<Vector3f>(CallTransformProbe("Position", {W(real)})), Vector3f(4, 5, 6), "a real transform");
    GameObject* go = real->GetGameObjectPtr();
    // mono_object_new allocates the object without running a constructor, so its link is what the
    // next two lines write.
    MonoObject* forged = mono_object_new(mono_domain_get(), EngineClass("Transform"));
    WriteManagedWrapperLink(forged, go);
    WriteManagedWrapperLink(forged, nullptr); // only the game object's instance ID is left
    // Must exist before the call, to catch the message that the call logs.
    LogCapture log;
    MonoObject* thrown = nullptr;
    CallTransformProbe("Position", {forged}, &thrown);
    EXPECT_EQ(ExceptionClassName(thrown), "System.NullReferenceException");
    // On failure this prints the first captured message, or nothing when the log is empty.
    EXPECT_TRUE(log.Contains("which is not a Transform")) << (log.Count() ? log.Entries()[0].message : "");
    ExpectNear(Unboxed<Vector3f>(CallTransformProbe("Position", {W(real)})), Vector3f(4, 5, 6), "the real one still passes");
}

TEST_F(ScriptedTransform, LookAtWithItsFallbacks)
{
    Transform* t = Make("Eye");
    t->SetPosition(Vector3f(0, 0, 0));
    Vector3f target(10, 0, 0), up(0, 1, 0);
    CallTransformProbe("LookAt", {W(t), &target, &up});
    // The local z axis expressed in world space is the direction the transform faces.
    ExpectNear(t->TransformDirection(Vector3f(0, 0, 1)), Vector3f(1, 0, 0), "looks along +x");
    // Up parallel to the view: the forward axis still turns onto the target.
    Vector3f above(0, 5, 0);
    // With the view along the up vector the roll is not determined, so only the forward axis is
    // checked.
    CallTransformProbe("LookAt", {W(t), &above, &up});
    ExpectNear(t->TransformDirection(Vector3f(0, 0, 1)), Vector3f(0, 1, 0), "looks up");
    Quaternionf before = t->GetRotation();
    // Equals the position set at the start, so there is no direction to look along and the
    // rotation must stay.
    Vector3f self(0, 0, 0);
    CallTransformProbe("LookAt", {W(t), &self, &up});
    EXPECT_EQ(t->GetRotation(), before) << "looking at its own position changes nothing";
}

// The script-side conversions against the native transform of a scaled, turned child.
TEST_F(ScriptedTransform, PointAndDirectionConversionsMatchTheNativeTransform)
{
    Transform* root = Make("Root");
    root->SetPosition(Vector3f(1, -2, 3));
    root->SetRotation(Quaternionf(0.2f, 0.4f, -0.1f, 0.9f));
    // Unequal scale factors, together with the turned child, make points and directions come out
    // differently, so a mixed-up conversion shows.
    root->SetLocalScale(Vector3f(2, 1, 3));
    Transform* child = Make("Child", root);
    child->SetLocalPosition(Vector3f(0.5f, 0.25f, -1));
    child->SetLocalRotation(AboutY(30));
    Vector3f v(0.3f, -1.5f, 2.0f);
    // The order matches the selector of the Point probe, 0 to 3, which the loop below uses as the
    // index.
    Vector3f expected[4] = {child->TransformPoint(v), child->InverseTransformPoint(v), child->TransformDirection(v),
                            child->InverseTransformDirection(v)};
    for (int which = 0; which < 4; ++which)
        ExpectNear(Unboxed<Vector3f>(CallTransformProbe("Point", {W(child), &v, &which})), expected[which], "conversion");
    ExpectNear(Unboxed<Vector3f>(CallTransformProbe("Position", {W(child)})), child->GetPosition(), "position");
    ExpectSameRotation(Unboxed<Quaternionf>(CallTransformProbe("Rotation", {W(child)})), child->GetRotation(), "rotation");
    Vector3f place(4, 5, 6);
    // The script gives a world position, which has to be converted through the moved, turned and
    // scaled parent to land there.
    CallTransformProbe("SetPosition", {W(child), &place});
    ExpectNear(child->GetPosition(), place, "set position");
}

TEST_F(ScriptedTransform, EulerAnglesAndDirectionProperties)
{
    Transform* t = Make("Angles");
    Vector3f angles(0, 370, 0);
    // 370 degrees comes back as 10, the same turn within one circle. The tolerance is 1e-3 of a
    // degree.
    ExpectNear(Unboxed<Vector3f>(CallTransformProbe("EulerAfterSetting", {W(t), &angles})), Vector3f(0, 10, 0), "0..360", 1e-3f);
    Vector3f up(0, 1, 0);
    // The new forward lies along the y axis, the same special case as looking straight up.
    CallTransformProbe("SetForward", {W(t), &up});
    ExpectNear(Unboxed<Vector3f>(CallTransformProbe("Forward", {W(t)})), up, "forward set to up");
}

TEST(ScriptedLayerMask, NamesNumbersAndMasks)
{
    // Has to run before the table below, whose expected names are read from the registered layers.
    RegisterDefaultTagsAndLayerMasks();
    struct Row
    {
        int layer;
        // 0 and 31 are the ends of the range of 32 layers; numbers outside it, negative ones
        // included, are expected to give an empty name without a throw.
        std::string name;
    } rows[] = {{0, LayerToString(0)}, {31, LayerToString(31)}, {32, ""}, {-1, ""}, {1000, ""}};
    for (Row& row : rows)
        EXPECT_EQ(ManagedText(CallTransformProbe("LayerName", {&row.layer})), row.name) << row.layer;
    EXPECT_EQ(Unboxed<int>(CallTransformProbe("Layer", {mono_string_new(mono_domain_get(), "No Such Layer")})), -1);
    // Looks layer 0 up by its own name. If that name were empty, there would be nothing to find
    // and -1 would be expected.
    EXPECT_EQ(Unboxed<int>(CallTransformProbe("Layer", {mono_string_new(mono_domain_get(), LayerToString(0).c_str())})),
              LayerToString(0).empty() ? -1 : 0);
    // Only bit 7 is set, the mask of layer 7; it must come through the conversion to LayerMask and
    // back unchanged.
    int mask = 0x80;
    EXPECT_EQ(Unboxed<int>(CallTransformProbe("MaskRoundTrip", {&mask})), 0x80);
}

// A script that moves its transform each frame (half a unit along its own x, then ten
// degrees about y) leaves the pose of the independent sum after N frames.
TEST_F(ScriptedTransform, AScriptMovingItsTransformEachFrame)
{
    Transform* t = Make("Walker");
    MonoClass* mover = mono_class_from_name(ObjectTestImage(), "TolvuObjectTests", "Mover");
    ASSERT_NE(mover, nullptr);
    MonoManager& manager = GetMonoManager();
    // Uses the script already registered for the class, if there is one, and otherwise builds and
    // registers one here.
    MonoScript* script = manager.FindScriptForClass(mover);
    if (script == nullptr)
    {
        script = static_cast<MonoScript*>(Object::CreateByClassID(ClassID(MonoScript), 0, nullptr, kCreateDefault));
        Object::AssignNewInstanceID(script);
        script->Reset();
        // Names the same class, namespace and assembly that mover was taken from, so that the
        // script and the class belong together.
        script->SetClassIdentity("Mover", "TolvuObjectTests", "ObjectTests.dll");
        manager.RegisterScript(script);
        script->BuildMethodCache(mover, mono_domain_get(), manager);
    }
    std::string error;
    Component* behaviour = AddComponent(*t->GetGameObjectPtr(), ClassID(MonoBehaviour), script, &error);
    ASSERT_NE(behaviour, nullptr) << error;
    // Without a managed instance there would be no Mover whose update could run in the loop below.
    ASSERT_NE(NativeObjectToManaged(behaviour), nullptr);
    // The update stage of the player loop, once per frame.
    const int kFrames = 20;
    for (int frame = 0; frame < kFrames; ++frame)
        GetBehaviourManager().Update();
    // Frame k moves along the local x axis turned by 10k degrees: (cos, 0, -sin) / 2.
    double x = 0, z = 0;
    // Sums the steps in double without the engine. Frame 0 adds (0.5, 0, 0) because the script
    // moves before it turns; frame 9, at 90 degrees, adds (0, 0, -0.5).
    for (int k = 0; k < kFrames; ++k)
    {
        x += 0.5 * std::cos(k * 10.0 * M_PI / 180.0);
        z -= 0.5 * std::sin(k * 10.0 * M_PI / 180.0);
    }
    ExpectNear(t->GetPosition(), Vector3f(float(x), 0, float(z)), "after the frames", 1e-3f);
    // Twenty turns of ten degrees make 200 degrees in all.
    ExpectSameRotation(t->GetRotation(), AboutY(10.0f * kFrames), "turned");
}
}
