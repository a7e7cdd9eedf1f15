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
        bool operator==(const Call& other) const { return name == other.name && args == other.args; }
    };

    RecordingGLES();
    ~RecordingGLES();
    RecordingGLES(const RecordingGLES&) = delete;
    RecordingGLES& operator=(const RecordingGLES&) = delete;

    const std::vector<Call>& Calls() const { return m_Calls; }
    void Clear() { m_Calls.clear(); }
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
        m_Calls.push_back({name, std::move(args), std::move(pointers)});
    }
    static RecordingGLES* Current();

private:
    GLESFunctions m_Table = {};
    std::vector<Call> m_Calls;
};

void PrintTo(const RecordingGLES::Call& call, std::ostream* out);
RecordingGLES::Call GLCall(const std::string& name, std::initializer_list<double> args);
