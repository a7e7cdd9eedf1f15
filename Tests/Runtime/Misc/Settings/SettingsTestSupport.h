#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Common/LinkedClasses.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Stored forms written out by hand, field by field, as the file format has them.
class StoredBytes
{
public:
    StoredBytes& Int(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_Bytes.push_back(UInt8(uint32_t(v) >> (8 * i)));
        return *this;
    }
    StoredBytes& Bool(bool b)
    {
        m_Bytes.push_back(b ? 1 : 0);
        return *this;
    }
    StoredBytes& Align()
    {
        while (m_Bytes.size() % 4)
            m_Bytes.push_back(0);
        return *this;
    }
    StoredBytes& String(const std::string& s)
    {
        Int(int32_t(s.size()));
        m_Bytes.insert(m_Bytes.end(), s.begin(), s.end());
        return Align();
    }
    // A reference as (file ID, path ID); outside a serialized file the file ID is the
    // instance ID itself.
    StoredBytes& Reference(int32_t fileID, int32_t pathID = 0) { return Int(fileID).Int(pathID); }
    const std::vector<UInt8>& Bytes() const { return m_Bytes; }

private:
    std::vector<UInt8> m_Bytes;
};

// Reads the bytes into the object; answers how many were consumed.
inline size_t ReadStored(Object& object, const std::vector<UInt8>& bytes)
{
    std::vector<UInt8> copy = bytes;
    MemoryCacher cache(copy, true);
    BinaryReadTransfer transfer(kNoTransferOptions);
    transfer.GetCachedReader().Init(cache, 0, copy.size(), kNoTransferOptions);
    object.TransferBinaryRead(transfer);
    return transfer.GetCachedReader().End();
}

inline std::vector<UInt8> WriteStored(Object& object)
{
    std::vector<UInt8> bytes;
    WriteObjectToVector(object, &bytes);
    return bytes;
}

// The names and types of the root's direct fields, "name:type", in stored order.
inline std::vector<std::string> StoredFieldNames(Object& object)
{
    TypeTreeNode tree;
    GenerateTypeTree(object, &tree);
    std::vector<std::string> names;
    for (const TypeTreeNode& child : tree.m_Children)
        names.push_back(child.m_Name + ":" + child.m_Type);
    return names;
}

// The registry built as engine start-up builds it, and an empty manager context.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Object::ClearClassRegistry();
        RegisterLinkedClasses();
        RegisterTestClasses();
        Object::InitializeClasses();
        InitializeManagerContext();
    }
    // Classes of the test program's own, registered with the engine's.
    virtual void RegisterTestClasses() {}
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        ManagerContext& context = GetGlobalManagerTable();
        for (GameManager*& manager : context.m_Managers)
            manager = nullptr;
    }

    // A fresh object of the class, destroyed after the test.
    template<class T>
    T& Make()
    {
        T* object = static_cast<T*>(Object::CreateByClassID(T::GetClassIDStatic()));
        m_Objects.push_back(object);
        return *object;
    }
    // A fresh manager put into its context index.
    template<class T>
    T& MakeManager(int index)
    {
        T& manager = Make<T>();
        GetGlobalManagerTable().m_Managers[index] = &manager;
        return manager;
    }

    std::vector<Object*> m_Objects;
};
