/*
 * Copies a content folder, then edits the copy's JSON files in place, dropping the MonoBehaviour
 * fields whose keys lack the m_ prefix. The source folder is only read.
 */
#include "Common/ScriptlessContent.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

std::string CopyContentWithoutScriptFields(const std::string& content, const std::string& folder)
{
    const fs::path copy = fs::path(folder) / "Content";
    fs::create_directories(copy);
    // Overwriting lets a second call use the same folder, though files left there by an earlier
    // copy remain.
    fs::copy(content, copy, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(copy))
    {
        if (!entry.is_regular_file() || entry.path().extension() != ".json")
            continue;
        // Sources may carry comments, as the builder allows.
        nlohmann::json source = nlohmann::json::parse(std::ifstream(entry.path()), nullptr, true, true);
        bool changed = false;
        for (const char* list : {"objects", "assets"})
        {
            // A file whose top level is not an object, or that lacks this list, has nothing to
            // strip.
            if (!source.is_object() || !source.contains(list))
                continue;
            for (nlohmann::json& object : source[list])
            {
                if (object.value("class", "") != "MonoBehaviour" || !object.contains("fields"))
                    continue;
                nlohmann::json& fields = object["fields"];
                for (auto it = fields.begin(); it != fields.end();)
                {
                    if (it.key().compare(0, 2, "m_") == 0)
                        ++it;
                    else
                    {
                        // erase returns the next element, so the iterator advances by itself only
                        // when a field is kept.
                        it = fields.erase(it);
                        changed = true;
                    }
                }
            }
        }
        // Untouched files keep their original text; a rewritten one loses its comments, which the
        // parser skipped.
        if (changed)
            std::ofstream(entry.path()) << source.dump(1);
    }
    return copy.string();
}
