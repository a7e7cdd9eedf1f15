#pragma once
#include <string>
#include <string_view>
#include <vector>

// String functions on '/'-separated paths (UTF-8 bytes); none touches the file system.

// The text after the last '/'; the whole path when there is none.
std::string GetLastPathComponent(std::string_view path);
// The text before the last '/'; empty when there is none.
std::string GetPathWithoutLastComponent(std::string_view path);
// The text after the last '.' of the last component; empty when it has none.
std::string GetPathExtension(std::string_view path);
// The path without the extension and its '.'; the whole path when there is none.
std::string DeletePathExtension(std::string_view path);
// path + "." + extension; the path alone for an empty extension.
std::string AppendPathExtension(std::string_view path, std::string_view extension);

// Joins a and b with exactly one separator at the seam, whether either side, both or
// neither brought one; an empty side gives the other. out may be one of the inputs.
void AppendPathWithSeparator(std::string_view a, std::string_view b, char separator, std::string& out);
std::string JoinPath(std::string_view a, std::string_view b);

// True when path begins with prefix, ignoring ASCII case, and the match ends where the
// path ends or before a '/': 'Assets/Foo' starts with 'assets', not with 'Ass' nor with
// 'Assets/' (the path's next character would have to be another '/').
bool PathStartsWith(std::string_view path, std::string_view prefix);

// A name that stands for one entry inside a folder: not empty, not "." or "..", and
// without a separator ('/' or '\\') or a NUL. Stored names are joined to folders only
// when they pass.
bool IsPlainFileName(std::string_view name);

void ConvertBackslashesToSlashes(std::string& path);

// The non-empty pieces between separators, in order.
std::vector<std::string> Split(std::string_view text, char separator);
