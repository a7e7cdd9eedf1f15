#pragma once
#include "Common/LogCapture.h"
#include "Common/TemporaryFolder.h"
#include "Runtime/BaseClasses/GameObject.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

enum
{
    ClassID_LoadProbe = 195
};

// A component that records the player's messages and holds a strong reference, so that a
// level can say what a kept object drags along.
class LoadProbe : public Component
{
    REGISTER_DERIVED_CLASS(LoadProbe, Component)
    DECLARE_OBJECT_SERIALIZE(LoadProbe)
public:
    LoadProbe(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Label, "m_Label");
        transfer.Transfer(m_Target, "m_Target", kStrongPPtrMask);
    }

    void LevelWasLoaded(int level);
    void ApplicationPause(bool paused);
    void ApplicationQuit();
    static void InitializeClass();

    std::string m_Label;
    PPtr<Object> m_Target;

    // What every probe heard, in order; a probe may cancel the quit it hears.
    static std::vector<std::string>& Events();
    static bool& CancelQuit();
};

int RegisterClass_LoadProbe();

// A bundle built from content the test describes, and the engine started on it as the
// player starts it, up to the first level.
class LoadingTest : public ::testing::Test
{
public:
    // A game object with a probe; the probe's target is the given id (or none).
    static nlohmann::json ProbedObject(const std::string& name, const char* target = nullptr);

protected:
    void SetUp() override;
    void TearDown() override;

    // "mainData" with the first level, one further level file per extra level.
    void BuildBundle(const std::vector<nlohmann::json>& levels);
    // The player's start-up stages without graphics: persistent manager, engine, global
    // managers, first level.
    void StartEngine();

    std::string DataFolder() const { return m_Bundle.Path() + "/Data"; }
    GameObject* FindGameObject(const std::string& name);
    LoadProbe* FindProbe(const std::string& label);

    TemporaryFolder m_Bundle;
    TemporaryFolder m_Content;
    TemporaryFolder m_Home;
    std::unique_ptr<ScopedEnvironment> m_HomeVariable;
    std::unique_ptr<LogCapture> m_Log;
};
