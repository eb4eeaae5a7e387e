#pragma once
// The limits and version rules of the cache files "cache.mzq" and "precache.mzq". The
// reading and merging (CacheFile.cpp) and the streaming writer (CacheFileWriter.cpp) are the
// cache manager's own.
#include <cstdint>

namespace tamber {
class Container;
class staticstring;
} // namespace tamber

namespace tamber::CacheFile {

// A larger file is refused as unreadable before it is parsed.
inline constexpr uint64_t kMaxFileBytes = uint64_t{64} * 1024 * 1024;
// Capacity kept for the streaming writer's buffer.
inline constexpr uint64_t kWriteBufferBytes = 0x3ffff;
// The oldest cache file this library reads.
inline constexpr uint32_t kOldestVersion[4] = {1, 12, 0, 0};
inline constexpr int32_t kDerivationRounds = 5;

// Encryption types of an item's payload.
inline constexpr int32_t eCipherMode_None = 0;
inline constexpr int32_t eCipherMode_PreSharedKey = 1;
inline constexpr int32_t eCipherMode_PreSharedPlayerIdSaltedKey = 2;
inline constexpr int32_t eCipherMode_ItemKey = 3;

// The key text of types 1 and 2 by key index (bounded to 0..2).
const char* keyTextOf(int64_t index);

// What the reader and the writer both use: the file's yes/no words, a child object by key, whether
// a key names an items list, and an item's payload type bounded to 0..3.
const char* yesNo(bool value);
Container* childObject(Container& parent, const staticstring& key);
bool isItemsKey(const staticstring& key);
int64_t boundedType(Container& item);

} // namespace tamber::CacheFile
