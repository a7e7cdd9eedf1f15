/*
 * Turns shader texts into small integers and holds a few process-wide shader settings. Tag and
 * keyword lookups both find or add: an unknown text takes the table's current size as its number,
 * so numbers stay dense and keep their meaning until that table is cleaned up. Keyword numbers
 * double as bit positions in the global mask, which is why that table stops growing. Nothing here
 * takes a lock, so callers have to serialise access.
 */
#include "Runtime/Shaders/ShaderTags.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

// Indexed by ShaderLightMode, so the order must match that enum.
const char* const kLightModeNames[kLightModeCount] = {"ALWAYS",      "VERTEX",       "VERTEXLM",     "VERTEXLMRGBM",
                                                      "FORWARDBASE", "FORWARDADD",   "PREPASSBASE",  "PREPASSFINAL",
                                                      "SHADOWCASTER", "SHADOWCOLLECTOR"};

namespace
{
struct CaseInsensitiveLess
{
    bool operator()(const std::string& a, const std::string& b) const
    {
        const size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i)
        {
            // The cast matters: tolower is undefined for negative char values other than EOF.
            const int ca = std::tolower(static_cast<unsigned char>(a[i]));
            const int cb = std::tolower(static_cast<unsigned char>(b[i]));
            if (ca != cb)
                return ca < cb;
        }
        return a.size() < b.size();
    }
};

std::map<std::string, int, CaseInsensitiveLess>& TagRegistry()
{
    // Built on first use, so static initialisers elsewhere can register tags in any order.
    static std::map<std::string, int, CaseInsensitiveLess> s_Registry;
    return s_Registry;
}

const char* const kBuiltinKeywords[] = {"SPOT",          "DIRECTIONAL",    "DIRECTIONAL_COOKIE", "POINT",
                                        "POINT_COOKIE",  "SHADOWS_OFF",    "SHADOWS_DEPTH",      "SHADOWS_SCREEN",
                                        "SHADOWS_CUBE",  "SHADOWS_SOFT",   "SHADOWS_NATIVE",     "LIGHTMAP_OFF",
                                        "LIGHTMAP_ON",   "VERTEXLIGHT_ON", "SOFTPARTICLES_ON"};
const int kKeywordLimit = 31;

std::unique_ptr<std::map<std::string, int>> g_Keywords;

int g_GlobalMaximumLOD = INT_MAX;

struct QueueName
{
    const char* name;
    int value;
};
const QueueName kQueueNames[] = {
    {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000}};
}

int GetShaderTagID(const char* text)
{
    auto& registry = TagRegistry();
    auto found = registry.find(text);
    if (found != registry.end())
        return found->second;
    // Taken before the insertion; entries are only ever removed all together, so the size is
    // always an unused ID.
    const int id = int(registry.size());
    registry.emplace(text, id);
    return id;
}

const char* GetShaderTagName(int id)
{
    // The map is keyed by text, so finding an ID is a linear scan. The returned pointer is into
    // the key itself and dies with CleanupShaderTags.
    for (const auto& entry : TagRegistry())
        if (entry.second == id)
            return entry.first.c_str();
    return "<unknown tag>";
}

void CleanupShaderTags()
{
    TagRegistry().clear();
}

bool ParseQueueName(const std::string& text, int& outQueue)
{
    std::string upper = text;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    for (const QueueName& queue : kQueueNames)
    {
        const size_t length = std::strlen(queue.name);
        if (upper.compare(0, length, queue.name) != 0)
            continue;
        if (upper.size() == length)
        {
            outQueue = queue.value;
            return true;
        }
        // "TRANSPARENT+1" leaves "+1" and gives 3001. Text after the digits is ignored, while
        // "GEOMETRYX" has no digits to read and ends up returning false.
        const char* rest = upper.c_str() + length;
        char* end = nullptr;
        const long offset = std::strtol(rest, &end, 10);
        if (end != rest)
        {
            outQueue = queue.value + int(offset);
            return true;
        }
    }
    return false;
}

int GetShaderKeywordIndex(const char* text)
{
    if (!g_Keywords)
    {
        g_Keywords = std::make_unique<std::map<std::string, int>>();
        int index = 0;
        for (const char* keyword : kBuiltinKeywords)
            (*g_Keywords)[keyword] = index++;
    }
    auto found = g_Keywords->find(text);
    if (found != g_Keywords->end())
        return found->second;
    const int size = int(g_Keywords->size());
    // The 15 built-ins leave room for 16 more, numbered 15 to 30.
    if (size >= kKeywordLimit)
        return kKeywordLimit;
    (*g_Keywords)[text] = size;
    return size;
}

void CleanupShaderKeywords()
{
    // The next lookup rebuilds the built-ins with the same indexes, but added keywords are
    // numbered afresh in their new order of arrival. The global mask is not cleared here.
    g_Keywords.reset();
}

namespace
{
uint32_t g_GlobalKeywordMask = 0;
}

uint32_t GetGlobalShaderKeywordMask()
{
    return g_GlobalKeywordMask;
}

void SetGlobalShaderKeyword(int index, bool enabled)
{
    // Shifting a 32-bit value by a negative count or by 32 and more is undefined.
    if (index < 0 || index >= 32)
        return;
    if (enabled)
        g_GlobalKeywordMask |= 1u << index;
    else
        g_GlobalKeywordMask &= ~(1u << index);
}

bool IsGlobalShaderKeywordEnabled(int index)
{
    return index >= 0 && index < 32 && (g_GlobalKeywordMask & (1u << index)) != 0;
}

int GetGlobalMaximumShaderLOD()
{
    return g_GlobalMaximumLOD;
}

void SetGlobalMaximumShaderLODValue(int lod)
{
    g_GlobalMaximumLOD = lod;
}
