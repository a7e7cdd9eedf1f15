/*
 * Implements a bundle's asset lookup by lower-cased name and the counted reference that it holds
 * on its source stream until it is destroyed.
 */
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/TolvuWebStream.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/StringUtility.h"

AssetBundle::AssetBundle(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode)
    , m_TolvuWebStream(nullptr)
{
    SetHideFlags(kDontSave);
}

AssetBundle::~AssetBundle()
{
    if (m_TolvuWebStream)
        m_TolvuWebStream->Release();
}

AssetBundle::Range AssetBundle::FindAssetsByPath(const std::string& name)
{
    return m_Container.equal_range(ToLower(name));
}

void AssetBundle::SetTolvuWebStream(TolvuWebStream* stream)
{
    // The new stream is retained before the old one is released, so setting the same stream again
    // cannot destroy it.
    if (stream)
        stream->Retain();
    if (m_TolvuWebStream)
        m_TolvuWebStream->Release();
    m_TolvuWebStream = stream;
}

IMPLEMENT_CLASS(AssetBundle)
IMPLEMENT_OBJECT_SERIALIZE(AssetBundle)
