#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>

// ASCII-only case folding: bytes outside 'A'..'Z' / 'a'..'z' are unchanged.
inline char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }
inline char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - ('a' - 'A')) : c; }
std::string ToLower(const std::string& s);
std::string ToUpper(const std::string& s);
void ToLowerInPlace(std::string& s);
void ToUpperInPlace(std::string& s);

// Difference of the first pair of folded bytes that differ (as signed bytes), 0 when equal.
int StrICmp(const char* a, const char* b);
inline int StrICmp(const std::string& a, const std::string& b) { return StrICmp(a.c_str(), b.c_str()); }

// printf-style formatting; results longer than 10239 characters are cut.
std::string VFormat(const char* format, va_list args);
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string IntToString(int value, const char* format = "%i");

bool BeginsWith(const std::string& s, const char* prefix);
bool EndsWith(const std::string& s, const char* suffix);
long StringToInt(const std::string& s);
std::string Append(const char* a, const char* b);

// major[.minor[.fix]][letter[build]] packed into nibbles, e.g. "3.2.0a1" = 0x03204001.
uint32_t VersionStringToNumber(const std::string& s);
