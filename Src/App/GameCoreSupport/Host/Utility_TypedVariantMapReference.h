#pragma once
// Reference-counted copies of the gameplay library's typed maps, for events whose payload
// cannot hold the whole map: the bridge stores a copy when it posts the event and releases it
// after the event's listeners ran. Adds happen on the thread that handles the message,
// releases on the main thread during the publish, hence the lock.
#include <cstdint>

namespace Data
{
class TypedVariantMap;
}

class TypedVariantMapStore
{
public:
    // Stores a copy of map (an empty map for null) with count 1 and returns its id; the copy
    // is handed out through copy when given. Ids start at 1 and skip 0 when they wrap.
    static uint32_t Add(const Data::TypedVariantMap* map, Data::TypedVariantMap** copy = nullptr);
    // The stored copy, or null.
    static Data::TypedVariantMap* Find(uint32_t id);
    // The count after the release; at 0 the copy is destroyed. Unknown ids and maps give 0.
    static int32_t ReleaseById(uint32_t id);
    static int32_t ReleaseByObject(const Data::TypedVariantMap* copy);
    // Destroys every copy; numbering goes on.
    static void Clear();

    static uint32_t GetCount();
    static void SetNextIdForTests(uint32_t id);
};
