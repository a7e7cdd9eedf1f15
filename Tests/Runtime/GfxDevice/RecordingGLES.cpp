/*
 * Fills a GL function table with entries that note each call's name and arguments instead of
 * drawing, and keeps it installed while a RecordingGLES lives. The entries are plain functions, so
 * they reach the recorder through g_Current, which the constructor sets and the destructor clears.
 * Queries answer from values held on the recorder. Count, Named and Dump read the log back.
 */
#include "RecordingGLES.h"

#include <sstream>
#include <type_traits>

namespace
{
// Holds one recorder at a time: a second takes the place of the first, and destroying either
// leaves none.
RecordingGLES* g_Current = nullptr;
// Not reset between recorders and shared by all object kinds, so tests should not expect
// particular names. It starts at 1 because 0 means no object in GL.
GLuint g_NextName = 1;

// Float vectors (colours, positions, directions) as their four values, a name list as its
// first name, other pointers as 0.
template<class T>
void Append(std::vector<double>& out, std::vector<const void*>& pointers, T value)
{
    // The parameter's type alone decides, so a float pointer must have four readable values and a
    // name pointer at least one.
    if constexpr (std::is_same_v<T, const GLfloat*>)
        out.insert(out.end(), value, value + 4);
    else if constexpr (std::is_same_v<T, const GLuint*>)
        out.push_back(double(*value));
    else if constexpr (std::is_pointer_v<T>)
    {
        // The 0 keeps later arguments in their positions: bufferData(target, size, data, usage)
        // gives four args with 0 third, and the address of data goes to pointers. Only the address
        // is kept, not what it points to.
        out.push_back(0.0);
        pointers.push_back(value);
    }
    else
        out.push_back(double(value));
}

// R and A are deduced from the table member the function is assigned to, so one template fits
// entries of any signature.
template<const char* Name, class R, class... A>
R GL_APIENTRY RecordCall(A... args)
{
    if (g_Current)
    {
        RecordingGLES::Call& call = g_Current->Next(Name);
        (Append(call.args, call.pointers, args), ...);
    }
    // The zero result reads as GL_NO_ERROR from getError and as GL_FALSE from isTexture.
    if constexpr (!std::is_void_v<R>)
        return R{};
}

// Matrices need their own recorder, since Append would keep only 4 of the 16 values.
template<const char* Name>
void GL_APIENTRY RecordMatrix(const GLfloat* m)
{
    if (g_Current)
        g_Current->Next(Name).args.assign(m, m + 16);
}

// The names must really be written, as callers go on to use them. Only the count is logged:
// genBuffers(2, names) records a single argument, 2.
template<const char* Name>
void GL_APIENTRY RecordGen(GLsizei count, GLuint* names)
{
    for (GLsizei i = 0; i < count; ++i)
        names[i] = g_NextName++;
    if (g_Current)
        g_Current->Add(Name, {double(count)});
}

// A name the test has not set in integers reads as 0. Without a recorder, data is left untouched.
void GL_APIENTRY GetIntegerv(GLenum name, GLint* data)
{
    if (!g_Current)
        return;
    auto found = g_Current->integers.find(name);
    *data = found == g_Current->integers.end() ? 0 : found->second;
    g_Current->Add("getIntegerv", {double(name)});
}

void GL_APIENTRY GetFloatv(GLenum name, GLfloat* data)
{
    *data = 0.0f;
    if (g_Current)
        g_Current->Add("getFloatv", {double(name)});
}

const GLubyte* GL_APIENTRY GetString(GLenum name)
{
    if (!g_Current)
        return nullptr;
    g_Current->Add("getString", {double(name)});
    if (g_Current->noExtensionString)
        return nullptr;
    // The pointer refers to the recorder's own string, so it holds only until extensions changes
    // or the recorder goes.
    return name == GL_EXTENSIONS ? reinterpret_cast<const GLubyte*>(g_Current->extensions.c_str()) : nullptr;
}

void GL_APIENTRY GetRenderbufferParameteriv(GLenum target, GLenum name, GLint* data)
{
    if (!g_Current)
        return;
    auto found = g_Current->renderbufferParameters.find(name);
    *data = found == g_Current->renderbufferParameters.end() ? 0 : found->second;
    g_Current->Add("getRenderbufferParameteriv", {double(target), double(name)});
}

// Without a recorder the answer is 0, which differs from GL_FRAMEBUFFER_COMPLETE_OES.
GLenum GL_APIENTRY CheckFramebufferStatus(GLenum target)
{
    if (!g_Current)
        return 0;
    g_Current->Add("checkFramebufferStatus", {double(target)});
    return g_Current->framebufferStatus;
}
}

// The static array gives the name an address usable as a template argument, so each entry gets its
// own function. The braces let every expansion reuse the identifier name.
#define RECORD(entry)                                    \
    {                                                    \
        static constexpr char name[] = #entry;           \
        m_Table.entry = &RecordCall<name>;               \
    }
#define RECORD_WITH(entry, recorder)                     \
    {                                                    \
        static constexpr char name[] = #entry;           \
        m_Table.entry = &recorder<name>;                 \
    }

RecordingGLES::RecordingGLES()
{
    RECORD(deleteFramebuffers);
    RECORD(bindFramebuffer);
    RECORD(framebufferRenderbuffer);
    RECORD(framebufferTexture2D);
    RECORD(deleteRenderbuffers);
    RECORD(bindRenderbuffer);
    RECORD(renderbufferStorage);
    RECORD(renderbufferStorageMultisample);
    RECORD(resolveMultisampleFramebuffer);
    RECORD(discardFramebuffer);
    RECORD(bindVertexArray);
    RECORD(deleteVertexArrays);
    RECORD(generateMipmap);
    RECORD(getError);
    RECORD(viewport);
    RECORD(pixelStorei);
    // The destination buffer is not filled; only its address is recorded.
    RECORD(readPixels);
    RECORD(clearColor);
    RECORD(clear);
    RECORD(enable);
    RECORD(disable);
    RECORD(blendFunc);
    RECORD(alphaFunc);
    RECORD(colorMask);
    RECORD(depthFunc);
    RECORD(depthMask);
    RECORD(cullFace);
    RECORD(frontFace);
    RECORD(polygonOffset);
    RECORD(clearDepthf);
    RECORD(clearStencil);
    RECORD(scissor);
    RECORD(hint);
    RECORD(lightModelf);
    RECORD(lightModelfv);
    RECORD(lightf);
    RECORD(lightfv);
    RECORD(materialf);
    RECORD(materialfv);
    RECORD(fogf);
    RECORD(fogfv);
    RECORD(fogx);
    RECORD(color4f);
    RECORD(activeTexture);
    RECORD(clientActiveTexture);
    RECORD(enableClientState);
    RECORD(disableClientState);
    RECORD(matrixMode);
    RECORD(loadIdentity);
    RECORD(rotatef);
    RECORD(deleteTextures);
    RECORD(isTexture);
    RECORD(bindTexture);
    RECORD(texParameteri);
    RECORD(texParameterf);
    RECORD(texImage2D);
    RECORD(texSubImage2D);
    RECORD(compressedTexImage2D);
    RECORD(copyTexSubImage2D);
    RECORD(texEnvi);
    RECORD(texEnvf);
    RECORD(texEnvfv);
    RECORD(vertexPointer);
    RECORD(normalPointer);
    RECORD(colorPointer);
    RECORD(texCoordPointer);
    RECORD(drawArrays);
    RECORD(drawElements);
    RECORD(deleteBuffers);
    RECORD(bindBuffer);
    RECORD(bufferData);
    RECORD(bufferSubData);
    RECORD(flush);
    RECORD(finish);
    RECORD_WITH(loadMatrixf, RecordMatrix);
    RECORD_WITH(multMatrixf, RecordMatrix);
    RECORD_WITH(genTextures, RecordGen);
    RECORD_WITH(genFramebuffers, RecordGen);
    RECORD_WITH(genRenderbuffers, RecordGen);
    RECORD_WITH(genBuffers, RecordGen);
    RECORD_WITH(genVertexArrays, RecordGen);
    // These entries hand back answers, so they are written out by hand.
    m_Table.getIntegerv = &GetIntegerv;
    m_Table.getFloatv = &GetFloatv;
    m_Table.getString = &GetString;
    m_Table.checkFramebufferStatus = &CheckFramebufferStatus;
    m_Table.getRenderbufferParameteriv = &GetRenderbufferParameteriv;
    g_Current = this;
    InstallGLESFunctions(&m_Table);
}

RecordingGLES::~RecordingGLES()
{
    // The table is a member, so it is uninstalled before it is destroyed.
    InstallGLESFunctions(nullptr);
    g_Current = nullptr;
}

// Reuses the call already stored at m_Used if there is one, which keeps the capacity of its name
// and vectors. The caller fills in the arguments through the returned reference.
RecordingGLES::Call& RecordingGLES::Next(const char* name)
{
    if (m_Used == m_Calls.size())
        m_Calls.emplace_back();
    Call& call = m_Calls[m_Used++];
    // Entry names are static texts: the same one again needs no copy.
    if (call.entry != name)
    {
        call.name.assign(name);
        call.entry = name;
    }
    call.args.clear();
    call.pointers.clear();
    return call;
}

RecordingGLES* RecordingGLES::Current()
{
    return g_Current;
}

size_t RecordingGLES::Count(const std::string& name) const
{
    // Trims first because the loop walks the whole of m_Calls, while only the first m_Used entries
    // are current.
    Trim();
    size_t count = 0;
    for (const Call& call : m_Calls)
        count += call.name == name;
    return count;
}

std::vector<RecordingGLES::Call> RecordingGLES::Named(const std::string& name) const
{
    Trim();
    std::vector<Call> out;
    for (const Call& call : m_Calls)
        if (call.name == name)
            out.push_back(call);
    return out;
}

std::string RecordingGLES::Dump() const
{
    Trim();
    std::ostringstream out;
    for (const Call& call : m_Calls)
    {
        PrintTo(call, &out);
        out << "\n";
    }
    return out.str();
}

// GoogleTest finds this by its name and uses it in failure messages. clear(GL_COLOR_BUFFER_BIT)
// prints as clear(16384). At the stream's default six digits, 1048576 shows as 1.04858e+06, so two
// unequal large values can look alike.
void PrintTo(const RecordingGLES::Call& call, std::ostream* out)
{
    *out << call.name << "(";
    for (size_t i = 0; i < call.args.size(); ++i)
        *out << (i ? ", " : "") << call.args[i];
    *out << ")";
}

// Builds a call by hand from a name and numbers, leaving the entry and pointers members at their
// defaults.
RecordingGLES::Call GLCall(const std::string& name, std::initializer_list<double> args)
{
    return {name, std::vector<double>(args)};
}
