/*
 * Turns a Wavefront OBJ or a JSON mesh description into the stored fields of a Mesh.
 * ComposeMeshGeometry drives it: it takes the compression level out of the entry's fields, finds
 * and reads the file, and has ObjReader or ReadMeshJson fill a Geometry. FillMesh then passes that
 * through the setters of a temporary engine mesh, so the engine's own checks decide what is
 * accepted, and StoredFields reads the result back as JSON. Steps report failure by returning
 * false with a message, and the caller adds the file name where the message lacks it.
 */
#include "Tools/DataBuilder/MeshSource.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"
#include "Tools/DataBuilder/SourcePaths.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <tuple>
#include <vector>

using nlohmann::json;
namespace fs = std::filesystem;

namespace
{
// The geometry as read, before the scratch mesh takes it.
struct Geometry
{
    // An empty channel means the file did not give it. Channels run parallel to the vertices:
    // entry i of each belongs to vertex i.
    std::vector<Vector3f> vertices, normals;
    std::vector<Vector4f> tangents;
    std::vector<Vector2f> uv, uv1;
    std::vector<ColorRGBA> colors;
    std::vector<BoneInfluence> boneWeights;
    std::vector<Matrix4x4f> bindPoses;
    // One sub-mesh: its indices point into the vertices of the whole geometry, not into a range of
    // its own. The OBJ reader makes triangle lists only; strips come from mesh JSON.
    struct Part
    {
        std::vector<uint32_t> indices;
        bool strip = false;
    };
    std::vector<Part> subMeshes;
};

// --- Wavefront OBJ ----------------------------------------------------------------------------

bool ParseNumber(const std::string& token, double& value)
{
    // Without this test an empty token would pass as 0: strtod would stop at the start, where the
    // terminating zero already stands.
    if (token.empty())
        return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so an old value would refuse a
    // good number.
    errno = 0;
    value = std::strtod(token.c_str(), &end);
    // The whole token must be used: "1.5x" stops at the x and is refused. strtod also reads "inf"
    // and "nan", which isfinite turns away.
    return *end == '\0' && errno == 0 && std::isfinite(value);
}

// Whole decimal numbers only, by the same tests as ParseNumber: "12" and "-3" pass, "1.0" stops at
// the point and is refused. Zero passes here and is refused by Resolve.
bool ParseIndex(const std::string& token, long& value)
{
    if (token.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(token.c_str(), &end, 10);
    return *end == '\0' && errno == 0;
}

// Reads an OBJ text in one pass. Positions, uvs and normals are collected as listed; each distinct
// combination of them that a face uses becomes one vertex of the output. Triangles are gathered by
// part name and reach the output only when the whole text has been read. The output is held by
// reference and must outlive the reader, and since the lists are kept between calls, a reader
// serves for one text.
class ObjReader
{
public:
    ObjReader(const std::string& name, Geometry& out) : m_Name(name), m_Out(out) {}

    bool Read(const std::string& text, std::string& error)
    {
        std::istringstream lines(text);
        std::string line;
        int number = 0;
        while (std::getline(lines, line))
        {
            // Counted before blank and comment lines are skipped, so the number in a message
            // matches the line in the file.
            ++number;
            const size_t comment = line.find('#');
            if (comment != std::string::npos)
                line.erase(comment);
            // Splitting at white space also drops the carriage return that a file with Windows
            // line ends leaves on each line.
            std::istringstream words(line);
            std::vector<std::string> tokens;
            for (std::string word; words >> word;)
                tokens.push_back(word);
            if (tokens.empty())
                continue;
            std::string problem;
            if (!Statement(tokens, problem))
            {
                error = Format("%s line %d: %s", m_Name.c_str(), number, problem.c_str());
                return false;
            }
        }
        // m_Parts is sorted by name, so m_Order supplies the order of first use, which fixes the
        // sub-mesh numbers.
        for (const std::string& name : m_Order)
            m_Out.subMeshes.push_back(std::move(m_Parts[name]));
        return true;
    }

private:
    // Zero can mark an absent uv or normal because Resolve never yields it. The tuple compares
    // member by member, which lets it serve as a map key.
    typedef std::tuple<long, long, long> Corner;  // position, uv, normal (0: none), from 1

    // Parses all the words after the keyword. The caller's array must hold "most" values: the
    // count is checked before the first one is written.
    bool Numbers(const std::vector<std::string>& tokens, size_t least, size_t most, double* values,
                 std::string& problem)
    {
        const size_t count = tokens.size() - 1;
        if (count < least || count > most)
        {
            problem = Format("\"%s\" takes %zu to %zu numbers, not %zu", tokens[0].c_str(), least, most, count);
            return false;
        }
        for (size_t i = 0; i < count; ++i)
            if (!ParseNumber(tokens[i + 1], values[i]))
            {
                problem = Format("\"%s\" is not a number", tokens[i + 1].c_str());
                return false;
            }
        return true;
    }

    bool Statement(const std::vector<std::string>& tokens, std::string& problem)
    {
        const std::string& keyword = tokens[0];
        // Numbers left out stay 0, so "vt 0.5" gives the uv (0.5, 0). Four is the largest count
        // asked for below.
        double v[4] = {0, 0, 0, 0};
        if (keyword == "v")
        {
            // A fourth number is allowed and must parse, but it is not used.
            if (!Numbers(tokens, 3, 4, v, problem))
                return false;
            m_Positions.push_back(Vector3f(float(v[0]), float(v[1]), float(v[2])));
            return true;
        }
        if (keyword == "vt")
        {
            if (!Numbers(tokens, 1, 3, v, problem))
                return false;
            m_UVs.push_back(Vector2f(float(v[0]), float(v[1])));
            return true;
        }
        if (keyword == "vn")
        {
            if (!Numbers(tokens, 3, 3, v, problem))
                return false;
            m_Normals.push_back(Vector3f(float(v[0]), float(v[1]), float(v[2])));
            return true;
        }
        if (keyword == "g" || keyword == "usemtl")
        {
            // The rest of the line is the name; a bare "g" returns to the default part.
            std::string name;
            // Words are joined by one space, so names that differ only in the spacing between
            // words are the same part.
            for (size_t i = 1; i < tokens.size(); ++i)
                name += (i > 1 ? " " : "") + tokens[i];
            // Only the name changes here. Face makes the part when a triangle needs it, so a name
            // without faces gives no sub-mesh. "g" and "usemtl" set the same name, and the later
            // one wins.
            m_Current = name;
            return true;
        }
        if (keyword == "f")
            return Face(tokens, problem);
        if (keyword == "o" || keyword == "s" || keyword == "mtllib")
            return true;
        // An unknown keyword is refused rather than skipped, so that geometry the reader cannot
        // handle does not go missing unnoticed.
        problem = Format("\"%s\" is no statement the mesh reader knows (v, vt, vn, f, g, usemtl, o, s, mtllib)",
                         keyword.c_str());
        return false;
    }

    // An OBJ index from 1, or negative from the end; 0 when absent.
    bool Resolve(const std::string& token, size_t count, const char* what, long& index, std::string& problem)
    {
        long value;
        if (!ParseIndex(token, value) || value == 0)
        {
            problem = Format("\"%s\" is no %s index", token.c_str(), what);
            return false;
        }
        // With 8 positions defined, -1 becomes 8 - 1 + 1 = 8, the latest, and -8 becomes 1. -9
        // gives 0 and fails the range test. The count is that of the moment, so a face can use
        // only what stands above it.
        const long resolved = value < 0 ? long(count) + value + 1 : value;
        if (resolved < 1 || resolved > long(count))
        {
            problem = Format("the %s index %ld is out of range (%zu are defined)", what, value, count);
            return false;
        }
        index = resolved;
        return true;
    }

    // Splits each corner into its indices, resolves them, finds or makes the vertex, then adds the
    // triangles to the current part. Triangles are added after all corners have passed, though
    // vertices made for earlier corners stay in the output on a refusal; the caller then drops the
    // whole geometry.
    bool Face(const std::vector<std::string>& tokens, std::string& problem)
    {
        if (tokens.size() < 4)
        {
            problem = Format("a face of %zu corners: a face needs at least 3", tokens.size() - 1);
            return false;
        }
        std::vector<uint32_t> corners;
        for (size_t i = 1; i < tokens.size(); ++i)
        {
            const std::string& token = tokens[i];
            std::string parts[3];
            size_t part = 0;
            for (char c : token)
            {
                if (c == '/')
                {
                    // "1//3" leaves the middle part empty, which means no uv. A third slash, as in
                    // "1/2/3/4", raises part to 3; the loop must stop there, before it writes past
                    // the array.
                    if (++part > 2)
                        break;
                }
                else
                    parts[part] += c;
            }
            if (part > 2 || parts[0].empty())
            {
                problem = Format("the corner \"%s\" is not v, v/vt, v//vn or v/vt/vn", token.c_str());
                return false;
            }
            Corner corner{0, 0, 0};
            if (!Resolve(parts[0], m_Positions.size(), "position", std::get<0>(corner), problem))
                return false;
            if (!parts[1].empty() && !Resolve(parts[1], m_UVs.size(), "texture coordinate", std::get<1>(corner), problem))
                return false;
            if (!parts[2].empty() && !Resolve(parts[2], m_Normals.size(), "normal", std::get<2>(corner), problem))
                return false;
            // Every corner of the file gives the same channels, so that each has one per vertex.
            const int kinds = (std::get<1>(corner) != 0 ? 1 : 0) | (std::get<2>(corner) != 0 ? 2 : 0);
            // The first corner of the file sets the pattern: 0 for positions alone, 1 with uv, 2
            // with normals, 3 with both. Mixing them would leave uv or normals shorter than the
            // vertices, and entry i would no longer belong to vertex i.
            if (m_Kinds == -1)
                m_Kinds = kinds;
            else if (kinds != m_Kinds)
            {
                problem = Format("the corner \"%s\" gives other channels than the corners before it: channels of "
                                 "unequal length",
                                 token.c_str());
                return false;
            }
            // Corners share a vertex only if all three indices agree. A cube with 8 positions and
            // 6 face normals therefore gives 24 vertices, three at each position, which keeps its
            // edges hard.
            auto found = m_Vertices.find(corner);
            if (found == m_Vertices.end())
            {
                // The limit counts distinct vertices, so a mesh that is exactly full may still
                // have more faces over the vertices it has.
                if (m_Out.vertices.size() >= size_t(Mesh::kMaxVertexCount))
                {
                    problem = Format("more than %d vertices", int(Mesh::kMaxVertexCount));
                    return false;
                }
                const Vector3f& p = m_Positions[size_t(std::get<0>(corner) - 1)];
                // Normals below are mirrored in z as well, or the light would fall on them from
                // the wrong side.
                m_Out.vertices.push_back(Vector3f(p.x, p.y, -p.z));
                if (std::get<1>(corner) != 0)
                    m_Out.uv.push_back(m_UVs[size_t(std::get<1>(corner) - 1)]);
                if (std::get<2>(corner) != 0)
                {
                    const Vector3f& n = m_Normals[size_t(std::get<2>(corner) - 1)];
                    m_Out.normals.push_back(Vector3f(n.x, n.y, -n.z));
                }
                // The vertex was just added, so its index is the new size less one.
                found = m_Vertices.emplace(corner, uint32_t(m_Out.vertices.size() - 1)).first;
            }
            corners.push_back(found->second);
        }
        // Must come before the lookup below, which creates the part: after that the name would
        // never be found missing and never enter m_Order.
        if (m_Parts.find(m_Current) == m_Parts.end())
            m_Order.push_back(m_Current);
        // A name used again later continues the part it began, so one name gives one sub-mesh
        // however its faces are scattered. For corners a, b, c, d the loop adds a c b, then a d c.
        std::vector<uint32_t>& indices = m_Parts[m_Current].indices;
        // Fanned from the first corner; z negated mirrors the faces, so each is wound back.
        for (size_t i = 1; i + 1 < corners.size(); ++i)
            indices.insert(indices.end(), {corners[0], corners[i + 1], corners[i]});
        return true;
    }

    std::string m_Name;
    Geometry& m_Out;
    std::vector<Vector3f> m_Positions, m_Normals;
    std::vector<Vector2f> m_UVs;
    std::map<Corner, uint32_t> m_Vertices;
    // The channels a corner gives, as bits: 1 for uv, 2 for normals. -1 until the first corner is
    // read.
    int m_Kinds = -1;
    // Empty until the first "g" or "usemtl"; faces before that go to a part with the empty name.
    std::string m_Current;
    std::vector<std::string> m_Order;
    std::map<std::string, Geometry::Part> m_Parts;
};

// --- Mesh JSON ---------------------------------------------------------------------------------

bool ReadFloats(const json& value, size_t count, float* out)
{
    // The length must match exactly. Callers rely on this, since "out" has room for "count" floats
    // and no more.
    if (!value.is_array() || value.size() != count)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        if (!value[i].is_number())
            return false;
        out[i] = value[i].get<float>();
    }
    return true;
}

// Reads an optional array of vectors. T must be made of exactly "components" floats with nothing
// between them, because the numbers are written straight over the element. On a refusal the output
// may be partly filled.
template<class T>
bool ReadVectors(const json& root, const char* key, size_t components, std::vector<T>& out, std::string& problem)
{
    auto found = root.find(key);
    // An absent key is no error: the channel stays empty, which counts as not given.
    if (found == root.end())
        return true;
    if (!found->is_array())
    {
        problem = Format("\"%s\" must be an array", key);
        return false;
    }
    out.resize(found->size());
    for (size_t i = 0; i < found->size(); ++i)
        if (!ReadFloats((*found)[i], components, reinterpret_cast<float*>(&out[i])))
        {
            problem = Format("\"%s\"[%zu] must be an array of %zu numbers", key, i, components);
            return false;
        }
    return true;
}

bool ReadIndices(const json& value, std::vector<uint32_t>& out)
{
    if (!value.is_array())
        return false;
    for (const json& index : value)
    {
        // Only the width of uint32_t is checked here; whether a vertex exists is checked in
        // FillMesh, once their number is known. An integer too large for long long turns negative
        // in the conversion and is refused too.
        if (!index.is_number_integer() || index.get<long long>() < 0 || index.get<long long>() > 0xFFFFFFFFll)
            return false;
        out.push_back(uint32_t(index.get<long long>()));
    }
    return true;
}

// Fills the geometry from the description. The values are taken as they stand, with no mirroring
// or rewinding as for OBJ. Shapes and types are checked here, while lengths of channels and ranges
// of indices are left to FillMesh.
bool ReadMeshJson(const std::string& name, const std::string& text, Geometry& out, std::string& error)
{
    json root;
    try
    {
        root = json::parse(text);
    }
    catch (const json::parse_error& e)
    {
        error = Format("%s: %s", name.c_str(), e.what());
        return false;
    }
    std::string problem;
    // Wraps the text in "problem" with the file name, so "problem" must be set before the call. It
    // returns false so that callers can return it directly.
    auto refuse = [&] {
        error = Format("%s: %s", name.c_str(), problem.c_str());
        return false;
    };
    if (!root.is_object())
    {
        problem = "a mesh description must be an object";
        return refuse();
    }
    static const char* const kKeys[] = {"vertices", "normals", "tangents",    "uv",       "uv1",
                                        "colors",   "boneWeights", "bindPoses", "subMeshes"};
    // A misspelt key such as "normal" would otherwise be ignored and its channel silently lost.
    for (auto it = root.begin(); it != root.end(); ++it)
        if (std::find_if(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return it.key() == k; }) ==
            std::end(kKeys))
        {
            problem = Format("unknown key \"%s\"", it.key().c_str());
            return refuse();
        }
    if (!ReadVectors(root, "vertices", 3, out.vertices, problem) ||
        !ReadVectors(root, "normals", 3, out.normals, problem) ||
        !ReadVectors(root, "tangents", 4, out.tangents, problem) || !ReadVectors(root, "uv", 2, out.uv, problem) ||
        !ReadVectors(root, "uv1", 2, out.uv1, problem) || !ReadVectors(root, "colors", 4, out.colors, problem))
        return refuse();

    auto weights = root.find("boneWeights");
    if (weights != root.end())
    {
        if (!weights->is_array())
        {
            problem = "\"boneWeights\" must be an array";
            return refuse();
        }
        for (size_t i = 0; i < weights->size(); ++i)
        {
            const json& w = (*weights)[i];
            BoneInfluence influence;
            std::vector<uint32_t> bones;
            // Two keys at most and both present means no others. The tests run in this order
            // because reading a member by name from a constant JSON value requires that it exists.
            const bool ok = w.is_object() && w.size() == 2 && w.contains("weight") && w.contains("boneIndex") &&
                            ReadFloats(w["weight"], 4, influence.weight) && ReadIndices(w["boneIndex"], bones) &&
                            bones.size() == 4;
            if (!ok)
            {
                problem = Format("\"boneWeights\"[%zu] must be {\"weight\": [4 numbers], \"boneIndex\": [4 whole "
                                 "numbers]}",
                                 i);
                return refuse();
            }
            for (int k = 0; k < 4; ++k)
                influence.boneIndex[k] = int32_t(bones[size_t(k)]);
            out.boneWeights.push_back(influence);
        }
    }

    auto poses = root.find("bindPoses");
    if (poses != root.end())
    {
        if (!poses->is_array())
        {
            problem = "\"bindPoses\" must be an array";
            return refuse();
        }
        for (size_t i = 0; i < poses->size(); ++i)
        {
            float e[16];
            if (!ReadFloats((*poses)[i], 16, e))
            {
                problem = Format("\"bindPoses\"[%zu] must be 16 numbers, row by row", i);
                return refuse();
            }
            Matrix4x4f m;
            // The numbers come row by row: row 1, column 3 is e[7]. Going through Get keeps this
            // independent of how the matrix lays out its memory.
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    m.Get(r, c) = e[r * 4 + c];
            out.bindPoses.push_back(m);
        }
    }

    auto parts = root.find("subMeshes");
    if (parts != root.end())
    {
        if (!parts->is_array())
        {
            problem = "\"subMeshes\" must be an array";
            return refuse();
        }
        for (size_t i = 0; i < parts->size(); ++i)
        {
            const json& part = (*parts)[i];
            Geometry::Part read;
            // Exactly one key is allowed, so a part cannot be both list and strip, and begin()
            // below is sure to be the array just recognised.
            const bool list = part.is_object() && part.size() == 1 && part.contains("triangles");
            const bool strip = part.is_object() && part.size() == 1 && part.contains("strip");
            if ((!list && !strip) || !ReadIndices(part.begin().value(), read.indices))
            {
                problem = Format("\"subMeshes\"[%zu] must be {\"triangles\": [indices]} or {\"strip\": [indices]}", i);
                return refuse();
            }
            read.strip = strip;
            out.subMeshes.push_back(std::move(read));
        }
    }
    return true;
}

// --- The scratch mesh ------------------------------------------------------------------------------

// The log's records while alive: the mesh's setters say why they refuse through it.
class SetterMessages
{
public:
    // Takes over the process's log callback until destroyed. s_Active holds a single object, so
    // two of these must not be alive at once.
    SetterMessages() : m_Previous(GetLogCallback())
    {
        s_Active = this;
        SetLogCallback(&Record, false);
    }
    ~SetterMessages()
    {
        // The old callback returns first, so that Record is no longer installed when s_Active
        // becomes null.
        SetLogCallback(m_Previous, false);
        s_Active = nullptr;
    }
    std::string Last() const { return m_Last.empty() ? "the mesh refused it" : m_Last; }

private:
    // Static, as the callback receives no object; s_Active leads back to the one alive. Each
    // message replaces the one before.
    static void Record(const std::string& message, const std::string&, int)
    {
        if (s_Active)
            s_Active->m_Last = message;
    }
    static inline SetterMessages* s_Active = nullptr;
    LogCallback m_Previous;
    std::string m_Last;
};

// Owns the temporary mesh, so that each return of ComposeMeshGeometry destroys it. It must not be
// copied, or both copies would destroy the same mesh.
struct ScratchMesh
{
    ScratchMesh() : mesh(static_cast<Mesh*>(Object::CreateByClassID(ClassID(Mesh)))) {}
    ~ScratchMesh() { DestroySingleObject(mesh); }
    Mesh* mesh;
};

json Vector(const Vector3f& v)
{
    return json::array({v.x, v.y, v.z});
}

json Box(const AABB& box)
{
    return json{{"m_Center", Vector(box.m_Center)}, {"m_Extent", Vector(box.m_Extent)}};
}

// The reverse of ReadVectors, with the same demand on T: at least "components" floats, packed from
// its start.
template<class T>
json Floats(const Mesh::Array<T>& values, size_t components)
{
    json out = json::array();
    for (const T& value : values)
    {
        const float* f = reinterpret_cast<const float*>(&value);
        out.push_back(json(std::vector<float>(f, f + components)));
    }
    return out;
}

// The geometry through the mesh's setters; false with the setter's message.
bool FillMesh(const Geometry& g, Mesh& mesh, std::string& problem)
{
    // Must be alive before the first setter runs, as "check" takes the reason for a refusal from
    // it.
    SetterMessages messages;
    auto check = [&](bool ok, const char* what) {
        if (!ok)
            problem = Format("%s: %s", what, messages.Last().c_str());
        return ok;
    };
    const int n = int(g.vertices.size());
    // Positions go first because the other channels are measured against their number.
    if (!check(mesh.SetVertices(g.vertices.data(), n), "\"vertices\""))
        return false;
    // A channel given must match the positions in number: the setters say so when not.
    if (!check(mesh.SetNormals(g.normals.data(), int(g.normals.size())), "\"normals\"") ||
        !check(mesh.SetTangents(g.tangents.data(), int(g.tangents.size())), "\"tangents\"") ||
        !check(mesh.SetUV(g.uv.data(), int(g.uv.size())), "\"uv\"") ||
        !check(mesh.SetUV1(g.uv1.data(), int(g.uv1.size())), "\"uv1\"") ||
        !check(mesh.SetColors(g.colors.data(), int(g.colors.size())), "\"colors\"") ||
        !check(mesh.SetBoneWeights(g.boneWeights.data(), int(g.boneWeights.size())), "\"boneWeights\""))
        return false;
    mesh.SetBindPoses(g.bindPoses.data(), int(g.bindPoses.size()));

    // Indices stay 16-bit: every vertex of a mesh is reachable by them.
    mesh.SetSubMeshCount(std::max<int>(1, int(g.subMeshes.size())));
    for (size_t i = 0; i < g.subMeshes.size(); ++i)
    {
        const Geometry::Part& part = g.subMeshes[i];
        // Checked before SetIndices, while the indices are still 32 bits wide and the message can
        // say which one is wrong. With 4 vertices, 0 to 3 pass and 4 is refused.
        for (size_t k = 0; k < part.indices.size(); ++k)
            if (part.indices[k] >= uint32_t(n))
            {
                problem = Format("\"subMeshes\"[%zu]: the index %u (at %zu) is out of range (%d vertices)", i,
                                 part.indices[k], k, n);
                return false;
            }
        const std::string what = Format("\"subMeshes\"[%zu]", i);
        if (!check(mesh.SetIndices(part.indices.data(), int(part.indices.size()), int(i),
                                   part.strip ? kIndicesTriangleStrip : 0),
                   what.c_str()))
            return false;
    }
    // Both results are worked out from the vertices and indices, so they come after all sub-meshes
    // are set.
    mesh.RecalculateBounds();
    // Mesh colliders cook these.
    mesh.RecalculateCollisionTriangles();
    return true;
}

// Reads the mesh back under the names of its stored fields. It copies everything, so the result
// does not depend on the mesh, which is destroyed soon after.
json StoredFields(const Mesh& mesh)
{
    json fields;
    json subMeshes = json::array();
    for (int i = 0; i < mesh.GetSubMeshCount(); ++i)
    {
        const SubMesh& s = mesh.GetSubMesh(i);
        subMeshes.push_back(json{{"firstByte", s.firstByte},       {"indexCount", s.indexCount},
                                 {"isTriStrip", s.isTriStrip},     {"triangleCount", s.triangleCount},
                                 {"firstVertex", s.firstVertex},   {"vertexCount", s.vertexCount},
                                 {"localAABB", Box(s.localAABB)}});
    }
    fields["m_SubMeshes"] = std::move(subMeshes);
    fields["m_IndexBuffer"] = std::vector<uint8_t>(mesh.GetIndexBuffer().begin(), mesh.GetIndexBuffer().end());
    fields["m_Vertices"] = Floats(mesh.GetVertices(), 3);
    json skin = json::array();
    // One flat row of eight for each vertex: four weights, then the four bone indices in the same
    // order.
    for (const BoneInfluence& b : mesh.GetSkin())
        skin.push_back(json::array({b.weight[0], b.weight[1], b.weight[2], b.weight[3], b.boneIndex[0], b.boneIndex[1],
                                    b.boneIndex[2], b.boneIndex[3]}));
    fields["m_Skin"] = std::move(skin);
    json poses = json::array();
    for (const Matrix4x4f& m : mesh.GetBindPose())
    {
        json e = json::array();
        // Row by row, the same order in which ReadMeshJson takes them.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                e.push_back(m.Get(r, c));
        poses.push_back(std::move(e));
    }
    fields["m_BindPose"] = std::move(poses);
    fields["m_UV"] = Floats(mesh.GetUV(), 2);
    fields["m_UV1"] = Floats(mesh.GetUV1(), 2);
    fields["m_Tangents"] = Floats(mesh.GetTangents(), 4);
    fields["m_Normals"] = Floats(mesh.GetNormals(), 3);
    fields["m_LocalAABB"] = Box(mesh.GetBounds());
    json colors = json::array();
    // Packed into one number with red in the lowest byte: r 255, g 128, b 0, a 255 gives
    // 0xFF0080FF. The widening to uint32_t comes before the shifts so that alpha cannot reach a
    // sign bit.
    for (const ColorRGBA32& c : mesh.GetColors())
        colors.push_back(json{{"rgba", uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24}});
    fields["m_Colors"] = std::move(colors);
    fields["m_CollisionTriangles"] =
        std::vector<uint32_t>(mesh.GetCollisionTriangles().begin(), mesh.GetCollisionTriangles().end());
    fields["m_CollisionVertexCount"] = mesh.GetCollisionVertexCount();
    return fields;
}

}

bool ComposeMeshGeometry(int classID, const std::string& contentFolder, const std::string& sourceName,
                         const json& geometry, const json* fields, const MeshBuildSteps& steps, MeshGeometry& out,
                         std::string& field, std::string& error)
{
    // Names the field at fault for the caller. It stays empty when the refusal concerns the class
    // rather than a field.
    field.clear();
    if (classID != ClassID(Mesh))
    {
        error = "only a Mesh takes its geometry from a file";
        return false;
    }
    out.fields = fields != nullptr ? *fields : json::object();
    auto level = out.fields.find("m_MeshCompression");
    if (level != out.fields.end())
    {
        // The type is tested first, so the conversions only ever see an integer: 2.0 or "2" is
        // refused, not converted.
        if (!level->is_number_integer() || level->get<long long>() < 0 || level->get<long long>() > 3)
        {
            field = "m_MeshCompression";
            error = "0 stores the mesh plain, 1 to 3 compress it";
            return false;
        }
        out.compression = level->get<int>();
        // The iterator is invalid after this, so the level is read out before. Without the key,
        // out.compression keeps the value it came with.
        out.fields.erase(level);
    }

    // Set ahead of the checks, so that each refusal from here on is laid to the geometry.
    field = "geometry";
    // is_string must come first: get_ref throws on a value of another type.
    const bool obj = geometry.is_string() && EndsWith(geometry.get_ref<const std::string&>(), ".obj");
    const bool meshJson = geometry.is_string() && EndsWith(geometry.get_ref<const std::string&>(), ".mesh.json");
    if (!obj && !meshJson)
    {
        error = "\"geometry\" must name a .obj or .mesh.json file beside the source";
        return false;
    }
    const std::string& name = geometry.get_ref<const std::string&>();
    fs::path path;
    if (!ResolveBesideSource(contentFolder, sourceName, name, path))
    {
        error = Format("the geometry \"%s\" is outside the content folder", name.c_str());
        return false;
    }
    // Binary, so the readers get the bytes of the file unchanged on every platform.
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = Format("the geometry \"%s\" cannot be read (%s)", name.c_str(), path.c_str());
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    Geometry read;
    // Both branches are negated, so true means failure. The readers have already put the file name
    // into "error".
    if (obj ? !ObjReader(name, read).Read(text, error) : !ReadMeshJson(name, text, read, error))
        return false;
    ScratchMesh scratch;
    std::string problem;
    if (!FillMesh(read, *scratch.mesh, problem))
    {
        error = Format("%s: %s", name.c_str(), problem.c_str());
        return false;
    }
    // These change the scratch mesh itself, so they must run before StoredFields takes its copy.
    if (steps.recalculateNormals)
        scratch.mesh->RecalculateNormals();
    if (steps.optimize)
        scratch.mesh->Optimize();
    out.builderFields = StoredFields(*scratch.mesh);
    // Success leaves no field named, undoing the "geometry" set above.
    field.clear();
    return true;
}
