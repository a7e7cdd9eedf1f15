#pragma once
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

// A level's "objects" may insert a fragment: a group of objects written once in its own
// source and inserted under a prefix, such as
//     {"include": "Fragments/Lever.json", "prefix": "Level01/Lever",
//      "overrides": {"Weight/Rigidbody": {"m_Mass": 3}}}
// "include" names a source {"objects": [...]} relative to the content folder; its objects,
// which may include fragments of their own, take the ids "<prefix>/<id>", and every
// reference {"ref": id} among them that names an object of the fragment is renamed with
// them, so each insertion is a group of its own. References to other ids (assets, default
// resources) are left as they are. "overrides" gives, by the fragment's own ids, fields that
// replace or add to that object's fields; references in them are the including source's.
// An unknown fragment, an override of an object the fragment lacks, an include that leads
// back to itself and a malformed entry are refused with the source and the entry.

// Reads and parses a fragment source (relative to the content folder); false with the reason.
using FragmentLoader = std::function<bool(const std::string& name, nlohmann::json& root, std::string& error)>;

struct ExpandedObjects
{
    nlohmann::json objects = nlohmann::json::array();
    // Per object: empty for the source's own, else the fragment source it was written in.
    std::vector<std::string> origins;
};

// Replaces every include of the list by its objects; false with the refusal's text, which
// names the source and the entry.
bool ExpandFragments(const nlohmann::json& objects, const std::string& sourceName, const FragmentLoader& load,
                     ExpandedObjects& expanded, std::string& error);
