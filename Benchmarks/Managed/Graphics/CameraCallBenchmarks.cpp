// Camera calls of scripts beside their floors, interleaved in one run: camera.fieldOfView and
// camera.ScreenPointToRay from C#, each beside a raw internal call that reads the native
// pointer straight from the wrapper and calls the same engine operation ("x_raw": the goal is
// at most 1.5). And the conversion of a 16-character ASCII shader property name, whose heap
// allocations per conversion are counted ("allocations": the goal is 0).
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Export/BindingTableList.h"
#include "Runtime/Export/GraphicsBindingHelpers.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"

#include "Common/AllocationCounter.h"
#include "Common/LinkedClasses.h"
#include "Common/PairedTiming.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
const int kCalls = 1000;
int g_PointerOffset = 0;

Camera* Native(MonoObject* wrapper)
{
    return *reinterpret_cast<Camera**>(reinterpret_cast<char*>(wrapper) + g_PointerOffset);
}

float RawFieldOfView(MonoObject* camera) { return Native(camera)->GetFov(); }

Ray RawScreenPointToRay(MonoObject* camera, Vector3f* position)
{
    return Native(camera)->ScreenPointToRay(Vector2f(position->x, position->y));
}

typedef float (*FloatLoop)(MonoException**);

struct Setup
{
    MonoClass* loops = nullptr;
};

const Setup& GetSetup()
{
    static Setup setup = [] {
        Setup s;
        if (!StartScriptRuntime({TOLVU_MANAGED_DIR}, TOLVU_MANAGED_DIR, GetAllBindingTables()))
        {
            fprintf(stderr, "the script runtime did not start\n");
            exit(1);
        }
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        Object::InitializeClasses();
        CreateBehaviourManagers();
        GameObject::InitializeMessageIdentifiers();
        Object::CallClassInitCallbacks();
        GameObject::BuildMessageHandlerTable();
        char pattern[] = "/tmp/tolvu-graphicsbench-XXXXXX";
        std::string folder = mkdtemp(pattern);
        std::filesystem::create_directories(folder + "/Managed");
        std::filesystem::copy_file(TOLVU_MANAGED_DIR "/TolvuEngine.dll", folder + "/Managed/TolvuEngine.dll");
        std::string previous = std::filesystem::current_path().string();
        std::filesystem::current_path(folder);
        MonoManager* manager = static_cast<MonoManager*>(Object::CreateByClassID(ClassID(MonoManager)));
        GetGlobalManagerTable().m_Managers[kMonoManagerIndex] = manager;
        manager->SetAssemblyNames({"TolvuEngine.dll"});
        if (manager->ReloadAssemblies(manager->GetAvailableAssemblies()) != kAssembliesLoaded)
        {
            fprintf(stderr, "the scripting API did not load\n");
            exit(1);
        }
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
        mono_dangerous_add_raw_internal_call("TolvuGraphicsBench.Loops::RawFieldOfView",
                                             reinterpret_cast<const void*>(&RawFieldOfView));
        mono_dangerous_add_raw_internal_call("TolvuGraphicsBench.Loops::RawScreenPointToRay",
                                             reinterpret_cast<const void*>(&RawScreenPointToRay));
        MonoAssembly* bench = mono_domain_assembly_open(mono_domain_get(), TOLVU_GRAPHICS_BENCH_ASSEMBLY);
        MonoImage* image = bench ? mono_assembly_get_image(bench) : nullptr;
        s.loops = image ? mono_class_from_name(image, "TolvuGraphicsBench", "Loops") : nullptr;
        if (!s.loops)
        {
            fprintf(stderr, "cannot load %s\n", TOLVU_GRAPHICS_BENCH_ASSEMBLY);
            exit(1);
        }
        MonoClassField* pointer = mono_class_get_field_from_name(manager->GetEngineClass("Object"), "cachedNativePointer");
        g_PointerOffset = int(mono_field_get_offset(pointer));

        SetScreenManager(new ScreenManagerIPhone());
        RenderManager* renderManager = static_cast<RenderManager*>(Object::CreateByClassID(ClassID(RenderManager)));
        GetGlobalManagerTable().m_Managers[kRenderManagerIndex] = renderManager;
        renderManager->SetWindowRect(Rectf(0, 0, 320, 480));
        GameObject* gameObject = CreateGameObject("Bench Camera", "Transform", "Camera", nullptr);
        gameObject->QueryComponent<Transform>()->SetLocalPosition(Vector3f(1, 2, -10));
        void* args[] = {NativeObjectToManaged(gameObject->QueryComponent<Camera>())};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(mono_class_get_method_from_name(s.loops, "Setup", 1), nullptr, args, &exception);
        if (exception || args[0] == nullptr)
        {
            fprintf(stderr, "the set-up failed\n");
            exit(1);
        }
        return s;
    }();
    return setup;
}

FloatLoop Loop(const char* name)
{
    return reinterpret_cast<FloatLoop>(
        mono_method_get_unmanaged_thunk(mono_class_get_method_from_name(GetSetup().loops, name, 0)));
}

std::function<void()> Runner(FloatLoop loop)
{
    return [loop] {
        MonoException* exception = nullptr;
        benchmark::DoNotOptimize(loop(&exception));
    };
}

void FieldOfView(benchmark::State& state)
{
    RunSideBySide(state, kCalls, Runner(Loop("FieldOfView")), {{"raw", Runner(Loop("RawFieldOfViewLoop"))}});
}

void ScreenPointToRay(benchmark::State& state)
{
    RunSideBySide(state, kCalls, Runner(Loop("ScreenPointToRay")),
                  {{"raw", Runner(Loop("RawScreenPointToRayLoop"))}});
}

// A name of 16 units, the length of most built-in ones ("_MainTex_TexelSi").
void PropertyNameOf16Characters(benchmark::State& state)
{
    GetSetup();
    MonoString* name = mono_string_new(mono_domain_get(), "_ReflectionColor");
    ManagedStringToPropertyName(name); // interned once before the count
    long allocations = 0;
    int64_t conversions = 0;
    for (auto _ : state)
    {
        const long before = AllocationCount();
        for (int i = 0; i < kCalls; ++i)
        {
            benchmark::DoNotOptimize(name);
            benchmark::DoNotOptimize(ManagedStringToPropertyName(name).index);
        }
        allocations += AllocationCount() - before;
        conversions += kCalls;
    }
    state.SetItemsProcessed(conversions);
    state.counters["allocations"] = conversions > 0 ? double(allocations) / double(conversions) : 0.0;
}
} // namespace

BENCHMARK(FieldOfView);
BENCHMARK(ScreenPointToRay);
BENCHMARK(PropertyNameOf16Characters);
