/*
 * Flattens a list of objects in which an include entry stands for all the objects of another
 * source. Expand copies plain entries and hands each include to Include, which loads the fragment,
 * runs Expand on its list, and then prefixes the IDs, renames references and applies overrides
 * before it appends the result. Inner includes are thus finished first, and prefixes build up from
 * the inside out, as in "Level01/Lever/Weight". The stack of open fragments serves both to find
 * cycles and to record where each object was written.
 */
#include "Tools/DataBuilder/FragmentSource.h"
#include "Runtime/Utilities/StringUtility.h"

#include <filesystem>
#include <map>
#include <set>

using nlohmann::json;
namespace fs = std::filesystem;

namespace
{
// Carries the state of one expansion: the fragments already read and those now open.
class Expander
{
public:
    explicit Expander(const FragmentLoader& load) : m_Load(load) {}

    bool Expand(const json& objects, const std::string& sourceName, ExpandedObjects& out, std::string& error);

private:
    bool Include(const json& entry, const std::string& where, ExpandedObjects& out, std::string& error);
    const json* Load(const std::string& name, const std::string& where, std::string& error);

    // Only a reference to the caller's loader, which must therefore outlive the expander.
    const FragmentLoader& m_Load;
    // Parsed fragments by normalized name, kept unchanged so that each insertion starts from the
    // original. Include holds a pointer to an entry while nested includes add more; a map keeps
    // its entries in place, which a container that moves them would not.
    std::map<std::string, json> m_Loaded;
    // The fragments being expanded, outermost first: an include of one of them is a cycle.
    std::vector<std::string> m_Stack;
};

// Renames, in place, every reference that names one of the ids.
void RenameReferences(json& value, const std::set<std::string>& ids, const std::string& prefix)
{
    if (value.is_object())
    {
        auto ref = value.find("ref");
        // Only an object whose single key is "ref" counts as a reference; one with further keys is
        // searched like any other value.
        if (value.size() == 1 && ref != value.end() && ref->is_string())
        {
            // The set holds the IDs from before the prefixing. With prefix "L1", a reference to
            // "Arm" becomes "L1/Arm" if the fragment has an "Arm", and otherwise stays as it is.
            if (ids.count(ref->get_ref<const std::string&>()) != 0)
                *ref = prefix + "/" + ref->get<std::string>();
            return;
        }
        for (auto& item : value.items())
            RenameReferences(item.value(), ids, prefix);
    }
    else if (value.is_array())
    {
        for (json& item : value)
            RenameReferences(item, ids, prefix);
    }
}

bool Expander::Expand(const json& objects, const std::string& sourceName, ExpandedObjects& out, std::string& error)
{
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const json& entry = objects[i];
        if (entry.is_object() && entry.contains("include"))
        {
            if (!Include(entry, Format("%s: objects[%d]", sourceName.c_str(), int(i)), out, error))
                return false;
            continue;
        }
        out.objects.push_back(entry);
        // One origin is added per object, so that both lists keep the same length and order. The
        // top of the stack is the fragment whose list is being walked.
        out.origins.push_back(m_Stack.empty() ? std::string() : m_Stack.back());
    }
    return true;
}

// Answers the parsed fragment, reading it only the first time, or null with the error set. The
// loader's reason is placed right after the fragment's name, so it should read as the rest of that
// sentence.
const json* Expander::Load(const std::string& name, const std::string& where, std::string& error)
{
    auto found = m_Loaded.find(name);
    if (found != m_Loaded.end())
        return &found->second;
    json root;
    std::string reason;
    if (!m_Load(name, root, reason))
    {
        error = Format("%s: the fragment \"%s\" %s", where.c_str(), name.c_str(), reason.c_str());
        return nullptr;
    }
    if (!root.is_object())
    {
        error = Format("%s: the fragment \"%s\" must be an object with \"objects\"", where.c_str(), name.c_str());
        return nullptr;
    }
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key() != "objects" || !it.value().is_array())
        {
            error = Format("%s: the fragment \"%s\" has \"%s\"; a fragment has only \"objects\", an array",
                           where.c_str(), name.c_str(), it.key().c_str());
            return nullptr;
        }
    return &m_Loaded.emplace(name, std::move(root)).first->second;
}

bool Expander::Include(const json& entry, const std::string& where, ExpandedObjects& out, std::string& error)
{
    for (auto it = entry.begin(); it != entry.end(); ++it)
        if (it.key() != "include" && it.key() != "prefix" && it.key() != "overrides")
        {
            error = Format("%s: unknown key \"%s\" in an include (it has \"include\", \"prefix\" and \"overrides\")",
                           where.c_str(), it.key().c_str());
            return false;
        }
    const json& include = entry["include"];
    // Normalizing first gives one name to "A/../Lever.json" and "Lever.json", which the cache and
    // the cycle check rely on. It also brings an escape to the front: "A/../../B.json" becomes
    // "../B.json" and is refused. A value that is not a string becomes the empty path and is
    // refused with it.
    const fs::path path = include.is_string() ? fs::path(include.get<std::string>()).lexically_normal() : fs::path();
    if (path.empty() || path.is_absolute() || *path.begin() == "..")
    {
        error = where + ": \"include\" must name a fragment source inside the content folder";
        return false;
    }
    const std::string name = path.generic_string();
    auto prefix = entry.find("prefix");
    if (prefix == entry.end() || !prefix->is_string() || prefix->get_ref<const std::string&>().empty())
    {
        error = Format("%s: the include of \"%s\" needs a \"prefix\", a non-empty string", where.c_str(), name.c_str());
        return false;
    }
    const std::string& prefixText = prefix->get_ref<const std::string&>();
    const std::string described = Format("%s (\"%s\" as \"%s\")", where.c_str(), name.c_str(), prefixText.c_str());
    // Looked up before loading and expanding, or a cycle would recurse without end. If A includes
    // B and B includes A, the stack is A, B and the message reads "A -> B -> A".
    for (size_t k = 0; k < m_Stack.size(); ++k)
        if (m_Stack[k] == name)
        {
            std::string chain;
            for (size_t j = k; j < m_Stack.size(); ++j)
                chain += m_Stack[j] + " -> ";
            error = Format("%s: an include cycle: %s%s", described.c_str(), chain.c_str(), name.c_str());
            return false;
        }
    const json* root = Load(name, where, error);
    if (root == nullptr)
        return false;

    // A list of its own, so that the renaming and overrides below touch this insertion alone and
    // not the objects already in out.
    ExpandedObjects inner;
    m_Stack.push_back(name);
    const bool expanded = Expand((*root)["objects"], name, inner, error);
    // Taken off before the result is looked at, so the stack is balanced on failure as well.
    m_Stack.pop_back();
    if (!expanded)
        return false;

    // Gathered in full before anything is renamed, because a reference may name an object further
    // down the list. Objects of nested includes are here under their prefixed IDs, so overrides
    // can reach them too.
    std::set<std::string> ids;
    for (const json& object : inner.objects)
        if (object.is_object() && object.contains("id") && object["id"].is_string())
            ids.insert(object["id"].get<std::string>());
    for (json& object : inner.objects)
    {
        if (!object.is_object())
            continue;
        if (auto id = object.find("id"); id != object.end() && id->is_string())
            *id = prefixText + "/" + id->get<std::string>();
        if (auto fields = object.find("fields"); fields != object.end())
            RenameReferences(*fields, ids, prefixText);
    }

    // Applied after the renaming, so that references in overrides keep the meaning they have in
    // the including source. If that source is a fragment itself, its own insertion renames them
    // later.
    if (auto overrides = entry.find("overrides"); overrides != entry.end())
    {
        if (!overrides->is_object())
        {
            error = described + ": \"overrides\" must be an object of fields by the fragment's ids";
            return false;
        }
        for (auto it = overrides->begin(); it != overrides->end(); ++it)
        {
            if (ids.count(it.key()) == 0)
            {
                error = Format("%s, override \"%s\": the fragment has no object of that id", described.c_str(),
                               it.key().c_str());
                return false;
            }
            if (!it.value().is_object())
            {
                error = Format("%s, override \"%s\": must be an object of stored field names", described.c_str(),
                               it.key().c_str());
                return false;
            }
            const std::string target = prefixText + "/" + it.key();
            for (json& object : inner.objects)
            {
                // An object without an ID yields null here, which never equals the target.
                if (!object.is_object() || object.value("id", json()) != target)
                    continue;
                // The lookup adds a null entry when the object has no fields, and the next step
                // turns it into an empty object.
                json& fields = object["fields"];
                if (fields.is_null())
                    fields = json::object();
                if (!fields.is_object())
                {
                    error = Format("%s, override \"%s\": the object's \"fields\" is not an object", described.c_str(),
                                   it.key().c_str());
                    return false;
                }
                // Each named field is replaced whole and not merged: an override that gives only
                // "x" of a nested value drops its other parts.
                for (auto field = it.value().begin(); field != it.value().end(); ++field)
                    fields[field.key()] = field.value();
            }
        }
    }

    for (size_t k = 0; k < inner.objects.size(); ++k)
    {
        out.objects.push_back(std::move(inner.objects[k]));
        out.origins.push_back(inner.origins[k]);
    }
    return true;
}
}

bool ExpandFragments(const json& objects, const std::string& sourceName, const FragmentLoader& load,
                     ExpandedObjects& expanded, std::string& error)
{
    // Results of an earlier call are dropped first. After a refusal the list may hold the entries
    // that came before the fault.
    expanded = ExpandedObjects();
    Expander expander(load);
    return expander.Expand(objects, sourceName, expanded, error);
}
