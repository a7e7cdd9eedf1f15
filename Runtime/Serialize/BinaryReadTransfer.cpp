/*
 * Bounds stored counts and locates array data kept in a resource image instead of loading it.
 */
#include "Runtime/Serialize/BinaryReadTransfer.h"

size_t BinaryReadTransfer::ReadCount(size_t minimumElementSize)
{
    SInt32 count;
    m_Cache.Read(count);
    if (count < 0)
    {
        m_Cache.ReportCorruption();
        return 0;
    }
    // Dividing avoids an overflowing product: 10 bytes left hold 2 elements of 4, so a count of 3
    // is refused.
    size_t fits = m_Cache.GetRemainingBytes() / (minimumElementSize ? minimumElementSize : 1);
    if (size_t(count) > fits)
    {
        m_Cache.ReportCorruption();
        return 0;
    }
    return size_t(count);
}

bool BinaryReadTransfer::TransferResourceImage(UInt32& offset, UInt32& size, std::string& path)
{
    if (m_Cache.GetActiveResourceImageKind() == kResourceImageInactive)
        return false;
    m_Cache.Read(size);
    m_Cache.Read(offset);
    ResourceImage* image = m_Cache.GetActiveResourceImage();
    // Switched off before the null test, so the next array reads from the stream either way.
    m_Cache.SetActiveResourceImage(kResourceImageInactive);
    if (!image)
    {
        // Reports the missing image the way an array read from it does.
        m_Cache.FetchResourceImageData(offset, size);
        return false;
    }
    path = image->GetPath();
    return true;
}
