#pragma once
#include "Runtime/Serialize/SerializeTypes.h"

#include <cstddef>
#include <string>

class AssetBundle;
class Object;
class WWW;

// What extracting a bundle needs of the persistent manager, under the names of its
// operations. Without a loader installed here (a test's stand-in), the process's
// persistent manager serves; before it exists no bundle can be opened.
class AssetBundleStreamLoader
{
public:
    virtual ~AssetBundleStreamLoader() {}
    // The main lock, held while the files are checked and opened so that the loading
    // thread sees either none or all of them.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual bool IsStreamOpen(const std::string& path) = 0;
    // Opens the file at path from memory blocks; its bytes are [start, end) of the blocks.
    virtual bool LoadStreamFromMemory(const std::string& path, UInt8** blocks, size_t start, size_t end) = 0;
    virtual int GetClassIDFromPathAndLocalID(const std::string& path, int localID) = 0;
    virtual int GetInstanceIDFromPathAndLocalID(const std::string& path, int localID) = 0;
};
void SetAssetBundleStreamLoader(AssetBundleStreamLoader* loader);
AssetBundleStreamLoader* GetAssetBundleStreamLoader();

// Keeps an object across level loads while the world is playing; installed by the
// level-switch code. Without one, nothing is done.
typedef void (*DontDestroyOnLoadFunction)(Object* object);
void SetAssetBundleDontDestroyOnLoad(DontDestroyOnLoadFunction function);

// The asset bundle of a finished request, or null (with the reason logged). Asking the
// same request again gives the same bundle.
AssetBundle* ExtractAssetBundle(WWW& request);

// True for names of the player's own data files ("mainData", "level%d",
// "sharedassets%d.assets", the built-in resources), which a bundle may not take.
bool IsPlayerDataFileName(const std::string& name);
