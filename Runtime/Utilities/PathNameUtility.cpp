/*
 * Splits, joins and tests paths by scanning for '/' and '.' without looking at what exists on
 * disk. Both extension functions locate the dot through ExtensionDot, so they agree on where an
 * extension begins, and JoinPath is AppendPathWithSeparator with '/' fixed. The splitting
 * functions treat only '/' as a separator, so text with backslashes has to pass through
 * ConvertBackslashesToSlashes first.
 */
#include "Runtime/Utilities/PathNameUtility.h"

#include "Runtime/Utilities/StringUtility.h"

namespace
{
// Position of the extension's '.', or npos when the last component has none.
size_t ExtensionDot(std::string_view path)
{
    size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return dot;
    size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder: in "a.b/c" the dot is at 1 and the slash at
    // 3, so there is no extension.
    if (slash != std::string_view::npos && slash > dot)
        return std::string_view::npos;
    return dot;
}
}

std::string GetLastPathComponent(std::string_view path)
{
    size_t slash = path.rfind('/');
    // A path that ends in '/' gives an empty name.
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string GetPathWithoutLastComponent(std::string_view path)
{
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

std::string GetPathExtension(std::string_view path)
{
    size_t dot = ExtensionDot(path);
    // "name." also gives an empty string, so the result alone does not tell a trailing dot from no
    // dot.
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot + 1));
}

std::string DeletePathExtension(std::string_view path)
{
    size_t dot = ExtensionDot(path);
    return std::string(dot == std::string_view::npos ? path : path.substr(0, dot));
}

std::string AppendPathExtension(std::string_view path, std::string_view extension)
{
    std::string result(path);
    if (!extension.empty())
    {
        result += '.';
        result += extension;
    }
    return result;
}

void AppendPathWithSeparator(std::string_view a, std::string_view b, char separator, std::string& out)
{
    // Built aside: out may be where a or b point.
    std::string result;
    if (a.empty())
        result = b;
    else if (b.empty())
        result = a;
    else
    {
        result.reserve(a.size() + b.size() + 1);
        result = a;
        bool aEnds = a.back() == separator;
        bool bBegins = b.front() == separator;
        // Only the local view shrinks; the caller's text stays as it was.
        if (aEnds && bBegins)
            b.remove_prefix(1);
        else if (!aEnds && !bBegins)
            result += separator;
        result += b;
    }
    out.swap(result);
}

std::string JoinPath(std::string_view a, std::string_view b)
{
    std::string out;
    AppendPathWithSeparator(a, b, '/', out);
    return out;
}

bool PathStartsWith(std::string_view path, std::string_view prefix)
{
    if (path.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (ToLower(path[i]) != ToLower(prefix[i]))
            return false;
    // The size comparison must come first: it keeps path[prefix.size()] from being read when the
    // prefix uses up the whole path.
    return path.size() == prefix.size() || prefix.empty() || path[prefix.size()] == '/';
}

bool IsPlainFileName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

void ConvertBackslashesToSlashes(std::string& path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
}

std::vector<std::string> Split(std::string_view text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    // start may equal the size, after a trailing separator or for empty text; that last pass finds
    // an empty piece and drops it.
    while (start <= text.size())
    {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}
