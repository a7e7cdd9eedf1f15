// Caching as scripts see it, over the caching manager with no cache open.
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Mono/MonoIncludes.h"

#include "Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Calls the static members of the script class Caching through Mono and checks their answers while
// the native caching manager has no current cache. Each test starts from a reset manager whose
// documents folder is a temporary one. Static invokes a member and reports failures, and Value
// unboxes what it returns.
MonoImage* WebEngineImage();

namespace
{
// Property accessors go by their get_ and set_ names. count is the parameter count and args must
// hold that many entries; a missing method is reported and gives null instead of being invoked.
MonoObject* Static(const char* name, int count, void** args = nullptr)
{
    MonoClass* klass = mono_class_from_name(WebEngineImage(), "TolvuEngine", "Caching");
    MonoMethod* method = klass ? mono_class_get_method_from_name(klass, name, count) : nullptr;
    EXPECT_NE(nullptr, method) << name;
    MonoObject* exception = nullptr;
    MonoObject* result = method ? mono_runtime_invoke(method, nullptr, args, &exception) : nullptr;
    EXPECT_EQ(nullptr, exception) << name;
    return result;
}

// T must match the boxed type exactly, since the payload is read straight through a cast:
// MonoBoolean for a C# bool, int64_t for a long. A null result becomes T{}.
template <class T>
T Value(const char* name, int count = 0, void** args = nullptr)
{
    MonoObject* boxed = Static(name, count, args);
    return boxed ? *static_cast<T*>(mono_object_unbox(boxed)) : T{};
}

// Kept at namespace scope because the folder callback is a lambda without captures and cannot
// reach the fixture.
std::string g_Documents;

class ScriptCaching : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Documents = folder.Path();
        SetCacheDocumentsFolderFunction([] { return g_Documents; });
        GetCachingManager().Reset();
    }
    void TearDown() override
    {
        // The manager is reset while the folder callback is still installed, and the temporary
        // folder is deleted only after both steps.
        GetCachingManager().Reset();
        SetCacheDocumentsFolderFunction(nullptr);
    }
    TemporaryFolder folder;
};

TEST_F(ScriptCaching, WithoutAnOpenCacheAnswersAnEmptyCacheThatIsNotReady)
{
    ASSERT_EQ(nullptr, GetCachingManager().GetCurrentCache());
    EXPECT_FALSE(Value<MonoBoolean>("get_ready"));
    EXPECT_EQ(12960000, Value<int>("get_expirationDelay"));
    // With no cache to hold it, the new delay is dropped: after setting 100 the getter still
    // answers 12960000.
    int delay = 100;
    void* args[] = {&delay};
    Static("set_expirationDelay", 1, args);
    EXPECT_EQ(12960000, Value<int>("get_expirationDelay"));
    EXPECT_EQ(0, Value<int64_t>("get_spaceOccupied"));
    EXPECT_EQ(0, Value<int64_t>("get_spaceFree"));
    EXPECT_EQ(0, Value<int>("get_spaceUsed"));
    EXPECT_EQ(0, Value<int>("get_spaceAvailable"));
    EXPECT_TRUE(Value<MonoBoolean>("CleanCache"));
}

TEST_F(ScriptCaching, UrlQueriesAnswerThatNothingIsCachedAndTheSwitchIsTheManagers)
{
    MonoString* url = mono_string_new(mono_domain_get(), "http://127.0.0.1/bundle.tolvu3d");
    int version = 3;
    void* one[] = {url};
    void* two[] = {url, &version};
    EXPECT_EQ(-1, Value<int>("GetVersionFromCache", 1, one));
    EXPECT_FALSE(Value<MonoBoolean>("IsVersionCached", 2, two));
    EXPECT_FALSE(Value<MonoBoolean>("DeleteFromCache", 1, one));
    EXPECT_TRUE(Value<MonoBoolean>("CleanNamedCache", 1, one));

    // Each value goes in through the script setter and is read back from both the native manager
    // and the script getter, so a switch kept on one side only would fail.
    for (bool enabled : {true, false})
    {
        MonoBoolean value = enabled;
        void* args[] = {&value};
        Static("set_enabled", 1, args);
        EXPECT_EQ(enabled, GetCachingManager().GetEnabled());
        EXPECT_EQ(enabled, Value<MonoBoolean>("get_enabled") != 0);
    }
}

TEST_F(ScriptCaching, TheIndexOfAnEmptyCacheFolderIsAnEmptyArrayOfCacheIndex)
{
    MonoArray* index = reinterpret_cast<MonoArray*>(Static("get_index", 0));
    ASSERT_NE(nullptr, index);
    EXPECT_EQ(0u, mono_array_length(index));
    MonoClass* element = mono_class_get_element_class(mono_object_get_class(reinterpret_cast<MonoObject*>(index)));
    EXPECT_STREQ("CacheIndex", mono_class_get_name(element));
}
} // namespace
