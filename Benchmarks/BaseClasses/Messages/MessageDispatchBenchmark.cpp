// Sending one message to a game object of eight components, two of whose classes handle
// it (the transform-changed message a moved piece sends every frame), against the plain
// alternative: one virtual call on each of eight components, two of which do the work.
// The summary prints virtual-call time / send time (above 1: the send is faster).
//
// The send decides per component from its (class ID, reference) entry with one bit of
// the message handler's matrix and resolves only the two that handle the message; the
// baseline touches every component through its virtual table.
#include "Common/LinkedClasses.h"
#include "Runtime/BaseClasses/GameObject.h"

#include "Common/RunRecorder.h"
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
int64_t gHandled = 0;

void Handle(Object*, int, MessageData& data) { gHandled += data.GetData<int>(); }

const int kComponentClasses[] = {ClassID(Transform), ClassID(MeshFilter),   ClassID(MeshRenderer),
                                 ClassID(Rigidbody), ClassID(BoxCollider),  ClassID(AudioSource),
                                 ClassID(Light),     ClassID(MonoBehaviour)};

struct Scene
{
    Scene()
    {
        RegisterLinkedClasses();
        Object::InitializeClasses();
        GameObject::InitializeMessageIdentifiers();
        RegisterMessageHandler(ClassID(MeshRenderer), kTransformChanged, &Handle, kMessageDataInt);
        RegisterMessageHandler(ClassID(Rigidbody), kTransformChanged, &Handle, kMessageDataInt);
        GameObject::BuildMessageHandlerTable();

        gameObject = static_cast<GameObject*>(Object::CreateByClassID(ClassID(GameObject)));
        for (int classID : kComponentClasses)
            gameObject->AddComponentInternal(static_cast<Component*>(Object::CreateByClassID(classID)));
        gameObject->Activate();
    }
    GameObject* gameObject;
};

Scene& GetScene()
{
    static Scene scene;
    return scene;
}

void SendMessageToGameObject(benchmark::State& state)
{
    GameObject& go = *GetScene().gameObject;
    const MessageData data = MessageData::Int(11);
    for (auto _ : state)
    {
        go.SendMessage(kTransformChanged, data);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(gHandled);
    state.SetItemsProcessed(state.iterations());
}

// The baseline's components: every one is asked, two act.
struct Receiver
{
    virtual ~Receiver() {}
    virtual void TransformChanged(int) {}
};
struct Acting : Receiver
{
    void TransformChanged(int mask) override { gHandled += mask; }
};

void VirtualCallPerComponent(benchmark::State& state)
{
    std::vector<std::unique_ptr<Receiver>> owned;
    std::vector<Receiver*> components;
    for (int classID : kComponentClasses)
    {
        const bool acts = classID == ClassID(MeshRenderer) || classID == ClassID(Rigidbody);
        owned.push_back(acts ? std::unique_ptr<Receiver>(new Acting()) : std::make_unique<Receiver>());
        components.push_back(owned.back().get());
    }
    benchmark::DoNotOptimize(components.data());
    for (auto _ : state)
    {
        for (size_t i = 0; i < components.size(); ++i)
            components[i]->TransformChanged(11);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(gHandled);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(SendMessageToGameObject)->Name("Send/EightComponentsTwoHandlers");
BENCHMARK(VirtualCallPerComponent)->Name("Virtual/EightComponentsTwoHandlers");

class RatioReporter : public RunRecorder
{
public:
    RatioReporter() : RunRecorder({RunRecorder::Clock::kCpu, RunRecorder::Keep::kFastest}) {}
    void PrintSummary() const override
    {
        const std::string send = "Send/EightComponentsTwoHandlers";
        const std::string virtualCalls = "Virtual/EightComponentsTwoHandlers";
        if (!Has(send) || !Has(virtualCalls) || Time(send) <= 0)
            return;
        std::printf("\nvirtual-call time divided by send time (above 1: the send is faster): %.2fx\n",
                    Time(virtualCalls) / Time(send));
    }
};
}

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}
