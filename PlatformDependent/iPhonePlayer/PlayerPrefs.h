#pragma once
#include <string>

// Small named values that outlive the process, kept in the application's user
// defaults. Every read asks for the stored value's string form and converts it: an
// integer reads the leading decimal number ("2.5" gives 2, text that is not a number
// gives 0, not the default), a float the leading floating-point number. The default
// answers only for a key that has no value.
class PlayerPrefs
{
public:
    static bool SetInt(const std::string& key, int value);
    static bool SetFloat(const std::string& key, float value);
    static bool SetString(const std::string& key, const std::string& value);
    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = std::string());
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes the values to storage; a failure is logged and the values stay pending.
    static void Sync();

    // The string conversions of the reads.
    static int StringToInt(const std::string& text);
    static float StringToFloat(const std::string& text);
};
