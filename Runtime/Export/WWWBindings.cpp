// Internal calls of WWW: the managed handle of one web request.
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Export/TextureBindings.h"
#include "Runtime/Graphics/ImageCodecs.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleUtility.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Misc/WWWCached.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptHeldRecords.h"
#include "Runtime/Mono/ScriptingObjectLink.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Requests whose handle was finalized off the main thread; their connections belong to the
// main thread's run loop, so the main thread releases them.
Mutex& PendingMutex()
{
    // A function-local static is built on first use, and the language makes that safe when two
    // threads arrive together. The finalizer thread may be the first to get here.
    static Mutex mutex;
    return mutex;
}

// Guarded by PendingMutex: take the lock before touching the list. Each entry still carries the
// reference its handle held, so dropping an entry without a Release would leak the request.
std::vector<WWW*>& Pending()
{
    static std::vector<WWW*> pending;
    return pending;
}

// Does nothing off the main thread, so queued requests wait until the main thread next comes
// through here. Request, WWW_InitWWW and WWW_DestroyWWW all call it, which makes ordinary script
// use of WWW drain the queue.
void ReleasePendingRequests()
{
    if (!Thread::CurrentThreadIsMainThread())
        return;
    std::vector<WWW*> requests;
    {
        // The list is only swapped out under the lock. The releases run after it is given up, so a
        // finalizer that wants to queue a request never waits for a connection to be torn down.
        MutexAutoLock lock(PendingMutex());
        requests.swap(Pending());
    }
    // The reference is dropped only if TakeFromScripts still finds the request held for scripts.
    // This keeps one that was already taken back elsewhere from being released twice.
    for (WWW* request : requests)
        if (TakeFromScripts(request))
            request->Release();
}

// Looks the field up by name in the class of the object itself, so the managed class must keep a
// field called m_Ptr. The result is null if it has none, and the readers and writers of the field
// test for that.
MonoClassField* RequestField(MonoObject* self)
{
    return mono_class_get_field_from_name(mono_object_get_class(self), "m_Ptr");
}

// A plain read that raises nothing, giving null for a handle that was never set or has been
// destroyed. Use Request instead where a missing request should raise. The object itself must not
// be null.
WWW* GetRequest(MonoObject* self)
{
    void* pointer = nullptr;
    if (MonoClassField* field = RequestField(self))
        mono_field_get_value(self, field, &pointer);
    return static_cast<WWW*>(pointer);
}

// Takes a reference for the handle.
void ReleaseHeldRequest(void* request)
{
    static_cast<WWW*>(request)->Release();
}

// Takes a reference for the handle, held for scripts until it is taken back (TakeFromScripts).
void SetRequest(MonoObject* self, WWW* request)
{
    // The reference is taken before the pointer becomes visible in the handle, so the field never
    // names a request the handle does not own.
    if (request)
        request->Retain();
    void* pointer = request;
    // Mono copies the value from the address it is given, so the address of the local goes in and
    // not the request pointer itself.
    if (MonoClassField* field = RequestField(self))
        mono_field_set_value(self, field, &pointer);
    if (request)
        HoldForScripts(request, &ReleaseHeldRequest);
}

// The receiver's request; a released one raises the disposed exception.
WWW* Request(MonoObject* self)
{
    // The queue is emptied before the pointer is read. The request asked for here is not in it
    // through this handle, because WWW_DestroyWWW clears the field before it queues anything.
    ReleasePendingRequests();
    WWW* request = self ? GetRequest(self) : nullptr;
    if (!request)
    {
        // Two cases share the null result: no object at all, and an object whose request is gone.
        // Either way an exception is pending and null is returned, so callers must test the
        // pointer and leave.
        if (!self)
            RaiseNullReferenceException();
        else
            RaiseManagedExceptionOfClass("System", "NullReferenceException", "WWW class has already been disposed.");
    }
    return request;
}

// True tells the caller to give up. It logs an error but raises nothing, so a script reading such
// a property simply gets null or, for LoadImageIntoTexture, an unchanged texture.
bool IsCachedDownload(WWW& request)
{
    if (request.GetType() != WWW::kCachedRequest)
        return false;
    ErrorString("WWWCached data can only be accessed using the assetBundle property!");
    return true;
}

// A policy value of 1 is the only one that lets the data through; any other raises. Call it after
// checking that the download has finished, as the callers do, so that a script polling early gets
// an empty result and not a security exception.
bool PolicyAllows(WWW& request)
{
    if (request.GetSecurityPolicy() == 1)
        return true;
    RaiseManagedExceptionOfClass("System.Security", "SecurityException",
                                 "No valid crossdomain policy available to allow access");
    return false;
}

void WWW_ctor(MonoObject* self, MonoString* url, int version)
{
    SetRequest(self, new WWWCached(ManagedStringToStdString(url).c_str(), version));
}

// Headers come as name, value pairs; a trailing name without a value is left out. A POST
// needs a body: an empty one would silently become a GET, so it is refused.
void WWW_InitWWW(MonoObject* self, MonoString* url, MonoArray* postData, MonoArray* headers)
{
    ReleasePendingRequests();
    WWW::WWWHeaders map;
    const int count = GetManagedArrayLengthOrZero(headers);
    // The bound k + 1 < count keeps the value index inside the array. With five strings the pairs
    // at 0 and 2 are read, and at k = 4 the test 5 < 5 fails, so the fifth is dropped. A name
    // given twice keeps the later value.
    for (int k = 0; k + 1 < count; k += 2)
    {
        MonoString* name = mono_array_get(headers, MonoString*, k);
        MonoString* value = mono_array_get(headers, MonoString*, k + 1);
        map[ManagedStringToStdString(name)] = ManagedStringToStdString(value);
    }
    const std::string address = ManagedStringToStdString(url);
    // Null and empty are different here: null means a GET, while an empty array is refused. The
    // method returns before a request is created, so nothing has to be undone.
    if (postData && GetManagedArrayLength(postData) == 0)
    {
        RaiseManagedExceptionOfClass("System", "ArgumentException",
                                     "WWW: the post data is empty; a POST needs a body (pass null for a GET)");
        return;
    }
    const char* body = postData ? GetManagedArrayData<char>(postData) : nullptr;
    // A length of -1 goes with the null body and marks the absence of one; 0 cannot occur, as it
    // was refused above.
    const int length = postData ? GetManagedArrayLength(postData) : -1;
    WWW* request = WWW::Create(address.c_str(), body, length, map);
    // Set before the handle receives the request, so no script can reach the data of a request
    // that has not yet been told to require a policy.
    request->RequireCrossDomainPolicy();
    SetRequest(self, request);
}

// The finalizer (cancel false) runs on the collector's thread: there the reference only
// changes hands.
void WWW_DestroyWWW(MonoObject* self, bool cancel)
{
    // Reads the field directly and not through Request, so destroying a handle twice, or
    // finalizing one already disposed, ends quietly at the null test.
    WWW* request = GetRequest(self);
    if (!request)
        return;
    void* none = nullptr;
    // Cleared before the reference is given up, so the handle cannot reach the request afterwards.
    // From here on most members raise the disposed exception and the error property reports a
    // cancelled request.
    mono_field_set_value(self, RequestField(self), &none);
    if (!Thread::CurrentThreadIsMainThread())
    {
        // The reference moves from the handle to the queue with no change in its count. The
        // request stays held for scripts until ReleasePendingRequests takes it back.
        MutexAutoLock lock(PendingMutex());
        Pending().push_back(request);
        return;
    }
    // Cancelling comes first, while the handle's reference still keeps the request alive; the
    // release after it may be the last one.
    if (cancel)
        request->Cancel();
    if (TakeFromScripts(request))
        request->Release();
    ReleasePendingRequests();
}

bool WWW_get_isDone(MonoObject* self)
{
    WWW* request = Request(self);
    return request && request->IsDone();
}

float WWW_get_progress(MonoObject* self)
{
    WWW* request = Request(self);
    return request ? request->GetProgress() : 0.0f;
}

float WWW_get_uploadProgress(MonoObject* self)
{
    WWW* request = Request(self);
    return request ? request->GetUploadProgress() : 0.0f;
}

MonoString* WWW_get_url(MonoObject* self)
{
    WWW* request = Request(self);
    return request ? NewManagedStringFromUtf8(request->GetUrl()) : nullptr;
}

MonoString* WWW_get_responseHeadersString(MonoObject* self)
{
    WWW* request = Request(self);
    return request ? NewManagedStringFromStdString(request->GetResponseHeaders()) : nullptr;
}

// Goes around Request on purpose of its result: a destroyed handle, or none at all, gives a
// message where the other members raise. A null string means that the request has reported no
// error so far.
MonoString* WWW_get_error(MonoObject* self)
{
    WWW* request = self ? GetRequest(self) : nullptr;
    if (!request)
        return NewManagedStringFromUtf8("WWW request was cancelled");
    const char* error = request->GetError();
    return error ? NewManagedStringFromUtf8(error) : nullptr;
}

// Stays 0 until the download has finished, so a partial size is never shown; use the progress for
// that.
int WWW_get_size(MonoObject* self)
{
    WWW* request = Request(self);
    return request && request->HasFinishedDownloading() ? int(request->GetSize()) : 0;
}

// The checks run in order: a cached download gives null, an unfinished one an empty array, and
// only finished data meets the policy. Scripts receive a copy, so the array does not depend on the
// request staying alive.
MonoArray* WWW_get_bytes(MonoObject* self)
{
    WWW* request = Request(self);
    if (!request || IsCachedDownload(*request))
        return nullptr;
    // Nothing has arrived that the policy would guard.
    if (!request->HasFinishedDownloading())
        return CreateManagedArrayCopy(nullptr, 0, mono_get_byte_class());
    if (!PolicyAllows(*request))
        return nullptr;
    return CreateManagedArrayCopy(request->GetData(), int(request->GetSize()), mono_get_byte_class());
}

// A texture made for a script: constructed with a run-time instance ID, reset and awakened.
Texture2D* CreateTexture2DObject(int awakeMode)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::CreateByClassID(ClassID(Texture2D)));
    if (!texture)
        return nullptr;
    texture->Reset();
    texture->Awake(awakeMode);
    return texture;
}

// Pixels a page may not read are marked so for scripts; once they may be on the screen, the
// screen may not be read either.
void LoadRequestIntoTexture(WWW& request, Texture2D& texture, bool compress)
{
    LoadMemoryBufferIntoTexture(texture, request.GetData(), request.GetSize(), compress);
    // A failed policy raises nothing here, unlike in PolicyAllows: the image may still be shown,
    // and only reading its pixels is shut off. The effect reaches beyond this texture, since
    // DisallowScreenReads holds for the rest of the run.
    if (request.GetSecurityPolicy() != 1)
    {
        texture.SetIsReadable(false);
        texture.SetReadAllowed(false);
        DisallowScreenReads();
    }
}

// A new texture on every read; before the download is done, the placeholder image.
Texture2D* WWW_get_texture(MonoObject* self)
{
    WWW* request = Request(self);
    if (!request || IsCachedDownload(*request))
        return nullptr;
    Texture2D* texture = CreateTexture2DObject(kInstantiateOrCreateFromCodeAwakeFromLoad);
    if (!texture)
        return nullptr;
    // The placeholder takes the plain loading path, as it holds no downloaded pixels. Sending it
    // through LoadRequestIntoTexture could mark it unreadable and stop screen reads for no reason.
    if (!request->HasFinishedDownloading())
        LoadMemoryBufferIntoTexture(*texture, nullptr, 0, false);
    else
        LoadRequestIntoTexture(*request, *texture, false);
    return texture;
}

// Compressed textures stay compressed.
void WWW_LoadImageIntoTexture(MonoObject* self, StrictObject<Texture2D> texture)
{
    WWW* request = Request(self);
    if (!request || IsCachedDownload(*request) || !request->HasFinishedDownloading())
        return;
    // The format is read before loading, while it still describes the script's texture. Only the
    // three DXT formats ask for compression; any other format loads uncompressed.
    const TextureFormat format = texture->GetTextureFormat();
    const bool compress = format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
    LoadRequestIntoTexture(*request, *texture, compress);
}

void WWW_LoadTolvuWeb(MonoObject* self)
{
    WWW* request = Request(self);
    // The finished test stands before the policy test, so calling too early does nothing, while a
    // finished download without a valid policy raises.
    if (!request || !request->HasFinishedDownloading() || !PolicyAllows(*request))
        return;
    LogString(Format("Requested loading tolvu web file %s. This will only be loaded in the web player.",
                     request->GetUrl()));
}

// What a clip streaming from a download reads of the request; the clip holds a reference.
class WWWAudioDownload final : public AudioDownload
{
public:
    // Building the adapter takes no reference, and destroying it drops none. The request is kept
    // alive only by Retain and Release, which pass straight through to it, so whoever streams from
    // it must pair them. Lock and Unlock are there to bracket reads of the partial data and its
    // size.
    explicit WWWAudioDownload(WWW& request) : m_Request(request) {}
    void Retain() override { m_Request.Retain(); }
    void Release() override { m_Request.Release(); }
    void Lock() override { m_Request.LockPartialData(); }
    void Unlock() override { m_Request.UnlockPartialData(); }
    const uint8_t* GetPartialData() override { return m_Request.GetPartialData(); }
    size_t GetPartialSize() override { return m_Request.GetPartialSize(); }
    float GetProgress() override { return m_Request.GetProgress(); }
    const char* GetUrl() override { return m_Request.GetUrl(); }

private:
    WWW& m_Request;
};

// A clip made at once that streams from the download; it becomes ready to play once the
// download is complete. A URL whose extension names no type the kit streams gives null.
AudioClip* WWW_GetAudioClip(MonoObject* self, bool threeD)
{
    WWW* request = Request(self);
    if (!request || IsCachedDownload(*request))
        return nullptr;
    AudioClip* clip = static_cast<AudioClip*>(Object::CreateByClassID(ClassID(AudioClip)));
    if (!clip)
        return nullptr;
    clip->Reset();
    clip->Set3D(threeD);
    // The download need not be finished, since the adapter exposes the data as it arrives. If the
    // stream cannot be set up, the new clip is destroyed here, as no script has seen it yet.
    if (!clip->InitStream(std::make_unique<WWWAudioDownload>(*request)))
    {
        DestroySingleObject(clip);
        return nullptr;
    }
    return clip;
}

AudioClip* WWW_get_oggVorbis(MonoObject* self)
{
    // Called only for its check, so that a destroyed handle raises here as it does elsewhere. The
    // result is null in either case.
    if (!Request(self))
        return nullptr;
    ErrorString("Streaming of 'ogg' on this platform is not supported");
    return nullptr;
}

// Has no IsCachedDownload test, because this is the one property through which a cached download
// hands out its content; the error text there sends scripts here.
AssetBundle* WWW_get_assetBundle(MonoObject* self)
{
    WWW* request = Request(self);
    return request ? ExtractAssetBundle(*request) : nullptr;
}

int WWW_get_threadPriority(MonoObject* self)
{
    WWW* request = Request(self);
    return request ? request->GetThreadPriority() : 0;
}

void WWW_set_threadPriority(MonoObject* self, int priority)
{
    if (WWW* request = Request(self))
        request->SetThreadPriority(priority);
}

// The request completes on later run-loop passes, so this gives what is there at once.
MonoString* WWW_GetURL(MonoString* url)
{
    const std::string address = ManagedStringToStdString(url);
    // No managed handle ever owns this request, so the method holds its own reference through
    // Retain and Release. The null body with length -1 makes it a GET, as in WWW_InitWWW.
    WWW* request = WWW::Create(address.c_str(), nullptr, -1, WWW::WWWHeaders());
    request->RequireCrossDomainPolicy();
    request->Retain();
    MonoString* result = nullptr;
    if (!request->HasFinishedDownloading())
        result = NewManagedStringFromUtf8("");
    else if (PolicyAllows(*request))
        result = NewManagedStringFromBytes(reinterpret_cast<const char*>(request->GetData()), request->GetSize());
    // Reached on each of the three outcomes, a pending policy exception included. It must follow
    // the building of the string, which reads the request's own buffer.
    request->Release();
    return result;
}

// The getter and setter of a property are two entries with the same declaration text, told apart
// by their get_ and set_ names. The native parameters have to match that text, with the object
// itself added in front for instance members.
const InternalCallEntry kEntries[] = {
    TOLVU_BINDING_TYPE("TolvuEngine.WWW", "public sealed partial class WWW"),
    TOLVU_INTERNAL_CALL(".ctor", "public extern WWW(string url, int version)", WWW_ctor),
    TOLVU_INTERNAL_CALL("InitWWW", "private extern void InitWWW(string url, byte[] postData, string[] iHeaders)",
                        WWW_InitWWW),
    TOLVU_INTERNAL_CALL("DestroyWWW", "private extern void DestroyWWW(bool cancel)", WWW_DestroyWWW),
    TOLVU_INTERNAL_CALL("get_isDone", "public extern bool isDone", WWW_get_isDone),
    TOLVU_INTERNAL_CALL("get_progress", "public extern float progress", WWW_get_progress),
    TOLVU_INTERNAL_CALL("get_uploadProgress", "public extern float uploadProgress", WWW_get_uploadProgress),
    TOLVU_INTERNAL_CALL("get_url", "public extern string url", WWW_get_url),
    TOLVU_INTERNAL_CALL("get_responseHeadersString", "private extern string responseHeadersString",
                        WWW_get_responseHeadersString),
    TOLVU_INTERNAL_CALL("get_error", "public extern string error", WWW_get_error),
    TOLVU_INTERNAL_CALL("get_size", "public extern int size", WWW_get_size),
    TOLVU_INTERNAL_CALL("get_bytes", "public extern byte[] bytes", WWW_get_bytes),
    TOLVU_INTERNAL_CALL("get_texture", "public extern Texture2D texture", WWW_get_texture),
    TOLVU_INTERNAL_CALL("LoadImageIntoTexture", "public extern void LoadImageIntoTexture(Texture2D tex)",
                        WWW_LoadImageIntoTexture),
    TOLVU_INTERNAL_CALL("LoadTolvuWeb", "public extern void LoadTolvuWeb()", WWW_LoadTolvuWeb),
    TOLVU_INTERNAL_CALL("GetAudioClip", "public extern AudioClip GetAudioClip(bool threeD)", WWW_GetAudioClip),
    TOLVU_INTERNAL_CALL("get_oggVorbis", "public extern AudioClip oggVorbis", WWW_get_oggVorbis),
    TOLVU_INTERNAL_CALL("get_assetBundle", "public extern AssetBundle assetBundle", WWW_get_assetBundle),
    TOLVU_INTERNAL_CALL("get_threadPriority", "public extern ThreadPriority threadPriority", WWW_get_threadPriority),
    TOLVU_INTERNAL_CALL("set_threadPriority", "public extern ThreadPriority threadPriority", WWW_set_threadPriority),
    TOLVU_INTERNAL_CALL("GetURL", "public static extern string GetURL(string url)", WWW_GetURL),
};
} // namespace

TOLVU_BINDING_TABLE(WWW, kEntries)
