/*
 * Stands in for a download by keeping the bytes handed to Feed in one growing buffer and reporting
 * that buffer as both the partial and the complete data. Feed appends before it signals the web
 * stream, so the stream finds the new bytes when it runs. Being done is a separate flag: the last
 * argument of Feed goes to the stream and leaves m_Done alone.
 */
#pragma once
#include "Runtime/Misc/TolvuWebStream.h"
#include "Runtime/Misc/WWW.h"

#include <cstdint>
#include <string>
#include <vector>

// A request over bytes the test hands it, without a network: fed piece by piece, and done
// when the test says so.
class MemoryRequest : public WWW
{
public:
    explicit MemoryRequest(std::string url = "") : m_Url(std::move(url)) {}

    void Feed(const std::vector<uint8_t>& bytes, bool last)
    {
        // Appending may move the buffer, so a pointer from GetData or GetPartialData holds only
        // until the next Feed.
        m_Data.insert(m_Data.end(), bytes.begin(), bytes.end());
        FeedWebStream(last);
    }
    void SetDone(bool done) { m_Done = done; }

    void Retain() override {}
    void Release() override {}
    const uint8_t* GetData() override { return m_Data.data(); }
    const uint8_t* GetPartialData() override { return m_Data.data(); }
    size_t GetSize() override { return m_Data.size(); }
    size_t GetPartialSize() override { return m_Data.size(); }
    double GetETA() override { return 0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override {}
    bool IsDone() override { return m_Done; }
    float GetProgress() override { return m_Done ? 1 : 0; }
    float GetUploadProgress() override { return m_Done ? 1 : 0; }
    const char* GetError() override { return nullptr; }
    const char* GetUrl() override { return m_Url.c_str(); }
    bool HasFinishedDownloading() override { return m_Done; }
    void BlockUntilDone() override
    {
        // Blocking cannot finish the request, so before SetDone(true) this returns at once.
        if (m_Done && m_TolvuWebStream)
            m_TolvuWebStream->WaitForDecompression();
    }
    int GetType() override { return 1; }

private:
    std::vector<uint8_t> m_Data;
    std::string m_Url;
    bool m_Done = false;
};
