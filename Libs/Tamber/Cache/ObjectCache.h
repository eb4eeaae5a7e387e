#pragma once
// Settings objects of other APIs that the response cache keeps across runs: each converts
// itself to and from a container, which the cache stores encrypted in the "objectCache"
// entry of the cache file under its name (and "+<player id>" when it has one).
#include <cstdint>

#include "Tamber/Framework/String.h"

namespace tamber {

class Container;

class IContainable {
public:
    virtual bool fromContainer(Container& container) = 0;
    virtual bool toContainer(Container& container) = 0;

protected:
    ~IContainable() = default;
};

class CachableObject : public IContainable {
public:
    CachableObject() = default;
    CachableObject(int64_t onlineTtl, int64_t offlineTtl) : m_onlineTtl(onlineTtl), m_offlineTtl(offlineTtl) {}

    void setDirty(bool dirty) { m_isDirty = dirty; }
    // Now by the library clock, or 0.
    void setInsertionEpoch(bool now);
    void setPlayerId(const char* playerId) { m_playerId = playerId != nullptr ? playerId : ""; }

    // "<name>" or "<name>+<player id>".
    string entryName(const string& name) const;

    // The key text that seals this object's entry: the built-in cache key unless the object
    // keeps a key of its own. False when its own key cannot be had: the entry is then not
    // written. An entry that opens only with the built-in key is read and marked dirty, so the
    // next save seals it again under the object's key.
    virtual bool sealingKeyText(string& keyText);
    // Whether sealingKeyText gives a key of the object's own.
    virtual bool hasOwnKey() const { return false; }

    int64_t m_insertionEpoch = 0;
    int64_t m_onlineTtl = -1;
    int64_t m_offlineTtl = -1;
    string m_playerId;
    bool m_isDirty = false;

protected:
    ~CachableObject() = default;
};

} // namespace tamber
