#pragma once
#include <set>
#include <string>

// Errors and warnings collected while a shader is parsed and built; the caller decides
// how to report them.
class ShaderErrors
{
public:
    struct Entry
    {
        std::string message;
        int line = 0;
        bool warning = false;
        // Entries with it set survive Clear.
        bool keep = false;
    };

    // An entry equal in line and message to one already present adds nothing.
    void Add(const std::string& message, int line, bool warning, bool keep = false);
    bool HasErrors() const;
    void Clear();

    bool IsEmpty() const { return m_Entries.empty(); }
    size_t Count() const { return m_Entries.size(); }

    struct Order
    {
        bool operator()(const Entry& a, const Entry& b) const
        {
            if (a.line != b.line)
                return a.line < b.line;
            return a.message < b.message;
        }
    };
    typedef std::set<Entry, Order> Entries;
    // Ordered by line, then by message.
    const Entries& GetEntries() const { return m_Entries; }

private:
    Entries m_Entries;
};

// The error set a parse reports into, installed by whoever runs the scanner; null when none.
void SetActiveShaderErrors(ShaderErrors* errors);
ShaderErrors* GetActiveShaderErrors();

// Adds "Parse error: <message>" at the scanner's current line to the active error set.
void ShaderParseError(const char* message);
