#pragma once
#include "Runtime/Serialize/SerializeTypes.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

class TypeTreeNode;

// Answers the object a description names in a reference ({"ref": ID}).
class DescribedObjectLookup
{
public:
    virtual ~DescribedObjectLookup() {}
    // The instance ID and class ID of the object with the ID. False when there is none,
    // or when this reference may not name it: `refusal` then says why.
    virtual bool FindDescribedObject(const std::string& id, int& instanceID, int& classID, std::string& refusal) = 0;
};

// Composes an object's stored form (references held as instance IDs, the form of
// WriteObjectToVector without options) from its type tree: each field the description
// gives takes the described value, every other field keeps the value it has in
// `defaults`, the stored form of a freshly made object of the class. The type tree alone
// says what each field is, so every class's stored fields are covered without a list of
// its own here.
//
// Values: numbers for numeric fields (integers must be whole and in range), true/false for
// bool, strings for string fields, arrays for arrays (each element composed like a field;
// elements past the fresh object's own start from zeros), objects of field names or arrays
// of all the values in order for records, [first, second] or {"first", "second"} for pairs,
// and {"ref": ID} or null for references.
class StoredFormComposer
{
public:
    explicit StoredFormComposer(DescribedObjectLookup& lookup) : m_Lookup(lookup) {}

    // False on a description the type tree refuses; Error() and FieldPath() then say why
    // and where ("m_Axes[2].gravity").
    bool Compose(const TypeTreeNode& root, const std::vector<UInt8>& defaults, const nlohmann::json& fields,
                 std::vector<UInt8>& out);

    const std::string& Error() const { return m_Error; }
    const std::string& FieldPath() const { return m_FieldPath; }

private:
    struct Context;
    bool Node(Context& c, const TypeTreeNode& node, bool hasDefault, const nlohmann::json* value, bool write);
    bool Composite(Context& c, const TypeTreeNode& node, bool hasDefault, const nlohmann::json* value, bool write);
    bool Array(Context& c, const TypeTreeNode& node, bool hasDefault, const nlohmann::json* value, bool write);
    bool Reference(Context& c, const TypeTreeNode& node, bool hasDefault, const nlohmann::json* value, bool write);
    bool Leaf(Context& c, const TypeTreeNode& node, bool hasDefault, const nlohmann::json* value, bool write);
    bool Fail(Context& c, const std::string& message);

    DescribedObjectLookup& m_Lookup;
    std::string m_Error;
    std::string m_FieldPath;
};
