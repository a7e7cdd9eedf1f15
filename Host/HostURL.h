#pragma once
#include <string>
#include <vector>

// Addresses, as the phone's URL class accepted them: a scheme (a letter, then letters,
// digits, '+', '-' or '.'), a colon, and a rest made only of the characters a URL may
// hold (ASCII letters and digits and "-._~:/?#[]@!$&'()*+,;=%"), every '%' followed by
// two hex digits. Anything else (empty, spaces, quotes, non-ASCII bytes) is no URL.
bool HostIsValidURL(const std::string& text);
// The scheme of a valid URL in lower case; empty for anything else.
std::string HostURLScheme(const std::string& url);

// "file://" and the absolute path with every byte outside the unreserved characters
// and '/' percent-encoded.
std::string HostFileURLForPath(const std::string& absolutePath);
// The decoded path of a "file:" URL whose host is empty or "localhost"; false for any
// other URL, and for one whose path decodes to a NUL byte.
bool HostPathForFileURL(const std::string& url, std::string& path);

// The URL with the password of its user information replaced by "***", for printing.
std::string HostURLWithoutPassword(const std::string& url);

// Opening addresses in the system's browser. This host opens nothing: no program is
// started from an address a script supplies. It keeps each address it was asked to open
// and prints it (without a password), so that a test or a developer sees what the phone
// would have shown. An address that is not a URL is ignored and not printed, as the
// phone ignores one it cannot open. True when the address was taken.
bool HostOpenURL(const std::string& url);
std::vector<std::string> HostOpenedURLs();
void HostClearOpenedURLs();
