/*
 * Checks the path helpers, mostly with tables of input and expected result, where the rows that
 * nearly match matter as much as those that do. Components are separated by forward slashes, and a
 * backslash counts as a separator only where a test says so. The current directory is the one
 * piece of shared state: relative paths are resolved against it, and the test that changes it puts
 * the old value back.
 */
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
struct Unary
{
    const char* path;
    const char* expected;
};

// Takes a plain function pointer, so one loop serves each helper that maps a path to a string. The
// name is passed separately because a failure message could not derive it from the pointer.
void ExpectTable(std::string (*function)(std::string_view), const char* name, std::initializer_list<Unary> cases)
{
    for (const Unary& c : cases)
        EXPECT_EQ(function(c.path), c.expected) << name << "('" << c.path << "')";
}
}

TEST(PathNames, Components)
{
    // The result is what follows the last slash, so a path that ends in a slash has an empty last
    // component.
    ExpectTable(GetLastPathComponent, "GetLastPathComponent",
                {{"a/b/c", "c"}, {"c", "c"}, {"/abs", "abs"}, {"a/", ""}, {"/", ""}, {"", ""}, {"a/b.c/d.e", "d.e"}});
    // The slash at the cut is dropped too. "/abs" therefore gives an empty string, the same as
    // "c", and joining the two parts again would lose the leading slash.
    ExpectTable(GetPathWithoutLastComponent, "GetPathWithoutLastComponent",
                {{"a/b/c", "a/b"}, {"c", ""}, {"/abs", ""}, {"a/", "a"}, {"", ""}, {"/x/y", "/x"}});
}

TEST(PathNames, Extensions)
{
    // Only a dot in the last component counts, so "dir.old/file" has no extension. A leading dot
    // does count: ".hidden" is all extension.
    ExpectTable(GetPathExtension, "GetPathExtension",
                {{"dir.old/file", ""},
                 {"a/b.tar.gz", "gz"},
                 {"x.png", "png"},
                 {"noext", ""},
                 {"file.", ""},
                 {".hidden", "hidden"},
                 {"a.b/c.d", "d"},
                 {"", ""}});
    // The dot goes together with the extension, and just the last one is cut: "a/b.tar.gz" keeps
    // ".tar".
    ExpectTable(DeletePathExtension, "DeletePathExtension",
                {{"dir.old/file", "dir.old/file"},
                 {"a/b.tar.gz", "a/b.tar"},
                 {"x.png", "x"},
                 {"noext", "noext"},
                 {"file.", "file"},
                 {"level/sharedassets0.assets", "level/sharedassets0"}});
    EXPECT_EQ(AppendPathExtension("a/b", "png"), "a/b.png");
    // An empty extension adds no dot, whereas an empty path still gets one.
    EXPECT_EQ(AppendPathExtension("a/b", ""), "a/b");
    EXPECT_EQ(AppendPathExtension("", "x"), ".x");
}

TEST(PathNames, Joining)
{
    struct Case
    {
        const char* a;
        const char* b;
        const char* joined;
    };
    // Slashes that meet at the joint are merged into one, but others stay: "a//" and "/b" give
    // "a//b". If either side is empty, no slash is added.
    const Case cases[] = {
        {"a/", "/b", "a/b"}, {"a", "b", "a/b"},   {"", "b", "b"},     {"a", "", "a"},     {"", "", ""},
        {"a/", "b", "a/b"},  {"a", "/b", "a/b"},  {"/", "b", "/b"},   {"a//", "/b", "a//b"},
        {"/data", "Managed", "/data/Managed"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinPath(c.a, c.b), c.joined) << "'" << c.a << "' + '" << c.b << "'";

    // The old content shows that the output is replaced, although the function's name speaks of
    // appending.
    std::string out = "stale";
    AppendPathWithSeparator("C:\\dir\\", "\\file", '\\', out);
    EXPECT_EQ(out, "C:\\dir\\file");
    AppendPathWithSeparator("x", "y", ':', out);
    EXPECT_EQ(out, "x:y");
    // The output may be one of the inputs.
    std::string path = "root";
    // Both inputs must be read before the output is overwritten, or "root" would be lost here, and
    // "root/leaf" in the call after it.
    AppendPathWithSeparator(path, "leaf", '/', path);
    EXPECT_EQ(path, "root/leaf");
    AppendPathWithSeparator("top", path, '/', path);
    EXPECT_EQ(path, "top/root/leaf");
}

TEST(PathNames, StartsWith)
{
    struct Case
    {
        const char* path;
        const char* prefix;
        bool expected;
    };
    // Case is ignored, and the prefix must end where a component ends: after it comes a slash or
    // the end of the path. "Ass" fails because an "e" follows. "Assets/" fails on "Assets/Foo"
    // because an "F" follows, but matches "Assets//Foo".
    const Case cases[] = {
        {"Assets/Foo", "assets", true},  {"Assets/Foo", "Ass", false},    {"Assets", "ASSETS", true},
        {"As", "Assets", false},         {"anything", "", true},          {"", "", true},
        {"Assets/Foo", "Assets/", false}, {"Assets//Foo", "Assets/", true}, {"Assets/Foo/Bar", "assets/foo", true},
        {"AssetsX", "Assets", false},    {"Other/Foo", "assets", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathStartsWith(c.path, c.prefix), c.expected) << "'" << c.path << "' / '" << c.prefix << "'";
}

TEST(PathNames, PlainFileNames)
{
    using namespace std::string_view_literals;
    struct Case
    {
        // A view carries its own length, so the name with a NUL inside arrives whole. As a C
        // string it would end after "x" and look plain.
        std::string_view name;
        bool plain;
    };
    // Dots are refused only when they make up the whole name, as "." or ".."; "a..b" is an
    // ordinary name.
    const Case cases[] = {
        {"Assembly-CSharp.dll", true}, {".hidden", true},  {"a..b", true},       {"", false},
        {".", false},                  {"..", false},      {"../x.dll", false},  {"sub/x.dll", false},
        {"/abs.dll", false},           {"a\\b", false},    {"x\0.dll"sv, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPlainFileName(c.name), c.plain) << "'" << c.name << "'";
}

TEST(PathNames, SplitAndSlashes)
{
    typedef std::vector<std::string> Pieces;
    // Empty pieces are dropped, so the original text can't be rebuilt by joining the pieces.
    EXPECT_EQ(Split("/a//b/", '/'), (Pieces{"a", "b"}));
    EXPECT_EQ(Split("a,b,,c", ','), (Pieces{"a", "b", "c"}));
    EXPECT_EQ(Split("abc", '/'), (Pieces{"abc"}));
    EXPECT_EQ(Split("", '/'), Pieces{});
    EXPECT_EQ(Split("///", '/'), Pieces{});

    std::string path = "a\\b\\\\c/d";
    // Works in place and one for one: the two backslashes in a row become two slashes, not one.
    ConvertBackslashesToSlashes(path);
    EXPECT_EQ(path, "a/b//c/d");
}

TEST(PathNames, AbsolutePaths)
{
    const std::string saved = GetCurrentDirectory();
    EXPECT_FALSE(IsAbsolutePath(""));
    EXPECT_FALSE(IsAbsolutePath("rel/x"));
    EXPECT_TRUE(IsAbsolutePath("/x"));

    // With no current directory set, a relative path comes back unchanged.
    SetCurrentDirectory("");
    EXPECT_EQ(PathToAbsolute("rel/x"), "rel/x");
    SetCurrentDirectory("/bundle/Data");
    EXPECT_EQ(GetCurrentDirectory(), "/bundle/Data");
    EXPECT_EQ(PathToAbsolute("mainData"), "/bundle/Data/mainData");
    EXPECT_EQ(PathToAbsolute("/etc/x"), "/etc/x");
    // A slash at the end of the directory must not be doubled in the joined path.
    SetCurrentDirectory("/bundle/Data/");
    EXPECT_EQ(PathToAbsolute("level0"), "/bundle/Data/level0");
    SetCurrentDirectory(saved);
}

TEST(PathNames, IgnoredDirectoryEntries)
{
    struct Case
    {
        const char* name;
        bool ignored;
    };
    // The last rows are near misses: "tmp" has no dot, "cvsx" is longer than the ignored name, and
    // "~x" has its tilde in front instead of at the end.
    const Case cases[] = {
        {"", true},          {".svn", true},      {".", true},           {"CVS", true},     {"cvs", true},
        {"Cvs", true},       {"backup~", true},   {"x.TMP", true},       {"a.tmp", true},   {".tmp", true},
        {"file.txt", false}, {"cvsx", false},     {"tmp", false},        {"a.tmpx", false}, {"~x", false},
        {"mainData", false}, {"level0", false},   {"Managed", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsIgnoredDirectoryEntry(c.name, strlen(c.name)), c.ignored) << "'" << c.name << "'";
    // The length given is what counts.
    EXPECT_TRUE(IsIgnoredDirectoryEntry("x.tmp.data", 5));
}
