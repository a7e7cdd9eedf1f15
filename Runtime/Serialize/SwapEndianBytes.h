#pragma once
#include "Runtime/Serialize/SerializeTypes.h"

inline UInt16 SwapEndianBytes(UInt16 v) { return __builtin_bswap16(v); }
inline SInt16 SwapEndianBytes(SInt16 v) { return SInt16(__builtin_bswap16(UInt16(v))); }
inline UInt32 SwapEndianBytes(UInt32 v) { return __builtin_bswap32(v); }
inline SInt32 SwapEndianBytes(SInt32 v) { return SInt32(__builtin_bswap32(UInt32(v))); }
inline UInt64 SwapEndianBytes(UInt64 v) { return __builtin_bswap64(v); }
inline SInt64 SwapEndianBytes(SInt64 v) { return SInt64(__builtin_bswap64(UInt64(v))); }

// The host's order is little-endian; big-endian values are swapped on the way in and out.
template<class T> inline T BigEndianToHost(T v) { return SwapEndianBytes(v); }
template<class T> inline T HostToBigEndian(T v) { return SwapEndianBytes(v); }
