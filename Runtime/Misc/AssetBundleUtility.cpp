/*
 * Turns a finished web request into a live AssetBundle. The names of the stream's files are
 * checked first, then the files are opened through the loader under its lock, and the bundle
 * object is fetched from the first file or created when that file stores none. The stream
 * remembers the bundle's instance ID, so a repeated request finds the bundle already made. The
 * loader and the keep-alive hook are process-wide pointers set from outside, and neither is owned
 * here.
 */
#include "Runtime/Misc/AssetBundleUtility.h"
#include "Runtime/Serialize/BundleLayout.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/TolvuWebStream.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cctype>

namespace
{
// The process's persistent manager under the loader's names, used while no other loader is
// installed.
class PersistentManagerLoader final : public AssetBundleStreamLoader
{
public:
    void Lock() override { GetPersistentManager().Lock(); }
    void Unlock() override { GetPersistentManager().Unlock(); }
    bool IsStreamOpen(const std::string& path) override { return GetPersistentManager().IsStreamOpen(path); }
    bool LoadStreamFromMemory(const std::string& path, UInt8** blocks, size_t start, size_t end) override
    {
        return GetPersistentManager().LoadStreamFromMemory(path, blocks, start, end);
    }
    int GetClassIDFromPathAndLocalID(const std::string& path, int localID) override
    {
        return GetPersistentManager().GetClassIDFromPathAndLocalID(path, localID);
    }
    int GetInstanceIDFromPathAndLocalID(const std::string& path, int localID) override
    {
        return GetPersistentManager().GetInstanceIDFromPathAndLocalID(path, localID);
    }
};

AssetBundleStreamLoader* g_Loader = nullptr;

AssetBundleStreamLoader* CurrentLoader()
{
    static PersistentManagerLoader s_PersistentManagerLoader;
    // An installed loader takes precedence. The fallback is handed out only once the persistent
    // manager exists, because its methods go straight to that manager.
    if (g_Loader)
        return g_Loader;
    return GetPersistentManagerPtr() ? &s_PersistentManagerLoader : nullptr;
}
DontDestroyOnLoadFunction g_DontDestroyOnLoad = nullptr;

const char* const kNotABundle = "The tolvu3d file is not a valid asset bundle.";

// "prefix" + one or more digits + "suffix", ignoring case.
bool MatchesNumbered(const std::string& name, const char* prefix, const char* suffix)
{
    // Only the name is lowered, so the prefix and suffix must be passed in lower case.
    const std::string lower = ToLower(name);
    const std::string p = prefix;
    const std::string s = suffix;
    // The name must be longer than prefix and suffix together, which guarantees at least one
    // character between them: with prefix "level" and no suffix, "level" fails and "Level12" goes
    // on to the digit check. It also keeps both compare positions in range.
    if (lower.size() <= p.size() + s.size() || lower.compare(0, p.size(), p) != 0 ||
        lower.compare(lower.size() - s.size(), s.size(), s) != 0)
        return false;
    // The cast matters because isdigit is undefined for negative values, which a plain char can
    // hold.
    for (size_t i = p.size(); i < lower.size() - s.size(); ++i)
        if (!isdigit(static_cast<unsigned char>(lower[i])))
            return false;
    return true;
}
}

void SetAssetBundleStreamLoader(AssetBundleStreamLoader* loader)
{
    g_Loader = loader;
}

AssetBundleStreamLoader* GetAssetBundleStreamLoader()
{
    return g_Loader;
}

void SetAssetBundleDontDestroyOnLoad(DontDestroyOnLoadFunction function)
{
    g_DontDestroyOnLoad = function;
}

bool IsPlayerDataFileName(const std::string& name)
{
    return StrICmp(name, BundleLayout::kMainDataFile) == 0 || MatchesNumbered(name, BundleLayout::kLevelFilePrefix, "") ||
           MatchesNumbered(name, BundleLayout::kSharedAssetsFilePrefix, BundleLayout::kSharedAssetsFileSuffix) ||
           StrICmp(name, BundleLayout::kBuiltinResourcesPath) == 0 ||
           StrICmp(name, BundleLayout::kBuiltinResourcesFile) == 0;
}

AssetBundle* ExtractAssetBundle(WWW& request)
{
    // A request that is still downloading gives null without an error, so it can be asked again
    // later.
    if (!request.HasFinishedDownloading())
        return nullptr;
    request.BlockUntilDone();

    TolvuWebStream* stream = request.GetTolvuWebStream();
    AssetBundleStreamLoader* const loader = CurrentLoader();
    if (stream == nullptr || loader == nullptr)
    {
        ErrorString("Failed to load asset bundle");
        return nullptr;
    }
    CompressedFileStreamMemory& decoder = stream->GetDecompressor();
    const CompressedFileStream::Files& files = decoder.GetFiles();
    if (files.empty())
    {
        ErrorString(kNotABundle);
        return nullptr;
    }

    // A nonzero ID means that this stream has already produced a bundle. If that object is gone,
    // the lookup gives null and extraction carries on.
    if (stream->m_AssetBundleID != 0)
    {
        if (AssetBundle* bundle = dynamic_pptr_cast<AssetBundle>(FindLoadedObjectByInstanceID(stream->m_AssetBundleID)))
            return bundle;
    }

    const std::string& first = files.begin()->first;
    if (!BeginsWith(first, "BuildPlayer-") && !BeginsWith(first, "CustomAssetBundle"))
    {
        ErrorString(kNotABundle);
        return nullptr;
    }
    // A bundle's file under the name of one of the player's own files would stand in for
    // it when that file is loaded.
    for (const auto& file : files)
    {
        if (IsPlayerDataFileName(file.first))
        {
            ErrorString(Format("The asset bundle '%s' can't be loaded because its file '%s' has the name of a "
                               "player data file.",
                               request.GetUrl(), file.first.c_str()));
            return nullptr;
        }
    }

    // All names are checked before the first file is opened, so a clash leaves none of this
    // bundle's files open. The lock is not scoped: every return from here on must unlock first.
    loader->Lock();
    for (const auto& file : files)
    {
        if (loader->IsStreamOpen(file.first))
        {
            loader->Unlock();
            ErrorString(Format("The asset bundle '%s' can't be loaded because another asset bundle with the same "
                               "files are already loaded",
                               request.GetUrl()));
            return nullptr;
        }
    }
    for (const auto& file : files)
    {
        if (!loader->LoadStreamFromMemory(file.first, file.second.blocks, file.second.start, file.second.end))
        {
            loader->Unlock();
            ErrorString(Format("The asset bundle '%s' can't be loaded because it was not built with the right "
                               "version or build target.",
                               request.GetUrl()));
            return nullptr;
        }
    }
    loader->Unlock();

    AssetBundle* bundle = nullptr;
    // A stored bundle object is expected at local ID 1 of the first file. Its class is checked
    // before it is resolved.
    if (loader->GetClassIDFromPathAndLocalID(first, 1) == ClassID(AssetBundle))
    {
        PPtr<Object> stored = PPtr<Object>::FromInstanceID(loader->GetInstanceIDFromPathAndLocalID(first, 1));
        bundle = dynamic_pptr_cast<AssetBundle>(static_cast<Object*>(stored));
    }
    // Without a stored bundle object an empty one is made, so the caller still gets a handle that
    // holds the stream. As it was not loaded, Reset and Awake are run here.
    if (bundle == nullptr)
    {
        bundle = static_cast<AssetBundle*>(Object::CreateByClassID(ClassID(AssetBundle)));
        bundle->Reset();
        bundle->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    }

    // The bundle holds a counted reference to the stream, but the stream keeps only an ID, so the
    // two do not keep each other alive.
    bundle->SetTolvuWebStream(stream);
    stream->m_AssetBundleID = bundle->GetInstanceID();
    if (g_DontDestroyOnLoad)
        g_DontDestroyOnLoad(bundle);
    return bundle;
}
