/*
 * Builds an object's stored bytes by walking its type tree once, with the stored form of a fresh
 * object as the source of defaults and a JSON description laid over it. Node picks the handler for
 * each tree node, and the handlers call Node again for their children, sharing the read position,
 * the output and the field path through the Context. Defaults are consumed even where a described
 * value replaces them, because the next field is found only by reading past the one before. The
 * first mismatch ends the walk through Fail, which records the message and the path of the field.
 */
#include "Tools/DataBuilder/StoredFormComposer.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/StringUtility.h"
#include "Tools/DataBuilder/ScriptFieldSource.h"

#include <nlohmann/json.hpp>

#include <cfloat>
#include <cstring>
#include <limits>

using nlohmann::json;

namespace
{
// Chooses the JSON values that Leaf accepts for a type and how it checks their range.
enum LeafKind
{
    kLeafBool,
    kLeafChar,
    kLeafSigned,
    kLeafUnsigned,
    kLeafFloat
};

// One primitive type. Leaf refuses a node whose byte size differs from the size given here.
struct LeafType
{
    const char* name;
    LeafKind kind;
    int size;
};

// Every primitive type name a type tree can hold.
const LeafType kLeafTypes[] = {
    {"bool", kLeafBool, 1},
    {"char", kLeafChar, 1},
    {"SInt8", kLeafSigned, 1},
    {"UInt8", kLeafUnsigned, 1},
    {"SInt16", kLeafSigned, 2},
    {"short", kLeafSigned, 2},
    {"UInt16", kLeafUnsigned, 2},
    {"unsigned short", kLeafUnsigned, 2},
    {"int", kLeafSigned, 4},
    {"SInt32", kLeafSigned, 4},
    {"UInt32", kLeafUnsigned, 4},
    {"unsigned int", kLeafUnsigned, 4},
    {"float", kLeafFloat, 4},
    {"SInt64", kLeafSigned, 8},
    {"long long", kLeafSigned, 8},
    {"UInt64", kLeafUnsigned, 8},
    {"unsigned long long", kLeafUnsigned, 8},
    {"double", kLeafFloat, 8},
};

// Compares the exact name and answers null for anything that is no primitive, which Node uses to
// tell leaves from structures.
const LeafType* FindLeafType(const std::string& name)
{
    for (const LeafType& type : kLeafTypes)
        if (name == type.name)
            return &type;
    return nullptr;
}

// Words for the error messages. Signed and unsigned integers are separate kinds in the library and
// both reach the default case.
const char* JsonKind(const json& value)
{
    switch (value.type())
    {
    case json::value_t::null:
        return "null";
    case json::value_t::object:
        return "an object";
    case json::value_t::array:
        return "an array";
    case json::value_t::string:
        return "a string";
    case json::value_t::boolean:
        return "true or false";
    case json::value_t::number_float:
        return "a fractional number";
    default:
        return "an integer";
    }
}

// "PPtr<>" has six characters, so a longer name has a class between the brackets. The two children
// are the two 32-bit words that Reference reads and writes.
bool IsReferenceNode(const TypeTreeNode& node)
{
    return node.m_Type.size() > 6 && node.m_Type.compare(0, 5, "PPtr<") == 0 && node.m_Type.back() == '>' &&
           node.m_Children.size() == 2;
}

// A string, vector, map or set node: its one child is the array that holds the data.
bool IsArrayWrapper(const TypeTreeNode& node)
{
    return node.m_Children.size() == 1 && node.m_Children.front().m_IsArray && node.m_Children.front().m_Name == "Array";
}

// Whether the node's stored form is exactly its byte size: fixed size, no padding inside.
bool IsFixedBlock(const TypeTreeNode& node)
{
    // Composite copies such a block in one piece without visiting its children, which padding
    // inside or a varying length would rule out.
    return node.m_ByteSize >= 0 && !node.m_IsArray && (node.m_MetaFlag & kAnyChildUsesAlignBytesFlag) == 0;
}
}

// The state of one Compose call. It borrows the defaults and the output vector, so both must
// outlive the call.
struct StoredFormComposer::Context
{
    const UInt8* in;
    size_t inSize;
    // Never passes inSize: Read and the alignment step in Node both check before they move it.
    size_t inPos;
    std::vector<UInt8>* out;
    // The fields and elements from the root to the node being composed.
    struct Step
    {
        // Null for an array element, where the index counts instead. The pointer is borrowed from
        // the type tree, a JSON key or a literal.
        const char* name;
        int index;
    };
    // Steps are popped only on success. After a failure they stay, so that Fail, called at the
    // deepest point, sees the whole path.
    std::vector<Step> path;

    // Null when the fresh object's stored form ends early (it then does not follow its
    // type tree).
    const UInt8* Read(size_t size)
    {
        // Comparing with the bytes left, rather than adding size to the position, cannot overflow.
        if (size > inSize - inPos)
            return nullptr;
        const UInt8* p = in + inPos;
        inPos += size;
        return p;
    }
    void Write(const void* data, size_t size)
    {
        const UInt8* p = static_cast<const UInt8*>(data);
        out->insert(out->end(), p, p + size);
    }
    void WriteZeros(size_t size) { out->resize(out->size() + size, 0); }
};

// Joins the steps into a readable path: "m_List", element 2 and "x" give "m_List[2].x". The
// constant false lets a handler refuse with a single return statement.
bool StoredFormComposer::Fail(Context& c, const std::string& message)
{
    m_Error = message;
    m_FieldPath.clear();
    for (const Context::Step& step : c.path)
    {
        if (step.name)
        {
            if (!m_FieldPath.empty())
                m_FieldPath += '.';
            m_FieldPath += step.name;
        }
        else
            m_FieldPath += Format("[%d]", step.index);
    }
    return false;
}

// On success the output is the complete stored form; after a refusal it may hold the part written
// so far.
bool StoredFormComposer::Compose(const TypeTreeNode& root, const std::vector<UInt8>& defaults, const json& fields,
                                 std::vector<UInt8>& out)
{
    m_Error.clear();
    m_FieldPath.clear();
    out.clear();
    Context c{defaults.data(), defaults.size(), 0, &out, {}};
    if (!fields.is_null() && !fields.is_object())
        return Fail(c, Format("\"fields\" must be an object of field names, not %s", JsonKind(fields)));
    // An empty object counts as no description, so the defaults are copied unchanged.
    const json* value = fields.is_object() && !fields.empty() ? &fields : nullptr;
    if (!Node(c, root, true, value, true))
        return false;
    // Leftover bytes mean that the tree and the defaults disagree, even though each single read
    // succeeded.
    if (c.inPos != c.inSize)
        return Fail(c, Format("the stored form of a fresh %s does not follow its type tree", root.m_Type.c_str()));
    return true;
}

// With hasDefault, the node's default starts at the current read position; without it, zeros stand
// in. A null value keeps the default. With write false the node is only read past, as for surplus
// default elements of an array.
bool StoredFormComposer::Node(Context& c, const TypeTreeNode& node, bool hasDefault, const json* value, bool write)
{
    bool ok;
    // The order matters: a reference also has children and would otherwise be taken for a
    // structure. A childless node of unknown type but positive size goes to Leaf, which refuses
    // it, while one without a size is an empty structure for Composite.
    if (node.m_IsArray)
        ok = Array(c, node, hasDefault, value, write);
    else if (IsReferenceNode(node))
        ok = Reference(c, node, hasDefault, value, write);
    else if (node.m_Children.empty() && (FindLeafType(node.m_Type) != nullptr || node.m_ByteSize > 0))
        ok = Leaf(c, node, hasDefault, value, write);
    else
        ok = Composite(c, node, hasDefault, value, write);
    if (!ok)
        return false;
    // The two positions are rounded up separately because a replaced string or array can differ in
    // length. With a 4-byte count, five default characters end at 9 and move to 12, while two
    // described ones end at 6 and are padded to 8.
    if (node.m_MetaFlag & kAlignBytesFlag)
    {
        // Padding counts from the start of the stored form, in both forms alike.
        if (hasDefault)
        {
            size_t aligned = (c.inPos + 3) & ~size_t(3);
            if (aligned > c.inSize)
                return Fail(c, "the stored form of a fresh object does not follow its type tree");
            c.inPos = aligned;
        }
        if (write)
            c.WriteZeros(((c.out->size() + 3) & ~size_t(3)) - c.out->size());
    }
    return true;
}

// Handles a structure. Without a value it copies, zeroes or skips the whole node; with one it
// takes an object keyed by child name or an array in child order.
bool StoredFormComposer::Composite(Context& c, const TypeTreeNode& node, bool hasDefault, const json* value,
                                   bool write)
{
    if (value == nullptr || !write)
    {
        if (IsFixedBlock(node))
        {
            const UInt8* data = nullptr;
            // The read happens only when there is a default; otherwise data stays null and zeros
            // are written below.
            if (hasDefault && (data = c.Read(size_t(node.m_ByteSize))) == nullptr)
                return Fail(c, "the stored form of a fresh object does not follow its type tree");
            if (write)
            {
                if (data)
                    c.Write(data, size_t(node.m_ByteSize));
                else
                    c.WriteZeros(size_t(node.m_ByteSize));
            }
            return true;
        }
        // A structure of varying length has to be walked child by child, since its extent shows
        // only in the counts stored inside it.
        for (const TypeTreeNode& child : node.m_Children)
            if (!Node(c, child, hasDefault, nullptr, write))
                return false;
        return true;
    }

    // The value passes straight to the array without a path step, so messages name the field
    // itself and not its inner "Array". Going through Node keeps the array's own alignment.
    if (IsArrayWrapper(node))
        return Node(c, node.m_Children.front(), hasDefault, value, write);

    if (value->is_object())
    {
        // Unknown names are looked for before any child is composed, since the loop over the
        // children below would silently pass them by.
        for (auto it = value->begin(); it != value->end(); ++it)
        {
            bool known = false;
            for (const TypeTreeNode& child : node.m_Children)
                known = known || child.m_Name == it.key();
            if (!known)
            {
                c.path.push_back({it.key().c_str(), 0});
                return Fail(c, Format("%s has no field \"%s\"", node.m_Type.c_str(), it.key().c_str()));
            }
        }
        // Follows the order of the tree and not of the JSON keys, because the stored form has no
        // names. A child that is not described gets a null value and keeps its default.
        for (const TypeTreeNode& child : node.m_Children)
        {
            auto found = value->find(child.m_Name);
            c.path.push_back({child.m_Name.c_str(), 0});
            if (!Node(c, child, hasDefault, found != value->end() ? &*found : nullptr, true))
                return false;
            c.path.pop_back();
        }
        return true;
    }

    // A 32-bit colour ("ColorRGBA" holding the one word "rgba") may be given as its four
    // bytes [r, g, b, a] besides the word.
    if (value->is_array() && value->size() == 4 && node.m_Type == "ColorRGBA" && node.m_Children.size() == 1 &&
        node.m_Children.front().m_Name == "rgba")
    {
        // This case comes before the general array form, which would refuse four values for a node
        // with one child. The first value lands in the lowest byte: [255, 0, 0, 255] becomes
        // 0xFF0000FF.
        UInt32 word = 0;
        for (size_t i = 0; i < 4; ++i)
        {
            const json& byte = (*value)[i];
            if (!byte.is_number_integer() || byte.get<long long>() < 0 || byte.get<long long>() > 255)
                return Fail(c, "a 32-bit colour takes four whole numbers from 0 to 255 [r, g, b, a], or its word");
            word |= UInt32(byte.get<long long>()) << (8 * i);
        }
        // Handing the word on as a JSON integer lets the child's own handler check and store it.
        const json packed = word;
        c.path.push_back({"rgba", 0});
        if (!Node(c, node.m_Children.front(), hasDefault, &packed, true))
            return false;
        c.path.pop_back();
        return true;
    }

    if (value->is_array())
    {
        // The count must match exactly; leaving fields out is possible only in the object form.
        if (value->size() != node.m_Children.size())
            return Fail(c, Format("%s takes %d values in order (%s), got %d", node.m_Type.c_str(),
                                  int(node.m_Children.size()),
                                  [&] {
                                      std::string names;
                                      for (const TypeTreeNode& child : node.m_Children)
                                          names += (names.empty() ? "" : ", ") + child.m_Name;
                                      return names;
                                  }()
                                      .c_str(),
                                  int(value->size())));
        // For children x, y and z, [1, 2, 3] gives x 1, y 2 and z 3. A JSON null in the list is a
        // value, not an omission: it clears a reference and is refused by a number.
        size_t i = 0;
        for (const TypeTreeNode& child : node.m_Children)
        {
            c.path.push_back({child.m_Name.c_str(), 0});
            if (!Node(c, child, hasDefault, &(*value)[i++], true))
                return false;
            c.path.pop_back();
        }
        return true;
    }

    return Fail(c, Format("expected the fields of %s as an object, got %s", node.m_Type.c_str(), JsonKind(*value)));
}

// An array is stored as a 32-bit count followed by its elements. A described array replaces the
// default one as a whole, though elements at the same index still take their missing fields from
// it.
bool StoredFormComposer::Array(Context& c, const TypeTreeNode& node, bool hasDefault, const json* value, bool write)
{
    if (node.m_Children.size() != 2)
        return Fail(c, Format("the type tree's array %s has no element type", node.m_Name.c_str()));
    const TypeTreeNode& element = node.m_Children.back();

    // Stays 0 without a default, so an array that is not described is then written as a count of 0
    // and no elements.
    SInt32 defaultCount = 0;
    if (hasDefault)
    {
        const UInt8* data = c.Read(sizeof(SInt32));
        if (data == nullptr)
            return Fail(c, "the stored form of a fresh object does not follow its type tree");
        std::memcpy(&defaultCount, data, sizeof(defaultCount));
        if (defaultCount < 0)
            return Fail(c, "the stored form of a fresh object does not follow its type tree");
    }

    // Elements without children and without padding after them lie back to back and can be copied
    // as one block. A 1-byte element with the align flag takes up to 4 bytes and must be visited
    // singly.
    bool plainElements = element.m_Children.empty() && element.m_ByteSize > 0 &&
                         (element.m_MetaFlag & kAlignBytesFlag) == 0;

    if (value == nullptr || !write)
    {
        if (write)
            c.Write(&defaultCount, sizeof(defaultCount));
        if (plainElements)
        {
            size_t bytes = size_t(defaultCount) * size_t(element.m_ByteSize);
            const UInt8* data = c.Read(bytes);
            if (defaultCount > 0 && data == nullptr)
                return Fail(c, "the stored form of a fresh object does not follow its type tree");
            if (write && bytes > 0)
                c.Write(data, bytes);
            return true;
        }
        // The elements can differ in length, so each is walked. They have defaults by definition,
        // as the count came from the fresh object.
        for (SInt32 i = 0; i < defaultCount; ++i)
            if (!Node(c, element, true, nullptr, write))
                return false;
        return true;
    }

    // A string's characters may be given as a JSON string.
    if (value->is_string() && element.m_Type == "char")
    {
        const std::string& text = value->get_ref<const std::string&>();
        if (text.size() > size_t(std::numeric_limits<SInt32>::max()))
            return Fail(c, "the string is too long");
        // size() counts bytes, not characters, so a letter of two UTF-8 bytes adds 2. No
        // terminator is stored.
        SInt32 count = SInt32(text.size());
        c.Write(&count, sizeof(count));
        c.Write(text.data(), text.size());
        // The default characters are passed over after the new ones are written; otherwise the
        // next field would be read from the middle of the old string.
        if (c.Read(size_t(defaultCount)) == nullptr && defaultCount > 0)
            return Fail(c, "the stored form of a fresh object does not follow its type tree");
        return true;
    }
    if (!value->is_array())
    {
        if (element.m_Type == "char")
            return Fail(c, Format("expected a string, got %s", JsonKind(*value)));
        return Fail(c, Format("expected an array, got %s", JsonKind(*value)));
    }
    if (value->size() > size_t(std::numeric_limits<SInt32>::max()))
        return Fail(c, "the array is too long");

    SInt32 count = SInt32(value->size());
    c.Write(&count, sizeof(count));
    // With one default element and two described, element 0 is laid over the default and element 1
    // over zeros. With three defaults and two described, the third is skipped by the loop after
    // this one.
    for (SInt32 i = 0; i < count; ++i)
    {
        c.path.push_back({nullptr, i});
        if (!Node(c, element, hasDefault && i < defaultCount, &(*value)[size_t(i)], true))
            return false;
        c.path.pop_back();
    }
    // The fresh object's further elements are passed over.
    for (SInt32 i = count; i < defaultCount; ++i)
        if (!Node(c, element, true, nullptr, false))
            return false;
    return true;
}

// Handles a reference, stored as two 32-bit words. A described target is looked up by its ID and
// must fit the class named in the node's type.
bool StoredFormComposer::Reference(Context& c, const TypeTreeNode& node, bool hasDefault, const json* value,
                                   bool write)
{
    SInt32 stored[2] = {0, 0};
    if (hasDefault)
    {
        const UInt8* data = c.Read(sizeof(stored));
        if (data == nullptr)
            return Fail(c, "the stored form of a fresh object does not follow its type tree");
        std::memcpy(stored, data, sizeof(stored));
    }
    // Returns only after the read above, so that skipping a reference still moves past its 8
    // bytes.
    if (!write)
        return true;
    if (value != nullptr)
    {
        // A described reference starts from zero, so JSON null clears the default, while a missing
        // field (a null pointer) keeps it.
        stored[0] = 0;
        stored[1] = 0;
        if (!value->is_null())
        {
            // The object must have "ref" as its single key; an extra key is refused rather than
            // ignored.
            auto ref = value->is_object() && value->size() == 1 ? value->find("ref") : value->end();
            if (!value->is_object() || ref == value->end() || !ref->is_string())
                return Fail(c, Format("expected a reference ({\"ref\": ID} or null), got %s", JsonKind(*value)));
            const std::string& id = ref->get_ref<const std::string&>();
            int instanceID = 0, classID = -1;
            std::string refusal;
            // The lookup may give its own reason; the general message is used only when it left
            // none.
            if (!m_Lookup.FindDescribedObject(id, instanceID, classID, refusal))
                return Fail(c, refusal.empty() ? Format("the reference names no object: \"%s\"", id.c_str()) : refusal);
            // Cuts off "PPtr<" and ">": of the 10 characters in "PPtr<Mesh>", the 4 from position
            // 5 remain.
            std::string targetName = node.m_Type.substr(5, node.m_Type.size() - 6);
            // A script field's reference names its managed class after a '$'.
            const bool scriptField = targetName.size() > 1 && targetName[0] == '$';
            if (scriptField)
                targetName.erase(0, 1);
            // An answer of -1 means that no class is known by this name. A known class is checked
            // by derivation; a script class is checked through the target behaviour's script.
            int targetClass = Object::StringToClassID(targetName);
            if ((targetClass != -1 && !Object::IsDerivedFromClassID(classID, targetClass)) ||
                (targetClass == -1 && scriptField && !IsBehaviourOfScriptClass(instanceID, targetName)))
                return Fail(c, Format("\"%s\" is a %s, which is no %s", id.c_str(),
                                      Object::ClassIDToString(classID).c_str(), targetName.c_str()));
            // The instance ID goes into the first word and the second stays 0.
            stored[0] = instanceID;
        }
    }
    c.Write(stored, sizeof(stored));
    return true;
}

// Handles a primitive. The buffer starts with the default or zeros, a described value overwrites
// it, and the one write at the end serves all cases.
bool StoredFormComposer::Leaf(Context& c, const TypeTreeNode& node, bool hasDefault, const json* value, bool write)
{
    const LeafType* type = FindLeafType(node.m_Type);
    if (type == nullptr || type->size != node.m_ByteSize)
        return Fail(c, Format("the type tree has a field of unknown type \"%s\"", node.m_Type.c_str()));

    // Eight bytes hold the largest type in the table.
    UInt8 bytes[8] = {};
    if (hasDefault)
    {
        const UInt8* data = c.Read(size_t(type->size));
        if (data == nullptr)
            return Fail(c, "the stored form of a fresh object does not follow its type tree");
        std::memcpy(bytes, data, size_t(type->size));
    }
    if (!write)
        return true;
    if (value != nullptr)
    {
        const json& v = *value;
        switch (type->kind)
        {
        case kLeafBool:
            // Only true and false are accepted here; the numbers 0 and 1 are refused.
            if (!v.is_boolean())
                return Fail(c, Format("expected true or false (bool), got %s", JsonKind(v)));
            bytes[0] = v.get<bool>() ? 1 : 0;
            break;
        case kLeafFloat:
        {
            // Whole numbers are accepted as well, so 1 works for a float field.
            if (!v.is_number())
                return Fail(c, Format("expected a number (%s), got %s", type->name, JsonKind(v)));
            double d = v.get<double>();
            if (type->size == 4)
            {
                // Checked before narrowing, because converting a double beyond the range of float
                // is undefined. A value of 1e39 is refused.
                if (d > FLT_MAX || d < -FLT_MAX)
                    return Fail(c, Format("%g is out of the range of float", d));
                float f = float(d);
                std::memcpy(bytes, &f, sizeof(f));
            }
            else
                std::memcpy(bytes, &d, sizeof(d));
            break;
        }
        case kLeafChar:
        case kLeafSigned:
        case kLeafUnsigned:
        {
            int bits = type->size * 8;
            if (type->kind == kLeafChar && v.is_string() && v.get_ref<const std::string&>().size() == 1)
            {
                bytes[0] = UInt8(v.get_ref<const std::string&>()[0]);
                break;
            }
            if (v.is_boolean() && (node.m_MetaFlag & kTreatIntegerValueAsBoolean))
            {
                // Clears the default first: over a stored 256, setting only the lowest byte would
                // give 257 for true.
                std::memset(bytes, 0, sizeof(bytes));
                bytes[0] = v.get<bool>() ? 1 : 0;
                break;
            }
            // The kind of the JSON number decides and not its value, so 1.0 is refused for an
            // integer field.
            if (!v.is_number_integer())
                return Fail(c, Format("expected an integer (%s), got %s", type->name, JsonKind(v)));
            // 128 bits hold the full ranges of both signed and unsigned 64-bit numbers, so one
            // comparison serves all sizes, and the shift by 64 bits below stays defined.
            __int128 number = v.is_number_unsigned() ? __int128(v.get<UInt64>()) : __int128(v.get<SInt64>());
            __int128 min, max;
            if (type->kind == kLeafUnsigned)
            {
                min = 0;
                max = (__int128(1) << bits) - 1;
            }
            else if (type->kind == kLeafChar)
            {
                // A char holds any byte, signed or not.
                min = -128;
                // Both -1 and 255 end up as the byte 0xFF.
                max = 255;
            }
            else
            {
                // For 16 bits this gives -32768 to 32767.
                min = -(__int128(1) << (bits - 1));
                max = (__int128(1) << (bits - 1)) - 1;
            }
            if (number < min || number > max)
                return Fail(c, Format("%s is out of the range of %s", v.dump().c_str(), type->name));
            // A negative number wraps modulo 2^64, which keeps its two's complement low bytes: -2
            // in a 2-byte field is stored as FE FF.
            UInt64 raw = UInt64(number);
            // Little-endian: the low bytes come first.
            for (int i = 0; i < type->size; ++i)
                bytes[i] = UInt8(raw >> (8 * i));
            break;
        }
        }
    }
    c.Write(bytes, size_t(type->size));
    return true;
}
