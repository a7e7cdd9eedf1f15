/*
 * Keeps small named values in the host's standard user defaults and reads them back as text. Every
 * access goes through Defaults(), which logs a damaged or unreadable file at whichever call first
 * finds the load report. The setters pass on typed values, while the numeric getters fetch the
 * string form and run it through the two converters. Sync asks the store to write itself out and
 * logs a failure.
 */
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Host/HostUserDefaults.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

namespace
{
// The standard user defaults, reporting once a file that did not load.
HostUserDefaults& Defaults()
{
    HostUserDefaults& defaults = HostStandardUserDefaults();
    HostUserDefaults::LoadReport report;
    if (defaults.TakeLoadReport(report) &&
        (report.status == HostUserDefaults::kDamaged || report.status == HostUserDefaults::kUnreadable))
    {
        if (report.setAsidePath.empty())
            ErrorString(Format("Player preferences in '%s' could not be read (%s). The file is left as it is and "
                               "preferences will not be saved over it; they start empty.",
                               defaults.GetPath().c_str(), report.reason.c_str()));
        else
            ErrorString(Format("Player preferences in '%s' could not be read (%s). The file was moved to '%s'; "
                               "preferences start empty.",
                               defaults.GetPath().c_str(), report.reason.c_str(), report.setAsidePath.c_str()));
    }
    return defaults;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

size_t SkipSpace(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    return i;
}
}

// Takes leading white space, one optional sign and then digits, stopping at the first other
// character: " -12abc" gives -12, while "abc" and an empty string give 0.
int PlayerPrefs::StringToInt(const std::string& text)
{
    size_t i = SkipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        // Holding the value at 2147483648, one above INT_MAX, keeps the 64-bit product from
        // overflowing on long digit runs and still leaves room for the magnitude of INT_MIN.
        value = value * 10 + (text[i] - '0');
        if (value > int64_t(INT_MAX) + 1)
            value = int64_t(INT_MAX) + 1;  // saturate; the sign decides below
    }
    if (negative)
        return value > int64_t(INT_MAX) ? INT_MIN : int(-value);
    return value > INT_MAX ? INT_MAX : int(value);
}

float PlayerPrefs::StringToFloat(const std::string& text)
{
    size_t i = SkipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // from_chars accepts a minus sign of its own, so without this test "--5" would be read as -5
    // and then negated to 5.
    if (i >= text.size() || text[i] == '+' || text[i] == '-')
        return 0.0f;
    // from_chars reads the longest number at the front, in every locale.
    const char* begin = text.data() + i;
    const char* end = text.data() + text.size();
    float value = 0.0f;
    auto result = std::from_chars(begin, end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
    {
        // from_chars leaves the value unchanged when the number is out of range, so the sign of
        // the exponent picks the result: "1e-60" becomes 0 and "1e60" becomes infinity.
        bool tiny = false;
        for (const char* p = begin; p + 1 < result.ptr; ++p)
            if ((*p == 'e' || *p == 'E') && p[1] == '-')
                tiny = true;
        value = tiny ? 0.0f : HUGE_VALF;
    }
    else if (result.ec != std::errc())
        return 0.0f;
    return negative ? -value : value;
}

// The result is true even if the file cannot be written later; that failure shows up in Sync.
bool PlayerPrefs::SetInt(const std::string& key, int value)
{
    Defaults().SetInteger(key, value);
    return true;
}

bool PlayerPrefs::SetFloat(const std::string& key, float value)
{
    Defaults().SetFloat(key, value);
    return true;
}

bool PlayerPrefs::SetString(const std::string& key, const std::string& value)
{
    Defaults().SetString(key, value);
    return true;
}

int PlayerPrefs::GetInt(const std::string& key, int defaultValue)
{
    std::string text;
    if (!Defaults().GetStringForm(key, text))
        return defaultValue;
    return StringToInt(text);
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue)
{
    std::string text;
    if (!Defaults().GetStringForm(key, text))
        return defaultValue;
    return StringToFloat(text);
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue)
{
    std::string text;
    if (!Defaults().GetStringForm(key, text))
        return defaultValue;
    return text;
}

// Makes the same test as the getters, so true means that they will not fall back to their default.
bool PlayerPrefs::HasKey(const std::string& key)
{
    std::string text;
    return Defaults().GetStringForm(key, text);
}

void PlayerPrefs::DeleteKey(const std::string& key)
{
    Defaults().Remove(key);
}

void PlayerPrefs::DeleteAll()
{
    HostUserDefaults& defaults = Defaults();
    for (const std::string& key : defaults.Keys())
        defaults.Remove(key);
}

void PlayerPrefs::Sync()
{
    HostUserDefaults& defaults = Defaults();
    std::string error;
    if (!defaults.Synchronize(&error))
        ErrorString(Format("Player preferences could not be saved: %s", error.c_str()));
}
