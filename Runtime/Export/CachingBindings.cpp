// Internal calls of Caching: the download cache of the caching manager.
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"

#include <cstring>

namespace
{
// While no cache is open the answers are those of an empty cache that is not ready yet,
// with the default delay; setting the delay or cleaning has no effect.
bool Caching_get_enabled() { return GetCachingManager().GetEnabled(); }
// The flag belongs to the caching manager and not to a cache, so it can be read and set while no
// cache is open.
void Caching_set_enabled(bool enabled) { GetCachingManager().SetEnabled(enabled); }

// Ready needs both an open cache and that cache's own word. The null test comes first, so without
// a cache the answer is false and nothing is dereferenced.
bool Caching_get_ready()
{
    Cache* cache = GetCachingManager().GetCurrentCache();
    return cache && cache->IsReady();
}

int Caching_get_expirationDelay()
{
    Cache* cache = GetCachingManager().GetCurrentCache();
    // The fallback is the largest delay, not zero, so a script that asks before a cache is open
    // does not read that entries expire at once.
    return cache ? cache->GetExpirationDelay() : Cache::kMaxExpirationDelay;
}

void Caching_set_expirationDelay(int seconds)
{
    // The value goes on as given; no range is checked here. Without a cache it is dropped, not
    // kept for a cache opened later.
    if (Cache* cache = GetCachingManager().GetCurrentCache())
        cache->SetExpirationDelay(seconds);
}

int64_t Caching_get_spaceOccupied()
{
    Cache* cache = GetCachingManager().GetCurrentCache();
    return cache ? cache->GetBytesUsed() : 0;
}

// The older 32-bit form of spaceOccupied keeps the low 32 bits of the count and does not clamp.
// 5,000,000,000 bytes come out as 705,032,704, and 3,221,225,472 bytes as -1,073,741,824. Code
// that needs the true size must use the 64-bit call.
int Caching_get_spaceUsed() { return int(uint32_t(uint64_t(Caching_get_spaceOccupied()))); }

int64_t Caching_get_spaceFree() { return GetCachingManager().GetSpaceFree(); }
// Wraps in the same way as spaceUsed: exactly 4 GiB free reads as 0.
int Caching_get_spaceAvailable() { return int(uint32_t(uint64_t(Caching_get_spaceFree()))); }

// Array elements lie unboxed, so an offset must count from the start of the value. With a 16-byte
// header, a first field reported at 16 is at 0 here. The name must be a field of the class, as the
// lookup result is used untested.
int FieldOffset(MonoClass* valueClass, const char* name)
{
    // A value type's field offsets count the header of its boxed form.
    return int(mono_field_get_offset(mono_class_get_field_from_name(valueClass, name))) - int(sizeof(MonoObject));
}

MonoArray* Caching_get_index()
{
    std::vector<CacheIndex> indices = GetCachingManager().GetCacheIndices();
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager ? manager->GetCommonClasses().cacheIndex : nullptr;
    // Without the managed class no array can be made, so the script gets null. With the class but
    // no entries it gets an array of length zero.
    if (!klass)
        return nullptr;
    MonoArray* array = mono_array_new(mono_domain_get(), klass, indices.size());
    // The stride between elements; the null argument says that the alignment is not wanted.
    const int size = mono_class_value_size(klass, nullptr);
    const int nameOffset = FieldOffset(klass, "name");
    const int bytesOffset = FieldOffset(klass, "bytesUsed");
    const int expiresOffset = FieldOffset(klass, "expires");
    for (size_t i = 0; i < indices.size(); ++i)
    {
        char* element = mono_array_addr_with_size(array, size, i);
        MonoString* name = NewManagedStringFromStdString(indices[i].name);
        // The name is a reference stored inside a heap array, so it goes through the write
        // barrier; a plain copy would hide the store from the garbage collector.
        mono_gc_wbarrier_generic_store(element + nameOffset, reinterpret_cast<MonoObject*>(name));
        // Both numbers pass through 32-bit locals, so the four bytes copied below are the whole
        // value whatever the width of the native member. They hold no references and need no
        // barrier.
        const int32_t bytesUsed = indices[i].bytesUsed;
        const int32_t expires = int32_t(indices[i].expires);
        memcpy(element + bytesOffset, &bytesUsed, 4);
        memcpy(element + expiresOffset, &expires, 4);
    }
    return array;
}
// The result is true even when no cache is open and nothing was deleted, so a script can't use it
// to tell whether anything was cleaned. CleanNamedCache does pass on the manager's answer.
bool Caching_CleanCache()
{
    GetCachingManager().CleanCurrentCache();
    return true;
}

bool Caching_CleanNamedCache(MonoString* name)
{
    return GetCachingManager().CleanNamedCache(ManagedStringToStdString(name));
}

bool Caching_DeleteFromCache(MonoString* url)
{
    return GetCachingManager().DeleteFromCache(ManagedStringToStdString(url));
}

int Caching_GetVersionFromCache(MonoString* url)
{
    return GetCachingManager().GetCachedVersion(ManagedStringToStdString(url));
}

bool Caching_IsVersionCached(MonoString* url, int version)
{
    return GetCachingManager().IsVersionCached(ManagedStringToStdString(url), version);
}

// The type entry comes first and the calls after it belong to that type. Getter and setter of a
// property repeat the same declaration text. The declared types must agree with the C++
// signatures, as with long and int64_t, so change both together.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.Caching", "public sealed partial class Caching"),
    TOLVU_INTERNAL_CALL("get_enabled", "public static extern bool enabled", Caching_get_enabled),
    TOLVU_INTERNAL_CALL("set_enabled", "public static extern bool enabled", Caching_set_enabled),
    TOLVU_INTERNAL_CALL("get_ready", "public static extern bool ready", Caching_get_ready),
    TOLVU_INTERNAL_CALL("get_expirationDelay", "public static extern int expirationDelay", Caching_get_expirationDelay),
    TOLVU_INTERNAL_CALL("set_expirationDelay", "public static extern int expirationDelay", Caching_set_expirationDelay),
    TOLVU_INTERNAL_CALL("get_spaceOccupied", "public static extern long spaceOccupied", Caching_get_spaceOccupied),
    TOLVU_INTERNAL_CALL("get_spaceUsed", "public static extern int spaceUsed", Caching_get_spaceUsed),
    TOLVU_INTERNAL_CALL("get_spaceFree", "public static extern long spaceFree", Caching_get_spaceFree),
    TOLVU_INTERNAL_CALL("get_spaceAvailable", "public static extern int spaceAvailable", Caching_get_spaceAvailable),
    TOLVU_INTERNAL_CALL("get_index", "public static extern CacheIndex[] index", Caching_get_index),
    TOLVU_INTERNAL_CALL("CleanCache", "public static extern bool CleanCache()", Caching_CleanCache),
    TOLVU_INTERNAL_CALL("CleanNamedCache", "public static extern bool CleanNamedCache(string name)",
                        Caching_CleanNamedCache),
    TOLVU_INTERNAL_CALL("DeleteFromCache", "public static extern bool DeleteFromCache(string url)",
                        Caching_DeleteFromCache),
    TOLVU_INTERNAL_CALL("GetVersionFromCache", "public static extern int GetVersionFromCache(string url)",
                        Caching_GetVersionFromCache),
    TOLVU_INTERNAL_CALL("IsVersionCached", "public static extern bool IsVersionCached(string url, int version)",
                        Caching_IsVersionCached),
};
} // namespace

TOLVU_BINDING_TABLE(Caching, kEntries)
