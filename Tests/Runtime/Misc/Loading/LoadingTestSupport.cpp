/*
 * Turns JSON descriptions of levels into a real bundle, starts the engine on it and supplies a
 * component that logs the messages it hears. A test describes objects with ProbedObject,
 * BuildBundle writes them as content files and runs the data builder, and StartEngine loads the
 * result up to the first level, so BuildBundle has to come first. The event log and the cancel
 * flag are static and shared by all probes, which is why SetUp resets them for each test.
 */
#include "LoadingTestSupport.h"
#include "Common/LinkedClasses.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/StringUtility.h"
#include "Tools/DataBuilder/DataBuilder.h"

#include <filesystem>

IMPLEMENT_CLASS_HAS_INIT(LoadProbe)
IMPLEMENT_OBJECT_SERIALIZE(LoadProbe)

void LoadProbe::InitializeClass()
{
    REGISTER_MESSAGE(LoadProbe, kLevelWasLoaded, LevelWasLoaded, int);
    REGISTER_MESSAGE(LoadProbe, kApplicationPause, ApplicationPause, bool);
    REGISTER_MESSAGE_VOID(LoadProbe, kApplicationQuit, ApplicationQuit);
}

void LoadProbe::LevelWasLoaded(int level)
{
    // The label comes first and a space follows, as in the other handlers. PauseQuitTest::Heard()
    // splits at the first space, so labels used there must not contain one.
    Events().push_back(Format("%s OnLevelWasLoaded %d", m_Label.c_str(), level));
}

void LoadProbe::ApplicationPause(bool paused)
{
    Events().push_back(m_Label + " OnApplicationPause " + (paused ? "true" : "false"));
}

void LoadProbe::ApplicationQuit()
{
    Events().push_back(m_Label + " OnApplicationQuit");
    // The flag is shared, so while it is set each probe that hears the quit cancels it. Without an
    // input manager there is nothing to cancel on and the message is only logged.
    if (CancelQuit())
        if (InputManager* input = GetInputManagerPtr())
            input->CancelQuitApplication();
}

std::vector<std::string>& LoadProbe::Events()
{
    static std::vector<std::string> events;
    return events;
}

bool& LoadProbe::CancelQuit()
{
    static bool cancel = false;
    return cancel;
}

namespace
{
void WriteJson(const std::string& path, const nlohmann::json& value)
{
    // Level files sit in a "Levels" subfolder that does not exist in a fresh content folder.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(WriteFileBytes(path, value.dump(2)));
}

void RegisterClasses()
{
    // Clearing first lets BuildBundle and StartEngine both call this in one test without
    // registering LoadProbe twice.
    Object::ClearClassRegistry();
    RegisterClass_LoadProbe();
}
}

void LoadingTest::SetUp()
{
    LoadProbe::Events().clear();
    LoadProbe::CancelQuit() = false;
    // Points the player's home at a temporary folder, so persistent and cache paths made during a
    // test stay inside it.
    m_HomeVariable = std::make_unique<ScopedEnvironment>("TOLVU_HOME", m_Home.Path().c_str());
    ResetPlayerHooks();
    ResetEngineGraphicsInitialized();
    m_Log = std::make_unique<LogCapture>();
}

void LoadingTest::TearDown()
{
    // Loading goes first, while the objects and the persistent manager it works with still exist.
    // The persistent manager goes after the objects; when StartEngine was not called the pointer
    // may be null, and deleting null does nothing.
    DeletePreloadManager();
    DestroyAllObjects();
    delete GetPersistentManagerPtr();
    ResetLoadedLevelState(-1);
    SetCurrentDirectory("");
    ResetPlayerHooks();
    m_Log.reset();
    m_HomeVariable.reset();
}

nlohmann::json LoadingTest::ProbedObject(const std::string& name, const char* target)
{
    // For the name "A" the ids are "A", "A/Transform" and "A/Probe". Both components refer to the
    // game object and its m_Component list refers back to them, keyed by class ID, so the links
    // must agree in both directions.
    nlohmann::json probe = {{"id", name + "/Probe"},
                            {"class", "LoadProbe"},
                            {"fields", {{"m_GameObject", {{"ref", name}}}, {"m_Label", name}}}};
    if (target != nullptr)
        probe["fields"]["m_Target"] = {{"ref", target}};
    // Every game object has a Transform: one loaded without is kept inactive.
    nlohmann::json transform = {
        {"id", name + "/Transform"}, {"class", "Transform"}, {"fields", {{"m_GameObject", {{"ref", name}}}}}};
    nlohmann::json gameObject = {
        {"id", name},
        {"class", "GameObject"},
        {"fields",
         {{"m_Name", name},
          {"m_IsActive", 1},
          {"m_Component",
           {{ClassID(Transform), {{"ref", name + "/Transform"}}}, {ClassID_LoadProbe, {{"ref", name + "/Probe"}}}}}}}};
    return nlohmann::json::array({gameObject, transform, probe});
}

void LoadingTest::BuildBundle(const std::vector<nlohmann::json>& levels)
{
    RegisterClasses();
    RegisterLinkedClasses();
    Object::InitializeClasses();
    // Made an array explicitly, since a default JSON value would be written as null if no levels
    // were given.
    nlohmann::json names = nlohmann::json::array();
    for (size_t i = 0; i < levels.size(); ++i)
    {
        // The order of the names sets the level order: Level0.json becomes the first level.
        const std::string name = Format("Levels/Level%d.json", int(i));
        WriteJson(m_Content / name, levels[i]);
        names.push_back(name);
    }
    WriteJson(m_Content / "GlobalManagers.json", {{"objects", nlohmann::json::array()}});
    WriteJson(m_Content / "DefaultResources.json", {{"objects", nlohmann::json::array()}});
    WriteJson(m_Content / "Bundle.json", {{"globalManagers", "GlobalManagers.json"},
                                          {"levels", names},
                                          {"defaultResources", "DefaultResources.json"}});
    DataBuildOptions options;
    options.contentFolder = m_Content.Path();
    options.bundleFolder = m_Bundle.Path();
    const bool built = BuildBundleData(options);
    // Everything logged since SetUp is gathered, so that a failed build shows the builder's own
    // messages in the test output.
    std::string messages;
    for (const LogCapture::Entry& entry : m_Log->Entries())
        messages += entry.message + "\n";
    ASSERT_TRUE(built) << messages;
}

void LoadingTest::StartEngine()
{
    RegisterClasses();
    // The pointer is not kept here; TearDown reaches the manager through GetPersistentManagerPtr()
    // and deletes it.
    new PathNamePersistentManager(0, 2);
    // The stages below name "mainData" without a folder, so the data folder must be current before
    // they run.
    SetCurrentDirectory(DataFolder());
    ASSERT_TRUE(InitializeEngine());
    // These stages return an error text, and an empty one means success.
    ASSERT_EQ(PreloadGlobalManagers("mainData"), "");
    ASSERT_TRUE(InitializeEngineGraphics());
    ASSERT_EQ(PlayerLoadGlobalManagers("mainData"), "");
    // The hooks are in place before the first level loads. A test that wants its own hook has to
    // set it after StartEngine returns.
    InstallEngineHooks();
    PlayerLoadFirstLevel();
}

// Returns the first match, or null when no game object has the name; with duplicate names which
// one comes back is not fixed.
GameObject* LoadingTest::FindGameObject(const std::string& name)
{
    std::vector<Object*> found;
    Object::FindAllDerivedObjects(ClassID(GameObject), &found);
    for (Object* object : found)
        if (name == object->GetName())
            return static_cast<GameObject*>(object);
    return nullptr;
}

// ProbedObject gives a probe the name of its game object as label, so both finders take the same
// name.
LoadProbe* LoadingTest::FindProbe(const std::string& label)
{
    std::vector<Object*> found;
    Object::FindAllDerivedObjects(ClassID_LoadProbe, &found);
    for (Object* object : found)
        if (static_cast<LoadProbe*>(object)->m_Label == label)
            return static_cast<LoadProbe*>(object);
    return nullptr;
}
