/*
 * Keeps a typed key-value set in memory and moves it to and from a checksummed text file. Load
 * reads the file through ReadRegularFile and Decode, and hands a file that fails either to
 * SetAside; Synchronize goes the other way through Encode, a temporary file and a rename. The
 * setters only change memory and mark the set dirty, so nothing reaches the disk until Synchronize
 * is called. One mutex per object covers the values and flags, and the private helpers rely on
 * Load already holding it. A separate mutex guards the creation and removal of the shared standard
 * instance.
 */
#include "Host/HostUserDefaults.h"
#include "Host/HostFolders.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// File layout (text, one value a line, lengths in bytes so keys and strings may hold
// any byte):
//   TolvuUserDefaults 1
//   i <key length> <key> <decimal integer>
//   f <key length> <key> <float, shortest exact form>
//   s <key length> <key> <value length> <value>
//   end <number of values> <CRC-32 of every byte before this line, 8 hex digits>
// The closing line makes a cut or altered file detectable.

namespace
{
const char kHeader[] = "TolvuUserDefaults 1\n";

// Shared by every instance and set without any object's lock, hence atomic.
std::atomic<HostUserDefaults::WriteStageHook> g_WriteStageHook{nullptr};

constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        // Eight steps, one per bit, low bit first. Entry 128 shifts down to 1 in seven steps, and
        // the eighth turns it into 0xEDB88320.
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

uint32_t Crc32(const char* data, size_t size)
{
    // Starting and finishing with inverted bits makes the result for no bytes 0.
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i)
        c = kCrcTable[(c ^ uint8_t(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string FloatText(float value)
{
    char buffer[32];
    // to_chars writes no terminating NUL, so the string ends at result.ptr. The shortest form
    // keeps 0.1f as "0.1" and still reads back to the same float.
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

void Stage(HostUserDefaults::WriteStage stage)
{
    // The hook is loaded once into a local, so clearing it from another thread cannot leave a null
    // between the test and the call. Synchronize calls this with m_Mutex held, so a hook must not
    // call back into the same object.
    if (HostUserDefaults::WriteStageHook hook = g_WriteStageHook.load())
        hook(stage);
}

// A cursor over the file's bytes; every read is bounded by what is there.
class Reader
{
public:
    // Keeps bare pointers into the string, which must outlive the reader and stay unchanged.
    explicit Reader(const std::string& bytes) : m_Data(bytes.data()), m_End(bytes.data() + bytes.size()) {}

    const char* Position() const { return m_Data; }
    bool AtEnd() const { return m_Data == m_End; }

    bool Literal(const char* text)
    {
        // The cursor moves only on a match, so Decode can try one literal after another at the
        // same place.
        size_t length = strlen(text);
        if (size_t(m_End - m_Data) < length || memcmp(m_Data, text, length) != 0)
            return false;
        m_Data += length;
        return true;
    }

    // The text up to the next space or newline (not consumed).
    std::string_view Token() const
    {
        const char* p = m_Data;
        while (p != m_End && *p != ' ' && *p != '\n')
            ++p;
        return std::string_view(m_Data, size_t(p - m_Data));
    }

    template <typename T> bool Number(T& value, int base = 10)
    {
        std::string_view token = Token();
        if (token.empty())
            return false;
        // The whole token must be used up: "12x" stops at the 'x' and fails, as does a number too
        // large for T, such as 2147483648 for an int32_t.
        auto result = std::from_chars(token.data(), token.data() + token.size(), value, base);
        if (result.ec != std::errc() || result.ptr != token.data() + token.size())
            return false;
        m_Data += token.size();
        return true;
    }

    bool Float(float& value)
    {
        std::string_view token = Token();
        if (token.empty())
            return false;
        auto result = std::from_chars(token.data(), token.data() + token.size(), value);
        if (result.ec != std::errc() || result.ptr != token.data() + token.size())
            return false;
        m_Data += token.size();
        return true;
    }

    bool Bytes(std::string& out)
    {
        size_t length;
        // The length is checked against the bytes left before anything is copied, so a false
        // length can neither read past the end nor ask for a huge string. From "4 a b\n" it takes
        // the four bytes "a b\n", since spaces and newlines inside counted text do not end it.
        if (!Number(length) || !Literal(" ") || length > size_t(m_End - m_Data))
            return false;
        out.assign(m_Data, length);
        m_Data += length;
        return true;
    }

private:
    const char* m_Data;
    const char* m_End;
};

bool WriteAll(int fd, const std::string& bytes)
{
    size_t written = 0;
    while (written < bytes.size())
    {
        // write may accept fewer bytes than offered, so the loop goes on from where it stopped; a
        // call interrupted by a signal is simply repeated.
        ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += size_t(n);
    }
    return true;
}

bool ReadAll(int fd, std::string& bytes)
{
    bytes.clear();
    char buffer[16384];
    for (;;)
    {
        ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        bytes.append(buffer, size_t(n));
    }
}

// Up to size bytes; fewer only at the end of the file.
bool ReadAtMost(int fd, std::string& bytes, size_t size)
{
    // Sized in full first so that read can fill it in place; the resize below drops what the file
    // did not supply.
    bytes.assign(size, '\0');
    size_t done = 0;
    while (done < size)
    {
        ssize_t n = read(fd, &bytes[done], size - done);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        done += size_t(n);
    }
    bytes.resize(done);
    return true;
}

std::string ParentFolder(const std::string& path)
{
    // "docs/x" gives "docs", "x" gives "." and "/x" gives "/", where cutting at the slash would
    // leave an empty name.
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string ErrnoText(const char* what, const std::string& path)
{
    // Uses errno as it stands now, so callers build this text before a close or unlink that could
    // change it.
    return std::string(what) + " '" + path + "': " + strerror(errno);
}
}

HostUserDefaults::HostUserDefaults(std::string path) : m_Path(std::move(path)) {}

std::string HostUserDefaults::StringForm(const Value& value)
{
    // Encode writes values through this too, so the text a caller sees for a number is the text in
    // the file.
    switch (value.type)
    {
    case kInteger:
        return std::to_string(value.integer);
    case kFloat:
        return FloatText(value.real);
    case kString:
        return value.text;
    }
    return std::string();
}

std::string HostUserDefaults::Encode(const Dictionary& values)
{
    std::string out = kHeader;
    for (const auto& [key, value] : values)
    {
        // With key "volume" the integer 7 becomes "i 6 volume 7"; with key "name" the string "Al
        // B" becomes "s 4 name 4 Al B". Decode must accept exactly what is written here.
        const char type = value.type == kInteger ? 'i' : value.type == kFloat ? 'f' : 's';
        out += type;
        out += ' ';
        out += std::to_string(key.size());
        out += ' ';
        out += key;
        out += ' ';
        if (value.type == kString)
        {
            out += std::to_string(value.text.size());
            out += ' ';
        }
        out += StringForm(value);
        out += '\n';
    }
    char footer[64];
    // The checksum is taken while out still lacks the closing line. An empty set is valid: it
    // gives the header and a count of 0. The longest line needs 4 + 20 + 1 + 8 + 1 characters and
    // a NUL, 35 of the 64 bytes.
    snprintf(footer, sizeof(footer), "end %zu %08x\n", values.size(), Crc32(out.data(), out.size()));
    out += footer;
    return out;
}

bool HostUserDefaults::Decode(const std::string& bytes, Dictionary& values, std::string& reason)
{
    values.clear();
    Reader reader(bytes);
    if (!reader.Literal(kHeader))
    {
        reason = "unknown header";
        return false;
    }
    for (size_t line = 2;; ++line)
    {
        // Remembered before "end " is consumed, because the checksum covers the bytes up to this
        // point.
        const char* lineStart = reader.Position();
        if (reader.AtEnd())
        {
            reason = "the closing line is missing (the file was cut short)";
            return false;
        }
        if (reader.Literal("end "))
        {
            size_t count;
            uint32_t crc;
            // The checksum must have 8 digits as Encode pads it, which Number alone would not
            // insist on, and nothing may follow the closing newline.
            if (!reader.Number(count) || !reader.Literal(" ") || reader.Token().size() != 8 || !reader.Number(crc, 16) ||
                !reader.Literal("\n") || !reader.AtEnd())
            {
                reason = "bad closing line";
                return false;
            }
            if (count != values.size())
            {
                reason = "the closing line counts " + std::to_string(count) + " values, the file holds " +
                         std::to_string(values.size());
                return false;
            }
            if (crc != Crc32(bytes.data(), size_t(lineStart - bytes.data())))
            {
                reason = "checksum mismatch";
                return false;
            }
            return true;
        }

        Value value;
        if (reader.Literal("i "))
            value.type = kInteger;
        else if (reader.Literal("f "))
            value.type = kFloat;
        else if (reader.Literal("s "))
            value.type = kString;
        else
        {
            reason = "line " + std::to_string(line) + ": unknown value type";
            return false;
        }
        std::string key;
        bool ok = reader.Bytes(key) && reader.Literal(" ");
        if (ok)
        {
            switch (value.type)
            {
            case kInteger: ok = reader.Number(value.integer); break;
            case kFloat: ok = reader.Float(value.real); break;
            case kString: ok = reader.Bytes(value.text); break;
            }
        }
        ok = ok && reader.Literal("\n");
        if (!ok)
        {
            reason = "line " + std::to_string(line) + ": malformed value";
            return false;
        }
        // emplace leaves the first value in place when the key exists, and the duplicate makes the
        // whole file count as damaged.
        if (!values.emplace(std::move(key), std::move(value)).second)
        {
            reason = "line " + std::to_string(line) + ": a key appears twice";
            return false;
        }
    }
}

bool HostUserDefaults::SetAside(LoadReport& report)
{
    // Never replace an earlier set-aside file: find a free name.
    for (int attempt = 1; attempt <= 1000; ++attempt)
    {
        // The first try is ".damaged", the next ".damaged-2", and so on up to ".damaged-1000".
        std::string target = m_Path + ".damaged";
        if (attempt > 1)
            target += "-" + std::to_string(attempt);
        struct stat info;
        // lstat also sees a link that leads nowhere; such a name counts as taken, since rename
        // would replace the link.
        if (lstat(target.c_str(), &info) == 0)
            continue;
        if (rename(m_Path.c_str(), target.c_str()) == 0)
        {
            report.setAsidePath = target;
            return true;
        }
        report.reason += "; " + ErrnoText("cannot rename", m_Path);
        return false;
    }
    report.reason += "; no free name to set it aside";
    return false;
}

HostUserDefaults::LoadReport HostUserDefaults::Load()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    LoadReport report;
    // Cleared before anything can fail, so each outcome but kLoaded leaves an empty, unchanged
    // set.
    m_Values.clear();
    m_Dirty = false;
    m_WriteBlocked = false;

    struct stat entry;
    // lstat does not follow a link, so a dangling one counts as present and is set aside rather
    // than reported as kNoFile.
    if (lstat(m_Path.c_str(), &entry) != 0)
    {
        if (errno == ENOENT)
            report.status = kNoFile;
        else
        {
            // A folder on the way that is a file, or one that cannot be searched.
            report.status = kUnreadable;
            report.reason = ErrnoText("cannot reach", m_Path);
        }
    }
    else
    {
        std::string bytes;
        report.status = ReadRegularFile(bytes, report.reason);
        // Decoded into a local, because Decode can fail after storing some values and those must
        // not reach m_Values.
        Dictionary values;
        if (report.status == kLoaded && !Decode(bytes, values, report.reason))
            report.status = kDamaged;
        if (report.status == kLoaded)
            m_Values = std::move(values);
    }
    // Blocks later writes when the old file is still in its place, since the rename in Synchronize
    // would replace it.
    if (report.status != kLoaded && report.status != kNoFile && !SetAside(report))
        m_WriteBlocked = true;
    m_LastReport = report;
    m_ReportPending = true;
    return report;
}

// Opens without blocking (a FIFO would wait for a writer) and reads only a regular file;
// the header is checked before the rest is read, so a large file of something else costs
// one small read.
HostUserDefaults::LoadStatus HostUserDefaults::ReadRegularFile(std::string& bytes, std::string& reason) const
{
    bytes.clear();
    int fd = open(m_Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
    {
        // Load has already seen an entry at this path, so ENOENT here points to a link whose
        // target is missing.
        reason = errno == ENOENT ? "'" + m_Path + "' is a link that leads nowhere" : ErrnoText("cannot open", m_Path);
        return kUnreadable;
    }
    struct stat info;
    if (fstat(fd, &info) != 0)
    {
        reason = ErrnoText("cannot examine", m_Path);
        close(fd);
        return kUnreadable;
    }
    if (!S_ISREG(info.st_mode))
    {
        const char* kind = S_ISDIR(info.st_mode)    ? "a folder"
                           : S_ISFIFO(info.st_mode) ? "a FIFO"
                           : S_ISSOCK(info.st_mode) ? "a socket"
                                                    : "a device";
        reason = "'" + m_Path + "' is not a regular file but " + kind;
        close(fd);
        return kUnreadable;
    }
    // Back to blocking reads: a regular file never waits, and EAGAIN is then not a case.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    // sizeof counts the terminating NUL, which the file does not hold.
    const size_t headerSize = sizeof(kHeader) - 1;
    std::string header;
    bool read = ReadAtMost(fd, header, headerSize);
    // An empty file or one shorter than the header also differs here, and so counts as damaged.
    if (read && header != std::string(kHeader, headerSize))
    {
        reason = "unknown header";
        close(fd);
        return kDamaged;
    }
    if (read)
    {
        // The header stays at the front: Decode checks it again, and the checksum includes it.
        bytes = std::move(header);
        std::string rest;
        read = ReadAll(fd, rest);
        bytes += rest;
    }
    if (!read)
        reason = ErrnoText("cannot read", m_Path);
    close(fd);
    return read ? kLoaded : kUnreadable;
}

bool HostUserDefaults::TakeLoadReport(LoadReport& report)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_ReportPending)
        return false;
    // Cleared so that one Load is reported once; the next Load sets it again.
    m_ReportPending = false;
    report = m_LastReport;
    return true;
}

void HostUserDefaults::SetInteger(const std::string& key, int32_t value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Value& slot = m_Values[key];
    // Resets every field, so a key that changes type keeps nothing of its old value, such as a
    // string's text. The set becomes dirty even when the new value equals the old.
    slot = Value();
    slot.type = kInteger;
    slot.integer = value;
    m_Dirty = true;
}

void HostUserDefaults::SetFloat(const std::string& key, float value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Value& slot = m_Values[key];
    slot = Value();
    slot.type = kFloat;
    slot.real = value;
    m_Dirty = true;
}

void HostUserDefaults::SetString(const std::string& key, const std::string& value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Value& slot = m_Values[key];
    // Starts from a blank value, as in SetInteger, so an earlier number does not linger beside the
    // text.
    slot = Value();
    slot.type = kString;
    slot.text = value;
    m_Dirty = true;
}

bool HostUserDefaults::GetValue(const std::string& key, Value& value) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Values.find(key);
    if (it == m_Values.end())
        return false;
    value = it->second;
    return true;
}

bool HostUserDefaults::GetStringForm(const std::string& key, std::string& text) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Values.find(key);
    if (it == m_Values.end())
        return false;
    text = StringForm(it->second);
    return true;
}

bool HostUserDefaults::Remove(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Removing an absent key leaves the dirty flag alone, so it causes no write.
    if (m_Values.erase(key) == 0)
        return false;
    m_Dirty = true;
    return true;
}

std::vector<std::string> HostUserDefaults::Keys() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<std::string> keys;
    keys.reserve(m_Values.size());
    // The map yields its keys in sorted order, and the caller gets copies that later changes do
    // not affect.
    for (const auto& entry : m_Values)
        keys.push_back(entry.first);
    return keys;
}

size_t HostUserDefaults::Count() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Values.size();
}

bool HostUserDefaults::IsDirty() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Dirty;
}

bool HostUserDefaults::Synchronize(std::string* error)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Tested before m_WriteBlocked, so an unchanged set succeeds even when writing is blocked, and
    // an untouched empty set creates no file.
    if (!m_Dirty)
        return true;
    // Each failure returns through here without clearing m_Dirty, which is what makes a later call
    // try again.
    auto fail = [&](const std::string& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (m_WriteBlocked)
        return fail("the earlier file '" + m_Path + "' could not be read or set aside; it is left untouched");

    const std::string folder = ParentFolder(m_Path);
    std::string reason;
    if (!HostCreateFolder(folder, &reason))
        return fail(reason);

    const std::string bytes = Encode(m_Values);
    // In the same folder as the target, because rename cannot move a file between file systems.
    const std::string temporary = m_Path + ".tmp";
    // O_TRUNC discards what an interrupted write may have left under this name; a newly created
    // file is open to its owner only.
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(ErrnoText("cannot create", temporary));
    bool written = WriteAll(fd, bytes);
    Stage(kTemporaryWritten);
    // The data must be on the disk before the rename; otherwise a crash could leave the new name
    // on an incomplete file.
    written = written && fsync(fd) == 0;
    if (!written)
        reason = ErrnoText("cannot write", temporary);
    // close can report a late write error; an earlier failure keeps its own reason.
    if (close(fd) != 0 && written)
    {
        written = false;
        reason = ErrnoText("cannot write", temporary);
    }
    if (!written)
    {
        unlink(temporary.c_str());
        return fail(reason);
    }
    Stage(kTemporaryFlushed);
    // Until this succeeds the old file is untouched, so the failures above only have the temporary
    // file to remove.
    if (rename(temporary.c_str(), m_Path.c_str()) != 0)
    {
        reason = ErrnoText("cannot replace", m_Path);
        unlink(temporary.c_str());
        return fail(reason);
    }
    // The rename itself reaches the disk only with the folder's entry.
    int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0)
    {
        fsync(folderFd);
        close(folderFd);
    }
    Stage(kRenamed);
    // The lock has been held since before Encode, so no setter can have added a change that this
    // would mark as written. Other callers wait for the disk meanwhile.
    m_Dirty = false;
    return true;
}

void HostUserDefaults::SetWriteStageHook(WriteStageHook hook)
{
    g_WriteStageHook.store(hook);
}

namespace
{
// Guards the pointer only; the values have the object's own mutex.
std::mutex g_StandardMutex;
std::unique_ptr<HostUserDefaults> g_Standard;
}

HostUserDefaults& HostStandardUserDefaults()
{
    std::lock_guard<std::mutex> lock(g_StandardMutex);
    if (!g_Standard)
    {
        g_Standard = std::make_unique<HostUserDefaults>(HostDocumentsFolder() + "/UserDefaults");
        // Loaded under the lock, so a second thread cannot get the object before its values are
        // in. The returned report is not used here; it waits for TakeLoadReport.
        g_Standard->Load();
    }
    return *g_Standard;
}

void HostResetStandardUserDefaults()
{
    std::lock_guard<std::mutex> lock(g_StandardMutex);
    // References handed out earlier are invalid after this, so no caller may still be using one.
    g_Standard.reset();
}
