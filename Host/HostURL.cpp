/*
 * Checks, takes apart and builds URLs as plain byte strings, and records those the program asks to
 * open. Reading a scheme, decoding a file path and recording an address all pass through
 * HostIsValidURL first, which is what lets the decoder read two digits after a '%' without a
 * bounds check. HostURLWithoutPassword works on any text. The record of opened URLs is the one
 * shared state, and a mutex guards it.
 */
#include "Host/HostURL.h"
#include "Host/HostConsole.h"

#include <cstring>
#include <mutex>

namespace
{
bool IsAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int HexValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsUnreserved(char c)
{
    return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool IsURLCharacter(char c)
{
    // strchr also matches the terminating NUL of its list, so a NUL byte in the text has to be
    // ruled out first.
    return IsUnreserved(c) || (c != '\0' && strchr(":/?#[]@!$&'()*+,;=%", c) != nullptr);
}

// The length of the scheme, colon excluded; 0 when the text does not start with one.
size_t SchemeLength(const std::string& text)
{
    if (text.empty() || !IsAlpha(text[0]))
        return 0;
    for (size_t i = 1; i < text.size(); ++i)
    {
        const char c = text[i];
        // The first character is a letter, so a colon is found at 1 or later and 0 stays free to
        // mean no scheme.
        if (c == ':')
            return i;
        if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.')
            return 0;
    }
    return 0;
}

std::mutex g_Mutex;
std::vector<std::string> g_Opened;
}

bool HostIsValidURL(const std::string& text)
{
    if (SchemeLength(text) == 0)
        return false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (!IsURLCharacter(c))
            return false;
        // The length test comes first so that both digits exist: in "a:%4" the '%' is at 2, and 2
        // + 2 reaches the size 4, so the text is refused.
        if (c == '%' && (i + 2 >= text.size() || HexValue(text[i + 1]) < 0 || HexValue(text[i + 2]) < 0))
            return false;
    }
    return true;
}

std::string HostURLScheme(const std::string& url)
{
    if (!HostIsValidURL(url))
        return std::string();
    std::string scheme = url.substr(0, SchemeLength(url));
    for (char& c : scheme)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return scheme;
}

std::string HostFileURLForPath(const std::string& absolutePath)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    // Unsigned, so that c >> 4 stays within 0 to 15 for high bytes: 0xC3 becomes "%C3".
    for (unsigned char c : absolutePath)
    {
        if (IsUnreserved(char(c)) || c == '/')
        {
            url += char(c);
            continue;
        }
        url += '%';
        url += kHex[c >> 4];
        url += kHex[c & 15];
    }
    return url;
}

bool HostPathForFileURL(const std::string& url, std::string& path)
{
    if (HostURLScheme(url) != "file")
        return false;
    std::string rest = url.substr(5);
    if (rest.compare(0, 2, "//") == 0)
    {
        // For "//localhost/a" the slash is at 11, so the host is the 9 characters from 2 and the
        // path is "/a".
        const size_t slash = rest.find('/', 2);
        const std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        if (!host.empty() && host != "localhost")
            return false;
        rest = slash == std::string::npos ? std::string("/") : rest.substr(slash);
    }
    // Cut before decoding, so that an encoded "%3F" or "%23" stays part of the path.
    const size_t end = rest.find_first_of("?#");
    if (end != std::string::npos)
        rest.resize(end);
    if (rest.empty() || rest[0] != '/')
        return false;
    std::string decoded;
    for (size_t i = 0; i < rest.size(); ++i)
    {
        if (rest[i] != '%')
        {
            decoded += rest[i];
            continue;
        }
        // Validity already guaranteed two hex digits after every '%'.
        const char byte = char(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
        if (byte == '\0')
            return false;
        decoded += byte;
        i += 2;
    }
    path = decoded;
    return true;
}

std::string HostURLWithoutPassword(const std::string& url)
{
    const size_t start = url.find("://");
    if (start == std::string::npos)
        return url;
    const size_t authority = start + 3;
    const size_t authorityEnd = url.find_first_of("/?#", authority);
    const size_t at = url.rfind('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd - 1);
    if (at == std::string::npos || at < authority)
        return url;
    const size_t colon = url.find(':', authority);
    if (colon == std::string::npos || colon > at)
        return url;
    return url.substr(0, colon + 1) + "***" + url.substr(at);
}

bool HostOpenURL(const std::string& url)
{
    if (!HostIsValidURL(url))
        return false;
    {
        // The lock ends before the printing, so console output does not hold up other callers.
        std::lock_guard<std::mutex> lock(g_Mutex);
        g_Opened.push_back(url);
    }
    HostPrintLine("open URL %s (recorded; this host opens no browser)", HostURLWithoutPassword(url).c_str());
    return true;
}

std::vector<std::string> HostOpenedURLs()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_Opened;
}

void HostClearOpenedURLs()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Opened.clear();
}
