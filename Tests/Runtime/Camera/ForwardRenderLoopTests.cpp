// The forward render loop over renderers that record their draws, on the recording GL table.
#include "Common/LogCapture.h"
#include "RenderLoopTestSupport.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"

#include <string>
#include <vector>

namespace
{
// Something drawn at a render queue, recording when it ran among the draws.
class QueueMarker : public Renderable
{
public:
    QueueMarker(std::vector<std::string>& log, std::string name) : m_Log(log), m_Name(std::move(name)) {}
    void RenderRenderable() override { m_Log.push_back(m_Name); }

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
};

class ForwardLoop : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        m_Loop = CreateRenderLoop(*camera);
    }
    void TearDown() override
    {
        for (QueueMarker* marker : m_Markers)
        {
            manager->RemoveOnRenderCallback(marker);
            delete marker;
        }
        DeleteRenderLoop(m_Loop);
        RenderLoopTest::TearDown();
    }
    void Run(int path = 0)
    {
        const std::vector<TransformInfo*> visible = Visible();
        DoRenderLoop(*camera, *m_Loop, path, visible.data(), visible.size(), false);
    }
    void AddMarker(int queue, const std::string& name)
    {
        m_Markers.push_back(new QueueMarker(events, name));
        manager->AddOnRenderCallback(m_Markers.back(), queue);
    }
    // The draws, by the name each renderer was given, among the queue callbacks.
    std::vector<std::string> Events() const
    {
        std::vector<std::string> out;
        size_t draw = 0;
        for (const std::string& event : events)
        {
            if (event == "draw")
                out.push_back(NameOf(DrawLog()[draw++].renderer));
            else
                out.push_back(event);
        }
        return out;
    }
    std::string NameOf(const BaseRenderer* renderer) const
    {
        for (size_t i = 0; i < renderers.size(); ++i)
            if (renderers[i].get() == renderer)
                return "r" + std::to_string(i);
        return "?";
    }

    RenderLoop* m_Loop = nullptr;
    std::vector<QueueMarker*> m_Markers;
    std::vector<std::string> events;
};

// Draws join the event list as "draw": the renderers log through the shared draw log.
class EventRenderer : public RecordingRenderer
{
public:
    EventRenderer(std::vector<std::string>& events, std::vector<Material*> materials, const Vector3f& center)
        : RecordingRenderer(std::move(materials), center), m_Events(events)
    {
    }
    void Render(int subset, const VertexChannelBindings& bindings) override
    {
        RecordingRenderer::Render(subset, bindings);
        m_Events.push_back("draw");
    }

private:
    std::vector<std::string>& m_Events;
};

TEST_F(ForwardLoop, ThreeSlotsOfOneMaterialDrawThreeTimesInSlotOrder)
{
    Material* material = ColorMaterial(1, 0, 0);
    MakeRenderer({material, material, material});
    Run();
    ASSERT_EQ(DrawLog().size(), 3u);
    EXPECT_EQ(DrawLog()[0].subset, 1);
    EXPECT_EQ(DrawLog()[1].subset, 11);
    EXPECT_EQ(DrawLog()[2].subset, 21);
    // One state: the pass was set up once for all three.
    EXPECT_EQ(ColorSetups(1, 0, 0), 1u) << gl.Dump();
    EXPECT_EQ(DrawLog()[0].color[0], 1.0f);
}

// A queue's callbacks run when the loop reaches that queue: before its first item.
TEST_F(ForwardLoop, QueueTwentyFiveHundredIsOpaqueAndTheNextTransparentEachWithItsCallbacks)
{
    renderers.push_back(std::make_unique<EventRenderer>(events, std::vector<Material*>{ColorMaterial(0, 0, 1, 2501)},
                                                         Vector3f(0, 0, 0)));
    renderers.push_back(std::make_unique<EventRenderer>(events, std::vector<Material*>{ColorMaterial(0, 1, 0, 2500)},
                                                         Vector3f(0, 0, 5)));
    AddMarker(2500, "queue 2500");
    AddMarker(2501, "queue 2501");
    Run();
    EXPECT_EQ(Events(), (std::vector<std::string>{"queue 2500", "r1", "r0", "queue 2501"}));
}

TEST_F(ForwardLoop, AnEmptyVisibleListStillRunsTheCallbacksOfBothRangesOnce)
{
    AddMarker(100, "100");
    AddMarker(2500, "2500");
    AddMarker(2501, "2501");
    AddMarker(4999, "4999");
    AddMarker(5000, "5000");
    Run();
    EXPECT_EQ(events, (std::vector<std::string>{"100", "2500", "2501", "4999"}));
}

TEST_F(ForwardLoop, CallbacksOfAQueueRunBeforeTheFirstItemOfAHigherQueueAndAProjectorBelow2501Once)
{
    renderers.push_back(std::make_unique<EventRenderer>(events, std::vector<Material*>{ColorMaterial(1, 0, 0, 1000)},
                                                         Vector3f(0, 0, 0)));
    renderers.push_back(std::make_unique<EventRenderer>(events, std::vector<Material*>{ColorMaterial(0, 1, 0, 2000)},
                                                         Vector3f(0, 0, 0)));
    renderers.push_back(std::make_unique<EventRenderer>(events, std::vector<Material*>{ColorMaterial(0, 0, 1, 3000)},
                                                         Vector3f(0, 0, 0)));
    AddMarker(1500, "projector");
    AddMarker(3000, "halos");
    Run();
    EXPECT_EQ(Events(), (std::vector<std::string>{"r0", "projector", "r1", "halos", "r2"}));
}

TEST_F(ForwardLoop, TransparentItemsDrawBackToFrontAndOpaqueOnesNearestFirstWithinAState)
{
    Material* glass = ColorMaterial(0, 0, 1, 3000);
    MakeRenderer({glass}, Vector3f(0, 0, 0));
    MakeRenderer({glass}, Vector3f(0, 0, 20));
    MakeRenderer({glass}, Vector3f(0, 0, 10));
    Material* wall = ColorMaterial(1, 0, 0);
    MakeRenderer({wall}, Vector3f(0, 0, 20));
    MakeRenderer({wall}, Vector3f(0, 0, 0));
    Run();
    ASSERT_EQ(DrawLog().size(), 5u);
    std::vector<std::string> order;
    for (const DrawRecord& draw : DrawLog())
        order.push_back(NameOf(draw.renderer));
    EXPECT_EQ(order, (std::vector<std::string>{"r4", "r3", "r1", "r2", "r0"}));
    // Consecutive items of one state are set up once.
    EXPECT_EQ(ColorSetups(1, 0, 0), 1u);
    EXPECT_EQ(ColorSetups(0, 0, 1), 1u);
}

const char* const kTwoPassShader =
    "Shader \"Test/TwoPasses\" { SubShader {"
    " Pass { Lighting Off Color (1,0,0,1) }"
    " Pass { Lighting Off Color (0,1,0,1) } } }";

TEST_F(ForwardLoop, ATwoPassObjectIsNeverMergedWithThePreviousItemUnlessStaticallyBatched)
{
    Material* material = MakeMaterial(MakeShader(kTwoPassShader));
    MakeRenderer({material}, Vector3f(0, 0, 0));
    MakeRenderer({material}, Vector3f(0, 0, 1));
    Run();
    ASSERT_EQ(DrawLog().size(), 4u);
    // Each pass of each object is set up: the second object's first pass follows the
    // first object's in the same state and is still set up again.
    EXPECT_EQ(ColorSetups(1, 0, 0), 2u) << gl.Dump();
    EXPECT_EQ(ColorSetups(0, 1, 0), 2u);

    // Statically batched objects (one batch) merge as any other state does.
    DrawLog().clear();
    gl.Clear();
    renderers[0]->staticBatchID = 7;
    renderers[1]->staticBatchID = 7;
    Run();
    ASSERT_EQ(DrawLog().size(), 4u);
    EXPECT_EQ(ColorSetups(1, 0, 0), 1u);
    EXPECT_EQ(ColorSetups(0, 1, 0), 1u);
}

TEST_F(ForwardLoop, APropertyBlockOfTheRendererSetsThePassUpAgain)
{
    Material* material = ColorMaterial(1, 0, 0);
    MakeRenderer({material}, Vector3f(0, 0, 0));
    MakeRenderer({material}, Vector3f(0, 0, 1)).customProperties = true;
    Run();
    ASSERT_EQ(DrawLog().size(), 2u);
    EXPECT_EQ(ColorSetups(1, 0, 0), 2u);
    EXPECT_EQ(renderers[1]->appliedCustom, (std::vector<int>{0}));
}

TEST_F(ForwardLoop, ALightmappedObjectDrawsItsVertexLMPassesAndAnotherItsVertexOnes)
{
    const char* text = "Shader \"Test/Lit\" { SubShader {"
                       " Pass { Tags { \"LightMode\" = \"Vertex\" } Lighting Off Color (1,0,0,1) }"
                       " Pass { Tags { \"LightMode\" = \"VertexLM\" } Lighting Off Color (0,1,0,1) }"
                       " Pass { Lighting Off Color (0,0,1,1) } } }";
    Material* material = MakeMaterial(MakeShader(text));
    LightmapSettings* settings = static_cast<LightmapSettings*>(Object::CreateByClassID(ClassID(LightmapSettings)));
    made.push_back(settings->GetInstanceID());
    Texture2D* lightmap = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
    made.push_back(lightmap->GetInstanceID());
    LightmapSettings::LightmapArray lightmaps(1);
    lightmaps[0].m_Lightmap = lightmap;
    settings->SetLightmaps(lightmaps);
    GetGlobalManagerTable().m_Managers[kLightmapSettingsIndex] = settings;

    RecordingRenderer& plain = MakeRenderer({material}, Vector3f(0, 0, 0));
    RecordingRenderer& baked = MakeRenderer({material}, Vector3f(0, 0, 5));
    baked.SetLightmapIndex(0);
    Run();
    GetGlobalManagerTable().m_Managers[kLightmapSettingsIndex] = nullptr;

    std::vector<std::array<float, 4>> plainColors, bakedColors;
    for (const DrawRecord& draw : DrawLog())
        (draw.renderer == &plain ? plainColors : bakedColors).push_back(draw.color);
    EXPECT_EQ(plainColors, (std::vector<std::array<float, 4>>{{1, 0, 0, 1}, {0, 0, 1, 1}}));
    EXPECT_EQ(bakedColors, (std::vector<std::array<float, 4>>{{0, 1, 0, 1}, {0, 0, 1, 1}}));
}

TEST_F(ForwardLoop, AnotherRenderingPathIsRefusedAndDrawsNoTransparentQueue)
{
    MakeRenderer({ColorMaterial(1, 0, 0)});
    MakeRenderer({ColorMaterial(0, 0, 1, 3000)});
    AddMarker(3000, "halos");
    LogCapture log;
    Run(5);
    ASSERT_EQ(DrawLog().size(), 1u);
    EXPECT_EQ(DrawLog()[0].renderer, renderers[0].get());
    EXPECT_TRUE(events.empty());
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Forward rendering loop should never happen on this platform!");
    EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
}

// Slots that name their materials by instance ID, resolved on use, as the engine's renderers
// hold them.
class SlotRenderer : public RecordingRenderer
{
public:
    SlotRenderer(const std::vector<Material*>& materials, const Vector3f& center) : RecordingRenderer({}, center)
    {
        for (Material* material : materials)
            slots.push_back(PPtr<Material>(material));
    }
    int GetMaterialCount() const override { return int(slots.size()); }
    Material* GetMaterial(int index) const override { return slots[size_t(index)]; }
    int GetMaterialInstanceID(int index) const override { return slots[size_t(index)].GetInstanceID(); }

    std::vector<PPtr<Material>> slots;
};

// What a frame drew, by renderer number, sub-mesh and colour, and every GL call it made.
struct FrameRecord
{
    std::vector<std::string> draws;
    std::string calls;
};

class ForwardLoopSlots : public ForwardLoop
{
protected:
    FrameRecord Frame()
    {
        DrawLog().clear();
        gl.Clear();
        Run();
        FrameRecord record;
        for (const DrawRecord& draw : DrawLog())
            record.draws.push_back(NameOf(draw.renderer) + "/" + std::to_string(draw.subset) + "/" +
                                   std::to_string(draw.color[0]) + "," + std::to_string(draw.color[1]) + "," +
                                   std::to_string(draw.color[2]));
        record.calls = gl.Dump();
        return record;
    }
    void MakeScene(bool byID, const std::vector<std::vector<Material*>>& slots)
    {
        renderers.clear();
        for (size_t i = 0; i < slots.size(); ++i)
        {
            const Vector3f center(float(i % 7), float(i % 5), float(i % 3));
            if (byID)
                renderers.push_back(std::make_unique<SlotRenderer>(slots[i], center));
            else
                renderers.push_back(std::make_unique<RecordingRenderer>(slots[i], center));
        }
    }
};

// Slots naming materials by ID draw as slots holding the materials themselves: few materials
// over many slots, more distinct materials than a frame resolves once each, slots of missing
// and destroyed materials and of an object of another class.
TEST_F(ForwardLoopSlots, SlotsNamingMaterialsByIDDrawAsSlotsHoldingThemDo)
{
    std::vector<Material*> palette;
    for (int i = 0; i < 90; ++i)
        palette.push_back(ColorMaterial(float(i) / 128.0f, float(i % 3) / 2.0f, 0.5f, 2000 + 300 * (i % 4)));
    Material* destroyed = ColorMaterial(1, 1, 1);
    struct Case
    {
        const char* name;
        int renderers, materials, slotsEach;
    };
    const Case cases[] = {{"one material", 40, 1, 1},
                          {"four materials", 200, 4, 1},
                          {"three slots each", 30, 5, 3},
                          {"more materials than are memoised", 180, 90, 2}};
    for (const Case& c : cases)
    {
        std::vector<std::vector<Material*>> slots(size_t(c.renderers));
        for (int i = 0; i < c.renderers; ++i)
            for (int k = 0; k < c.slotsEach; ++k)
                slots[size_t(i)].push_back(palette[size_t((i * 7 + k * 3) % c.materials)]);
        // The device keeps its state between frames: the plain scene's second frame starts from
        // the state it leaves, as the other scene's first does.
        MakeScene(false, slots);
        Frame();
        const FrameRecord plain = Frame();
        MakeScene(true, slots);
        const FrameRecord byID = Frame();
        EXPECT_EQ(byID.draws, plain.draws) << c.name;
        EXPECT_EQ(byID.calls, plain.calls) << c.name;
        EXPECT_EQ(plain.draws.size(), size_t(c.renderers * c.slotsEach)) << c.name;
    }

    // A slot of no material, of a destroyed one and of a non-material draws as an empty slot.
    MakeScene(false, {{nullptr}, {palette[0]}, {nullptr}, {nullptr}});
    Frame();
    const FrameRecord plain = Frame();
    MakeScene(true, {{nullptr}, {palette[0]}, {destroyed}, {nullptr}});
    static_cast<SlotRenderer&>(*renderers[3]).slots[0] = PPtr<Material>::FromInstanceID(camera->GetInstanceID());
    DestroySingleObject(destroyed);
    const FrameRecord byID = Frame();
    EXPECT_EQ(byID.draws, plain.draws);
    EXPECT_EQ(byID.calls, plain.calls);
}

// Each frame resolves its slots afresh: a change of a material's shader, of a slot, of a
// material's queue or a material destroyed between two frames shows in the second.
TEST_F(ForwardLoopSlots, AMaterialOrShaderChangedBetweenFramesDrawsWithTheNewOne)
{
    Material* red = ColorMaterial(1, 0, 0);
    Material* green = ColorMaterial(0, 1, 0);
    Shader* blue = MakeShader(ColorShaderText(0, 0, 1));
    MakeScene(true, {{red}, {red}, {green}});
    ASSERT_EQ(Frame().draws.size(), 3u);
    EXPECT_EQ(ColorSetups(1, 0, 0), 1u);
    EXPECT_EQ(ColorSetups(0, 1, 0), 1u);

    red->SetShader(blue);
    Frame();
    EXPECT_EQ(ColorSetups(1, 0, 0), 0u) << gl.Dump();
    EXPECT_EQ(ColorSetups(0, 0, 1), 1u) << gl.Dump();
    EXPECT_EQ(ColorSetups(0, 1, 0), 1u) << gl.Dump();

    // All three in one state now.
    static_cast<SlotRenderer&>(*renderers[2]).slots[0] = PPtr<Material>(red);
    Frame();
    ASSERT_EQ(DrawLog().size(), 3u);
    EXPECT_EQ(ColorSetups(0, 1, 0), 0u) << gl.Dump();
    EXPECT_EQ(ColorSetups(0, 0, 1), 1u) << gl.Dump();

    // Green again, now transparent: drawn after the two opaque ones.
    static_cast<SlotRenderer&>(*renderers[0]).slots[0] = PPtr<Material>(green);
    green->SetCustomRenderQueue(3000);
    Frame();
    ASSERT_EQ(DrawLog().size(), 3u);
    EXPECT_EQ(DrawLog()[2].renderer, renderers[0].get());
    EXPECT_EQ(DrawLog()[2].color[1], 1.0f);

    // Destroyed: the slot draws as an empty one, with the default material.
    MakeScene(false, {{nullptr}});
    Frame();
    const std::vector<std::string> empty = Frame().draws;
    MakeScene(true, {{green}});
    Frame();
    DestroySingleObject(green);
    EXPECT_EQ(Frame().draws, empty);
}

// A queue callback that changes the ambient, and may take the render settings out of the
// manager table.
class AmbientChange : public Renderable
{
public:
    AmbientChange(RenderSettings& settings, bool remove) : m_Settings(settings), m_Remove(remove) {}
    void RenderRenderable() override
    {
        m_Settings.SetAmbientLight(ColorRGBA(1.0f, 0.5f, 0.0f, 1.0f));
        if (m_Remove)
            GetGlobalManagerTable().m_Managers[kRenderSettingsIndex] = nullptr;
    }

private:
    RenderSettings& m_Settings;
    bool m_Remove;
};

// Every item sets the ambient (at half) of the render settings in the manager table as they
// are after the callbacks before it: none once they are taken out.
TEST_F(ForwardLoop, EachItemSetsTheAmbientOfTheRenderSettingsAsTheCallbacksBeforeItLeaveThem)
{
    struct Case
    {
        bool remove;
        std::vector<float> ambients;  // the ambient colours sent, in order
    };
    const Case cases[] = {{false, {0.25f, 0.5f, 0.125f, 0.5f, 0.5f, 0.25f, 0.0f, 0.5f}},
                          {true, {0.25f, 0.5f, 0.125f, 0.5f}}};
    for (const Case& c : cases)
    {
        RenderSettings* settings = static_cast<RenderSettings*>(Object::CreateByClassID(ClassID(RenderSettings)));
        made.push_back(settings->GetInstanceID());
        settings->SetAmbientLight(ColorRGBA(0.5f, 1.0f, 0.25f, 1.0f));
        GetGlobalManagerTable().m_Managers[kRenderSettingsIndex] = settings;
        renderers.clear();
        MakeRenderer({ColorMaterial(1, 0, 0)});
        MakeRenderer({ColorMaterial(0, 1, 0, 3000)});
        AmbientChange change(*settings, c.remove);
        manager->AddOnRenderCallback(&change, 2600);
        gl.Clear();
        DrawLog().clear();
        Run();
        manager->RemoveOnRenderCallback(&change);
        GetGlobalManagerTable().m_Managers[kRenderSettingsIndex] = nullptr;
        EXPECT_EQ(DrawLog().size(), 2u);
        std::vector<float> ambients;
        for (const RecordingGLES::Call& call : gl.Named("lightModelfv"))
            if (call.args.size() == 5 && int(call.args[0]) == GL_LIGHT_MODEL_AMBIENT)
                for (size_t i = 1; i < 5; ++i)
                    ambients.push_back(float(call.args[i]));
        EXPECT_EQ(ambients, c.ambients) << "remove " << c.remove << "\n" << gl.Dump();
    }
}

TEST_F(ForwardLoop, AnEmptySlotAndAnEntryWithoutItsRendererDrawWithTheDefaultMaterialOrNotAtAll)
{
    MakeRenderer({nullptr});
    RecordingRenderer& gone = MakeRenderer({ColorMaterial(1, 0, 0)});
    TransformInfo* released = &gone.Info();
    released->sceneNode = nullptr;
    Run();
    ASSERT_EQ(DrawLog().size(), 1u);
    EXPECT_EQ(DrawLog()[0].renderer, renderers[0].get());
    released->sceneNode = &gone.GetSceneNode();
}
}  // namespace
