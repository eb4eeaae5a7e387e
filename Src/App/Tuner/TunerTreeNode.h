#pragma once
// A node of the tuning tool's tree view. The program registers none of its own; a subsystem
// that wants to show a tree derives from this and registers its root with the listener.
// A node registered with a listener empties its registry slot when it goes away, and a
// listener that goes away first forgets its nodes, so neither side points at a dead object.
#include <cstdint>
#include <vector>

class TunerMessage;
class Tuner2Listener;

class TunerTreeNode
{
public:
    struct DataItem
    {
        char name[32];  // NUL-terminated
        char value[96]; // NUL-terminated
    };

    TunerTreeNode() = default;
    virtual ~TunerTreeNode();
    TunerTreeNode(const TunerTreeNode&) = delete;
    TunerTreeNode& operator=(const TunerTreeNode&) = delete;

    // Appends the node's own text (no terminator) to the reply being built.
    virtual void Describe(TunerMessage& reply) = 0;
    // The node's children; null entries are skipped.
    virtual void GetChildren(std::vector<TunerTreeNode*>& children) = 0;
    virtual void GetDataItems(std::vector<DataItem>& items) = 0;

    // The node's index in its listener's registry, -1 while unregistered.
    int32_t GetRegistryIndex() const { return m_iRegistryIndex; }

    // Fills a data item, cutting both texts to fit.
    static DataItem MakeItem(const char* name, const char* value);

private:
    friend class Tuner2Listener;
    int32_t m_iRegistryIndex = -1;
    Tuner2Listener* m_pOwner = nullptr;
};
