/*
 * Checks how a GUI layer gathers, orders, draws and hit-tests its elements, using a probe element
 * that reports a fixed rectangle and notes its tag when drawn. Creating, enabling or disabling an
 * element does not touch the layer's set at once; the next Render applies the change and then
 * draws by depth. Hit tests search the set as the last render left it, so the tests render before
 * they probe a point. The set and the list of draws are static and are cleared around each test.
 */
#include "Runtime/Camera/CameraTestSupport.h"

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace
{
// An element with a fixed screen rectangle that records its draws.
class ProbeElement : public GUIElement
{
public:
    // Registration, AddComponent and GetClassID all have to use this same number, and it must not
    // be taken by another registered class.
    static constexpr int kClassID = 197;
    static constexpr int GetClassIDStatic() { return kClassID; }
    static const char* GetClassStringStatic() { return "ProbeElement"; }
    static constexpr bool IsAbstractStatic() { return false; }
    ProbeElement(BaseAllocator* allocator, ObjectCreationMode mode) : GUIElement(allocator, mode) {}
    int GetClassID() const override { return kClassID; }

    void Draw() override { Drawn().push_back(tag); }
    // Ignores both camera and transform, so a test controls the hit area through rect and the
    // depth through the game object's z.
    Rectf GetScreenRect(const Camera*) override { return rect; }

    // Shared by all probes, so the order of tags is the order of draws across elements. It keeps
    // growing from one Render to the next until it is cleared.
    static std::vector<std::string>& Drawn()
    {
        static std::vector<std::string> drawn;
        return drawn;
    }
    std::string tag;
    Rectf rect;
};

void RegisterProbeElementClass()
{
    Object::RegisterClass(ProbeElement::kClassID, ClassID(GUIElement), "ProbeElement", sizeof(ProbeElement),
                          &ProduceObject<ProbeElement>, false);
}

// The engine's classes and the probe element, a render manager with a 320 x 480 window and
// a camera with a GUI layer.
class GUILayerTest : public CameraTest
{
protected:
    // Replaces the base set-up instead of calling it, so changes to the order of steps there have
    // to be repeated here.
    void SetUp() override
    {
        // CameraTest's set-up, with the probe element entered before the classes initialize.
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        RegisterClassIDCallbacks(ProbeElement::kClassID, &RegisterProbeElementClass, nullptr, nullptr);
        Object::InitializeClasses();
        GameObject::InitializeMessageIdentifiers();
        Object::CallClassInitCallbacks();
        GameObject::BuildMessageHandlerTable();
        m_Manager = static_cast<RenderManager*>(Object::CreateByClassID(ClassID(RenderManager)));
        GetGlobalManagerTable().m_Managers[kRenderManagerIndex] = m_Manager;
        m_Manager->SetWindowRect(Rectf(0, 0, 320, 480));
        // Both are static, so an earlier test could otherwise leave its elements and tags behind.
        GUILayer::ClearElements();
        ProbeElement::Drawn().clear();
        m_Camera = &MakeCamera("Camera");
        std::string error;
        m_Layer = static_cast<GUILayer*>(AddComponent(*m_Camera->GetGameObjectPtr(), ClassID(GUILayer), nullptr, &error));
        ASSERT_NE(m_Layer, nullptr) << error;
    }
    void TearDown() override
    {
        CameraTest::TearDown();
        // Done after the base teardown so that nothing it does to the elements can leave entries
        // for the next test.
        GUILayer::ClearElements();
    }

    // The z given here is the drawing depth. Tag and rectangle are set after the component exists,
    // which is early enough because they are first read when the layer renders or is hit-tested.
    ProbeElement& MakeElement(const char* tag, float z, const Rectf& rect, int layer = 0)
    {
        GameObject& gameObject = MakeGameObject(tag, Vector3f(0, 0, z));
        gameObject.SetLayer(layer);
        std::string error;
        auto* element = static_cast<ProbeElement*>(AddComponent(gameObject, ProbeElement::kClassID, nullptr, &error));
        EXPECT_NE(element, nullptr) << error;
        element->tag = tag;
        element->rect = rect;
        return *element;
    }

    Camera* m_Camera = nullptr;
    GUILayer* m_Layer = nullptr;
};
} // namespace

TEST_F(GUILayerTest, TheElementOfGreaterZIsDrawnLastAndHit)
{
    // The front element is made first, so drawing in order of creation would fail the test.
    MakeElement("front", 2, Rectf(0, 0, 100, 100));
    MakeElement("back", 1, Rectf(50, 50, 100, 100));
    m_Layer->Render();
    EXPECT_EQ(ProbeElement::Drawn(), (std::vector<std::string>{"back", "front"}));
    // The point (60, 60) lies in both rectangles and goes to the one drawn last. The point (120,
    // 120) lies in the back one alone, which spans 50 to 150, and (200, 200) in neither.
    GUIElement* hit = m_Layer->HitTest(60, 60);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(static_cast<ProbeElement*>(hit)->tag, "front");
    EXPECT_EQ(static_cast<ProbeElement*>(m_Layer->HitTest(120, 120))->tag, "back");
    EXPECT_EQ(m_Layer->HitTest(200, 200), nullptr);
}

// Equal depths are drawn in the order of the layer's set of elements, by instance ID; a NaN
// depth is drawn first and breaks no ordering.
TEST_F(GUILayerTest, EqualDepthsKeepTheSetsOrderAndNaNDepthsAreDrawnFirst)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The expected order is worked out by sorting on instance IDs, so the test does not assume
    // that IDs rise in order of creation.
    std::vector<std::pair<int, std::string>> atOne, atNaN;
    auto make = [&](const char* tag, float z, std::vector<std::pair<int, std::string>>* group) {
        ProbeElement& element = MakeElement(tag, z, Rectf(0, 0, 10, 10));
        if (group)
            group->push_back({element.GetInstanceID(), tag});
    };
    make("a at 1", 1, &atOne);
    make("a nan", nan, &atNaN);
    make("b at 1", 1, &atOne);
    make("at 0", 0, nullptr);
    make("b nan", nan, &atNaN);
    make("c at 1", 1, &atOne);
    std::sort(atOne.begin(), atOne.end());
    std::sort(atNaN.begin(), atNaN.end());
    std::vector<std::string> expected;
    for (const auto& e : atNaN)
        expected.push_back(e.second);
    // The one element at depth 0 comes between the NaN group and the group at 1, so it needs no
    // sorting.
    expected.push_back("at 0");
    for (const auto& e : atOne)
        expected.push_back(e.second);
    m_Layer->Render();
    EXPECT_EQ(ProbeElement::Drawn(), expected);
}

TEST_F(GUILayerTest, RightAndTopEdgesAndTheViewportsFarEdgeMiss)
{
    ProbeElement& element = MakeElement("box", 0, Rectf(10, 20, 30, 40));
    m_Layer->Render();
    // The rectangle is half open: x from 10 up to but not including 40, y from 20 up to but not
    // including 60. Elements that touch therefore never both claim a shared edge.
    EXPECT_TRUE(element.HitTest(10, 20, nullptr));
    EXPECT_TRUE(element.HitTest(39.9f, 59.9f, nullptr));
    EXPECT_FALSE(element.HitTest(40, 30, nullptr));
    EXPECT_FALSE(element.HitTest(20, 60, nullptr));
    EXPECT_FALSE(element.HitTest(9.9f, 30, nullptr));
    EXPECT_EQ(m_Layer->HitTest(40, 30), nullptr);
    EXPECT_EQ(m_Layer->HitTest(39, 30), &element);

    // An element reaching past the window: its viewport x of 1.0 is outside.
    ProbeElement& wide = MakeElement("wide", 1, Rectf(300, 0, 100, 100));
    m_Layer->Render();
    // The element spans 300 to 400 and contains both points. At 319 the viewport x is 319 / 320,
    // still below 1; at 320 it is exactly 1.0, so the layer refuses the point before any element
    // counts.
    EXPECT_EQ(m_Layer->HitTest(319, 50), &wide);
    EXPECT_EQ(m_Layer->HitTest(320, 50), nullptr);
}

TEST_F(GUILayerTest, ElementsOnLayerTwoAreDrawnButNeverHit)
{
    MakeElement("ignored", 0, Rectf(0, 0, 100, 100), 2);
    MakeElement("unseen", 0, Rectf(0, 0, 100, 100), 5);
    // Clears bit 5 alone, so the camera skips layer 5 while layer 2 stays visible.
    m_Camera->SetCullingMask(~(1u << 5));
    m_Layer->Render();
    EXPECT_EQ(ProbeElement::Drawn(), (std::vector<std::string>{"ignored"}));
    // Both elements cover this point: one is passed over for being on layer 2, the other for being
    // culled.
    EXPECT_EQ(m_Layer->HitTest(50, 50), nullptr);
}

TEST_F(GUILayerTest, ElementsJoinAndLeaveTheSetWhenTheLayerNextRenders)
{
    ProbeElement& element = MakeElement("box", 0, Rectf(0, 0, 100, 100));
    // The new element is still waiting to be added, so neither the set nor a hit test knows it
    // yet.
    EXPECT_TRUE(GUILayer::GetElements().empty());
    EXPECT_EQ(m_Layer->HitTest(50, 50), nullptr);
    m_Layer->Render();
    EXPECT_EQ(GUILayer::GetElements().count(element.GetInstanceID()), 1u);

    // Disabled and enabled again within one frame: the set is as before.
    element.SetEnabled(false);
    element.SetEnabled(true);
    m_Layer->Render();
    EXPECT_EQ(GUILayer::GetElements().size(), 1u);
    // Disabled: still found until the next render.
    element.SetEnabled(false);
    EXPECT_EQ(m_Layer->HitTest(50, 50), &element);
    m_Layer->Render();
    EXPECT_TRUE(GUILayer::GetElements().empty());
    EXPECT_EQ(m_Layer->HitTest(50, 50), nullptr);
    // Enabled then disabled within a frame: never joins.
    element.SetEnabled(true);
    element.SetEnabled(false);
    m_Layer->Render();
    EXPECT_TRUE(GUILayer::GetElements().empty());
}

TEST_F(GUILayerTest, TheGUILayerJoinsNoListOfTheCameraWhichCallsItThroughItsEntry)
{
    // The camera calls its GUI layer itself.
    EXPECT_TRUE(m_Camera->GetRenderLayers().empty());
    MakeElement("box", 0, Rectf(0, 0, 10, 10));
    // The box was made just before and is drawn at once, so this entry also takes in waiting
    // elements as Render does.
    RenderGUILayer(*m_Layer);
    EXPECT_EQ(ProbeElement::Drawn(), (std::vector<std::string>{"box"}));
}
