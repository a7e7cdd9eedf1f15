#pragma once
#include "Runtime/BaseClasses/NamedObject.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class TolvuWebStream;

// One asset of a bundle: the slice of the preload table that holds the objects it
// needs, and the asset itself.
struct AssetInfo
{
    DECLARE_SERIALIZE(AssetInfo)
    SInt32 preloadIndex = 0;
    SInt32 preloadSize = 0;
    PPtr<Object> asset;
};

template<class TransferFunction>
void AssetInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(preloadIndex, "preloadIndex");
    transfer.Transfer(preloadSize, "preloadSize");
    transfer.Transfer(asset, "asset");
}

// The index of a bundle's assets by name (lower case), stored in the bundle's first file.
class AssetBundle : public NamedObject
{
    REGISTER_DERIVED_CLASS(AssetBundle, NamedObject)
    DECLARE_OBJECT_SERIALIZE(AssetBundle)
public:
    typedef std::multimap<std::string, AssetInfo> Container;
    typedef std::pair<Container::iterator, Container::iterator> Range;

    AssetBundle(BaseAllocator* allocator, ObjectCreationMode mode);

    bool SkipsReferenceTraversal() const override { return true; }

    // The entries stored under the name, compared in lower case.
    Range FindAssetsByPath(const std::string& name);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Takes a reference to the stream the bundle came from (dropping any earlier one).
    void SetTolvuWebStream(TolvuWebStream* stream);
    TolvuWebStream* GetTolvuWebStream() const { return m_TolvuWebStream; }

    std::vector<PPtr<Object>> m_PreloadTable;
    Container m_Container;
    AssetInfo m_MainAsset;

protected:
    ~AssetBundle() override;

private:
    TolvuWebStream* m_TolvuWebStream;
};

template<class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_PreloadTable, "m_PreloadTable");
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_MainAsset, "m_MainAsset");
}
