#pragma once
#include "Runtime/BaseClasses/GameObjectTestUtility.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Filters/Mesh/LodMesh.h"

#include <memory>
#include <string>
#include <vector>

// A mesh destroyed through the registry when the test lets go of it.
struct MeshDeleter
{
    void operator()(Mesh* mesh) const { DestroySingleObject(mesh); }
};
typedef std::unique_ptr<Mesh, MeshDeleter> MeshHandle;

inline MeshHandle MakeMesh() { return MeshHandle(NewObject<Mesh>()); }

// A recording component linked into a mesh's user list as the mesh's users are.
struct MeshUser
{
    explicit MeshUser(RecordingComponent* c) : component(c), node(c) {}
    RecordingComponent* component;
    Mesh::UserNode node;
};

// Recording components that hear the three mesh messages; every delivery is recorded as
// "tag: message name".
class MeshTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        for (const MessageIdentifier* message : {&kDidModifyMesh, &kDidModifyMeshBounds, &kDidModifyMeshDelete})
            RegisterMessageHandler(RecordingComponent::kClassID, *message, &RecordMessage, 0);
        GameObject::BuildMessageHandlerTable();
        SetMeshServices(nullptr);
        s_OnMessage = nullptr;
    }

    void TearDown() override
    {
        SetMeshServices(nullptr);
        s_OnMessage = nullptr;
        GameObjectTest::TearDown();
    }

    std::unique_ptr<MeshUser> MakeUser(const char* tag)
    {
        return std::make_unique<MeshUser>(MakeRecording(tag));
    }

    static void RecordMessage(Object* receiver, int index, MessageData&)
    {
        static_cast<RecordingComponent*>(receiver)->Record(GetMessageHandler().GetMessageName(index));
        if (s_OnMessage)
            s_OnMessage(static_cast<RecordingComponent*>(receiver));
    }

    // Run inside every delivery after it is recorded (a user that reacts to a message).
    static inline void (*s_OnMessage)(RecordingComponent* receiver) = nullptr;
};

// Three positions of a right triangle in the xy plane, and a fourth above it.
inline std::vector<Vector3f> QuadPositions()
{
    return {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 4, 0), Vector3f(1, 1, -6)};
}
