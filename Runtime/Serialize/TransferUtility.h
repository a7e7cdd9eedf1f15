#pragma once
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/SerializationMetaFlags.h"

#include <set>
#include <utility>
#include <vector>

class Object;
class TypeTreeNode;

// Services of the transfer kinds that involve no file: an object's stored form in a
// byte vector, copies of stored state, type trees, and reference rewriting and collection.

// The vector receives the object's stored form.
void WriteObjectToVector(Object& object, std::vector<UInt8>* data, TransferOptions options = kNoTransferOptions);
// Reads the vector into the object; nothing else happens to the object (no awake).
void ReadObjectFromVector(Object* object, const std::vector<UInt8>& data, TransferOptions options = kNoTransferOptions);
// Gives the destination the source's stored state (references stay the same objects),
// then clears its ownership links and hide flags and awakes it as made from code.
void CopySerializedState(Object& source, Object& destination);
// The object's type tree, with byte offsets of the fields inside the object.
void GenerateTypeTree(Object& object, TypeTreeNode* root, TransferOptions options = kNoTransferOptions);

// Sorted by old instance ID.
typedef std::vector<std::pair<SInt32, SInt32>> RemapPPtrMap;

// Functor flags of RemapFunctorVectorMap.
enum
{
    // A reference not in the map whose object belongs to no file becomes 0.
    kClearIfNotInMapAndNotPersistent = 1 << 0,
    // A reference whose meta flags have kClearPPtrIfRemapFlagMask becomes 0.
    kClearFlaggedReferences = 1 << 2
};

// Rewrites every reference of the object through the map.
void RemapPPtrs(Object& object, const RemapPPtrMap& map, int functorFlags);
// Adds the object and every object it reaches through strong references to the set.
void CollectPPtrs(Object& object, std::set<SInt32>* collected);

class RemapFunctorVectorMap : public GenerateIDFunctor
{
public:
    RemapFunctorVectorMap(const RemapPPtrMap& map, int functorFlags) : m_Map(map), m_Flags(functorFlags) {}
    SInt32 GenerateInstanceID(SInt32 oldInstanceID, TransferMetaFlags metaFlags) override;

private:
    const RemapPPtrMap& m_Map;
    int m_Flags;
};

// Follows strong references (meta flag kStrongPPtrMask), loading objects as needed, and
// collects every object it reaches once.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(std::set<SInt32>* collected) : m_Collected(collected) {}
    SInt32 GenerateInstanceID(SInt32 instanceID, TransferMetaFlags metaFlags) override;

private:
    std::set<SInt32>* m_Collected;
    // Objects found but not walked yet: the walk runs in a loop, not by recursion, so
    // long chains of references need no deep stack.
    std::vector<Object*> m_Pending;
    bool m_Walking = false;
};
