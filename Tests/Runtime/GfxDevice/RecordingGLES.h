#pragma once
#include "PlatformDependent/iPhonePlayer/GLESFunctions.h"

#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <vector>

// A GL table that records every call (entry name and arguments; pointers as 0, matrices
// as their 16 values) and answers queries from what the test sets. Installed while alive.
class RecordingGLES
{
public:
    struct Call
    {
        std::string name;
        std::vector<double> args;  // pointers other than float vectors and name lists as 0
        std::vector<const void*> pointers;  // those pointers, in order
        const char* entry = nullptr;  // the entry's own name text, which the name was copied from
        bool operator==(const Call& other) const { return name == other.name && args == other.args; }
    };

    RecordingGLES();
    ~RecordingGLES();
    RecordingGLES(const RecordingGLES&) = delete;
    RecordingGLES& operator=(const RecordingGLES&) = delete;

    const std::vector<Call>& Calls() const
    {
        Trim();
        return m_Calls;
    }
    // How many calls were recorded, without dropping the kept records as Calls does.
    size_t CallCount() const { return m_Used; }
    // The records stay for the next calls to reuse: a steady frame recorded after a Clear
    // allocates nothing (benchmarks record through it).
    void Clear() { m_Used = 0; }
    size_t Count(const std::string& name) const;
    // The calls named so, in order.
    std::vector<Call> Named(const std::string& name) const;
    std::string Dump() const;

    // Answers of glGetIntegerv (names not set answer 0), glGetString(GL_EXTENSIONS) and
    // glCheckFramebufferStatusOES.
    std::map<GLenum, GLint> integers;
    // Answers of glGetRenderbufferParameterivOES by parameter name (0 when not set).
    std::map<GLenum, GLint> renderbufferParameters;
    std::string extensions;
    bool noExtensionString = false;
    GLenum framebufferStatus = GL_FRAMEBUFFER_COMPLETE_OES;

    void Add(const char* name, std::vector<double> args, std::vector<const void*> pointers = {})
    {
        Call& call = Next(name);
        call.args = std::move(args);
        call.pointers = std::move(pointers);
    }
    // A new record with no arguments yet, made from a kept one when there is one. The name is
    // a static text (an entry's name), here and in Add.
    Call& Next(const char* name);
    static RecordingGLES* Current();

private:
    GLESFunctions m_Table = {};
    // Drops the records of before the last Clear that no call has reused.
    void Trim() const
    {
        if (m_Calls.size() > m_Used)
            m_Calls.resize(m_Used);
    }

    // The first m_Used are this recording's; those behind are kept for reuse.
    mutable std::vector<Call> m_Calls;
    size_t m_Used = 0;
};

void PrintTo(const RecordingGLES::Call& call, std::ostream* out);
RecordingGLES::Call GLCall(const std::string& name, std::initializer_list<double> args);
