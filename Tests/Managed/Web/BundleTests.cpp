// An asset bundle downloaded from a loopback server, opened through the process's persistent
// manager and loaded from by scripts.
#include "Runtime/BaseClasses/ObjectTestUtility.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/TolvuWebWriter.h"
#include "Runtime/Misc/URLConnection.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"

#include "Common/ManagedTestSupport.h"
#include "TestHTTPServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Builds a two-asset bundle in memory, serves it from a loopback HTTP server and exercises the
// script-side WWW and AssetBundle classes on it through the Mono embedding API. The fixture writes
// the bundle with one persistent manager, swaps in a fresh one and then starts the server on the
// finished bytes. The test downloads them, pumping the connections itself while it polls for
// completion, then loads by name, by type and all at once before unloading. Tear-down drains the
// connections before the server and the manager go.
MonoImage* WebEngineImage();

namespace
{
MonoClass* Engine(const char* name)
{
    return mono_class_from_name(WebEngineImage(), "TolvuEngine", name);
}

MonoObject* TypeObject(const char* name)
{
    // Load and LoadAll take a managed System.Type, which mono_type_get_object supplies; a
    // MonoClass pointer would not do as the argument.
    return reinterpret_cast<MonoObject*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(Engine(name))));
}

// Finds the method by name and parameter count, so overloads with equal counts are not told apart.
// Entries in args follow the mono_runtime_invoke convention: a reference argument is the object
// pointer itself, a value argument the address of the value, as with &unloadAll. A missing method
// or a thrown exception fails the test without stopping it.
MonoObject* Call(MonoObject* self, const char* klass, const char* method, std::vector<void*> args)
{
    MonoMethod* m = mono_class_get_method_from_name(Engine(klass), method, int(args.size()));
    EXPECT_NE(nullptr, m) << klass << "." << method;
    if (!m)
        return nullptr;
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(m, self, args.empty() ? nullptr : args.data(), &exception);
    EXPECT_EQ(nullptr, exception) << method << ": " << ExceptionClassName(exception) << " " << ExceptionMessage(exception);
    return result;
}

// A reference property comes back as the object itself and a value property comes back boxed, so
// the caller has to unbox isDone.
MonoObject* Get(MonoObject* self, const char* klass, const char* property)
{
    MonoProperty* p = mono_class_get_property_from_name(Engine(klass), property);
    MonoObject* exception = nullptr;
    MonoObject* value = mono_property_get_value(p, self, nullptr, &exception);
    EXPECT_EQ(nullptr, exception) << property << ": " << ExceptionMessage(exception);
    return value;
}

const char* const kBundleFile = "CustomAssetBundle-loopback";

class DownloadedBundle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = std::make_unique<PathNamePersistentManager>(0, 2);
        // Needs the manager made just above, and fills web before the server can be asked for it.
        MakeWebFile();
        server.reset(new TestHTTPServer([this](const TestHTTPRequest& r, TestHTTPConnection& c) {
            if (r.target == "/heroes.tolvu3d")
                c.SendResponse(200, "OK", std::string(web.begin(), web.end()));
            else
                c.SendResponse(404, "Not Found", "no such page");
        }));
        ASSERT_TRUE(server->IsRunning());
    }
    void TearDown() override
    {
        // Transfers get up to 20 seconds to finish while the server is still there to answer; the
        // deadline keeps a stuck one from hanging the run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (GetActiveURLConnectionCount() > 0 && std::chrono::steady_clock::now() < deadline)
            PumpURLConnections(0.02);
        server.reset();
        manager.reset();
    }

    // A bundle at local ID 1 indexing two text assets at 2 ("Hero") and 3 ("Sidekick"),
    // written into the web file's one file and then unloaded, as a build would leave it.
    void MakeWebFile()
    {
        std::vector<int> ids;
        // ids[0] to ids[2] stand for local IDs 1 to 3, and creating the objects under these
        // instance IDs ties them to their places in the file.
        for (int local = 1; local <= 3; ++local)
            ids.push_back(manager->GetInstanceIDFromPathAndLocalID(kBundleFile, local));
        AssetBundle* bundle = static_cast<AssetBundle*>(Object::CreateByClassID(ClassID(AssetBundle), ids[0]));
        TextAsset* hero = static_cast<TextAsset*>(Object::CreateByClassID(ClassID(TextAsset), ids[1]));
        TextAsset* sidekick = static_cast<TextAsset*>(Object::CreateByClassID(ClassID(TextAsset), ids[2]));
        hero->SetName("Hero");
        hero->SetScriptText("brave");
        sidekick->SetName("Sidekick");
        sidekick->SetScriptText("loyal");
        AssetInfo info;
        // The range starts at 0 and spans 2, the whole preload table, so loading either asset
        // covers both.
        info.preloadIndex = 0;
        info.preloadSize = 2;
        info.asset = PPtr<Object>(hero);
        bundle->m_PreloadTable = {PPtr<Object>(hero), PPtr<Object>(sidekick)};
        bundle->m_Container.insert({"hero", info});
        // info still points at hero here, which makes it the main asset; afterwards it is reused
        // for sidekick with the same preload range.
        bundle->m_MainAsset = info;
        info.asset = PPtr<Object>(sidekick);
        bundle->m_Container.insert({"sidekick", info});
        std::vector<UInt8> file;
        ASSERT_TRUE(manager->WriteFile(kBundleFile, ids, &file));
        DestroySingleObject(bundle);
        DestroySingleObject(hero);
        DestroySingleObject(sidekick);
        // A fresh manager, as the player that downloads the bundle has.
        manager = std::make_unique<PathNamePersistentManager>(0, 2);
        TolvuWebWriterFile entry;
        entry.name = kBundleFile;
        entry.data.assign(file.begin(), file.end());
        std::string error;
        ASSERT_TRUE(WriteTolvuWebFile({entry}, TolvuWebWriterOptions(), web, &error)) << error;
    }

    // The server's handler reads these bytes on request, so they are declared before the server
    // and outlive it.
    std::vector<uint8_t> web;
    std::unique_ptr<PathNamePersistentManager> manager;
    std::unique_ptr<TestHTTPServer> server;
};

TEST_F(DownloadedBundle, ScriptsLoadItsAssetsByNameAndAllAtOnce)
{
    // mono_object_new only allocates, so the constructor has to be found and invoked by hand
    // before the object is used.
    MonoObject* www = mono_object_new(mono_domain_get(), Engine("WWW"));
    MonoMethod* ctor = nullptr;
    void* iterator = nullptr;
    while (MonoMethod* m = mono_class_get_methods(Engine("WWW"), &iterator))
    {
        MonoMethodSignature* signature = mono_method_signature(m);
        if (strcmp(mono_method_get_name(m), ".ctor") == 0 && mono_signature_get_param_count(signature) == 1)
            ctor = m;
    }
    ASSERT_NE(nullptr, ctor);
    void* url[] = {mono_string_new(mono_domain_get(), server->URL("/heroes.tolvu3d").c_str())};
    mono_runtime_invoke(ctor, www, url, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto done = [&] { return *static_cast<MonoBoolean*>(mono_object_unbox(Get(www, "WWW", "isDone"))) != 0; };
    while (!done() && std::chrono::steady_clock::now() < deadline)
        PumpURLConnections(0.02);
    ASSERT_TRUE(done());
    EXPECT_EQ(nullptr, Get(www, "WWW", "error"));

    MonoObject* bundle = Get(www, "WWW", "assetBundle");
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(bundle, Get(www, "WWW", "assetBundle")) << "the same bundle each time";

    // The container key is "hero", so finding it as "HERO" shows that the lookup ignores case. The
    // same name asked for as a Texture2D must give null, because the type has to match too.
    MonoObject* hero = Call(bundle, "AssetBundle", "Load", {mono_string_new(mono_domain_get(), "HERO"), TypeObject("TextAsset")});
    ASSERT_NE(nullptr, hero);
    EXPECT_EQ("brave", ManagedText(Get(hero, "TextAsset", "text")));
    EXPECT_EQ(hero, Get(bundle, "AssetBundle", "mainAsset"));
    EXPECT_EQ(nullptr, Call(bundle, "AssetBundle", "Load", {mono_string_new(mono_domain_get(), "hero"), TypeObject("Texture2D")}));

    MonoArray* all = reinterpret_cast<MonoArray*>(Call(bundle, "AssetBundle", "LoadAll", {TypeObject("TextAsset")}));
    ASSERT_NE(nullptr, all);
    std::vector<std::string> texts;
    for (uintptr_t i = 0; i < mono_array_length(all); ++i)
        texts.push_back(ManagedText(Get(mono_array_get(all, MonoObject*, i), "TextAsset", "text")));
    // Order counts in this comparison: "brave" from local ID 2 comes before "loyal" from local ID
    // 3.
    EXPECT_EQ((std::vector<std::string>{"brave", "loyal"}), texts);

    bool unloadAll = true;
    Call(bundle, "AssetBundle", "Unload", {&unloadAll});
    // Unloading with true destroys the loaded assets as well: the managed wrapper is still held
    // here but no longer leads to a native object.
    EXPECT_EQ(nullptr, ManagedWrapperToObject(hero));
    MonoMethod* dispose = mono_class_get_method_from_name(Engine("WWW"), "Dispose", 0);
    mono_runtime_invoke(dispose, www, nullptr, nullptr);
}
} // namespace
