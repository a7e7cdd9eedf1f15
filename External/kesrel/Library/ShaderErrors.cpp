/*
 * Keeps shader diagnostics in a set sorted by line and message, and holds one shared pointer
 * through which a parse error reaches whichever set is installed.
 */
#include "External/kesrel/Library/ShaderErrors.h"
#include "External/kesrel/Library/ShaderScanner.h"
#include "Runtime/Utilities/StringUtility.h"

void ShaderErrors::Add(const std::string& message, int line, bool warning, bool keep)
{
    Entry entry;
    entry.message = message;
    entry.line = line;
    entry.warning = warning;
    entry.keep = keep;
    // On a duplicate the entry already stored stays, with its own warning and keep flags.
    m_Entries.insert(entry);
}

bool ShaderErrors::HasErrors() const
{
    for (const Entry& entry : m_Entries)
        if (!entry.warning)
            return true;
    return false;
}

void ShaderErrors::Clear()
{
    for (Entries::iterator it = m_Entries.begin(); it != m_Entries.end();)
    {
        // erase returns the next element, since the erased iterator is no longer valid.
        if (it->keep)
            ++it;
        else
            it = m_Entries.erase(it);
    }
}

namespace
{
ShaderErrors* s_ActiveErrors = nullptr;
}

void SetActiveShaderErrors(ShaderErrors* errors)
{
    s_ActiveErrors = errors;
}

ShaderErrors* GetActiveShaderErrors()
{
    return s_ActiveErrors;
}

void ShaderParseError(const char* message)
{
    if (s_ActiveErrors)
        s_ActiveErrors->Add(Format("Parse error: %s", message), Kesrel::GetScannerLine(), false);
}
