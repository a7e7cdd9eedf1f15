#pragma once
#include <string>

// A copy, in `folder`, of a content folder whose behaviours keep only their own stored
// fields (those named "m_..."): for tests that build it without the script assemblies and
// load it where no script runs. Returns the copy's path.
std::string CopyContentWithoutScriptFields(const std::string& content, const std::string& folder);
