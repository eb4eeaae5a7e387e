#pragma once
// The SDK's value tree: an ordered map from keys (compared as unsigned bytes) to typed nodes.
// An array is a container keyed "0000" to "9999" with its array flag set. Children know their
// parent; ownership tags let one component keep a subtree alive while another clears around it.
#include <cstdint>

#include "Tamber/Framework/ContainerNode.h"
#include "Tamber/Framework/Map.h"
#include "Tamber/Framework/StaticString.h"

namespace tamber {

class BaseElement;
struct JsonWriter;

class Container {
public:
    using Node = ContainerNode;
    static constexpr int32_t T_Undefined = Node::T_Undefined;
    static constexpr int32_t T_Bool = Node::T_Bool;
    static constexpr int32_t T_Int = Node::T_Int;
    static constexpr int32_t T_Real = Node::T_Real;
    static constexpr int32_t T_String = Node::T_String;
    static constexpr int32_t T_Container = Node::T_Container;
    static constexpr int32_t T_Binary = Node::T_Binary;
    // Ownership tags: made through the C interface, made by the SDK.
    static constexpr int32_t kOwnedByApplication = 1;
    static constexpr int32_t kOwnedBySdk = 2;

    Container() = default;
    Container(bool isArray, int32_t ownership, bool deleteWithParent)
        : m_isArray(isArray ? 1 : 0), m_ownership(ownership), m_deleteWithParent(deleteWithParent ? 1 : 0)
    {
    }
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;
    virtual ~Container();

    // A position in key order. Dereferenced it gives the node; the end position is one null
    // position shared by every container.
    class iterator {
    public:
        using MapNode = map<staticstring, Node>::node_t;

        constexpr iterator() = default;
        constexpr explicit iterator(MapNode* at) : node(at) {}
        Node* operator*() const { return node != nullptr ? &node->value : nullptr; }
        Node* operator->() const { return **this; }
        // The key of the node; the empty key at the end.
        const staticstring& key() const;
        iterator& operator++();
        bool operator==(const iterator& other) const { return node == other.node; }
        bool operator==(decltype(nullptr)) const { return node == nullptr; }
        explicit operator bool() const { return node != nullptr; }
        MapNode* mapNode() const { return node; }

    private:
        MapNode* node = nullptr;
    };

    // Heap containers through the SDK's memory functions; null when none could be had.
    static Container* create();
    // A deep copy: every element cloned, child containers copied and linked to the copy.
    static Container* createCopy(const Container& other);
    static void destroy(Container* container);

    // The first node in key order; end for an empty container.
    iterator begin();
    static const iterator& end();
    bool isArray() const { return m_isArray != 0; }

    // End for an empty or absent key, or (with a type) a node of another type.
    iterator find(const staticstring& key);
    iterator find(const staticstring& key, int32_t type);
    bool exists(const staticstring& key) { return find(key) != end(); }
    bool Contains(const staticstring& key) { return exists(key); }
    // A node of that type holding a value: its value copied out and its position; end
    // otherwise, the output left as it was.
    iterator findContainer(const staticstring& key, Container*& out);
    iterator findString(const staticstring& key, string& out);
    iterator findI64(const staticstring& key, int64_t& out);
    iterator findBool(const staticstring& key, bool& out);
    // The node's position when it holds a value and the predicate accepts it.
    template <typename Predicate> iterator findIf(const staticstring& key, Predicate accepts)
    {
        iterator found = find(key);
        return found != end() && found->hasValue() && accepts(**found) ? found : end();
    }
    // The key's node, inserted with that type and element when absent; a given element
    // replaces a found node's value. Takes the element over. Null when no node could be had.
    Node* FindOrInsert(const staticstring& key, int32_t type, BaseElement* element);
    // The key's node (inserted unset when absent); a non-empty array answers the placeholder.
    Node& Get(const staticstring& key);
    // The index's node of an empty container or an array (inserted unset when absent); a
    // non-empty object, or an index past the array keys, answers the placeholder.
    Node& at(uint32_t index);
    // Removes the node (its child container with it, unless kept: then only detached). An
    // array is renumbered from "0000" afterwards.
    bool erase(const staticstring& key, bool keepChild = false);
    // The position after the erased node (end when it was the last).
    iterator erase(iterator position, bool keepChild = false);
    bool removeAt(uint32_t index);
    // Leaves the parent without being deleted; false without a parent holding it.
    bool RemoveFromParent();
    // A different parent first takes this container out of the old one's nodes.
    void setParent(Container* parent);
    // Empties the tree without recursion; refused (false) for a foreign ownership when checked.
    bool clear(int32_t ownershipTag, bool check);

    // Keyed inserts: the stored node, or end when refused (a key beginning with "_", or a
    // non-empty array). A child leaves any other parent; one inserted into itself is refused.
    iterator insert(const staticstring& key, Container* child);
    iterator insertString(const staticstring& key, const char* value);
    // A C text as an SDK string; a null text is the empty string.
    iterator insertCString(const staticstring& key, const char* text)
    {
        return insertString(key, text != nullptr ? text : "");
    }
    iterator insertInt(const staticstring& key, int32_t value) { return insertI64(key, value); }
    iterator insertI64(const staticstring& key, int64_t value);
    iterator insertDouble(const staticstring& key, double value);
    iterator insertBool(const staticstring& key, bool value);
    iterator insertBinary(const staticstring& key, const void* bytes, uint64_t size);
    // A copy of the other node's value; a child container is moved here, leaving its old
    // parent. End for a null or unset node.
    iterator insertNode(const staticstring& key, Node* other);

    // Appends: end for a non-empty object, or past the last array key (logged once per container).
    iterator pushBackString(const char* value);
    iterator pushBackI64(int64_t value);
    iterator pushBackDouble(double value);
    iterator pushBackBool(bool value);
    iterator pushBackContainer(Container* child);

    // The other's nodes cloned in: appended to an array, by key otherwise. Without overwrite a
    // shared key refuses the whole merge before anything changes.
    bool merge(Container& other, bool overwrite, bool destroyOther);
    // The tag of this container and of every one below it.
    void setOwner(int32_t tag);
    // This one emptied, then a deep copy of the other with its flags and tag.
    bool copyFrom(const Container& other);

    // JSON text (ContainerJson.cpp). The reader empties the container first and leaves it
    // empty when it refuses the text (empty, not one object or array, invalid, too deep, or an
    // array longer than the array keys).
    using JsonWriter = tamber::JsonWriter;
    bool parseJson(const char* text, uint64_t length);
    bool parseJson(const char* text);
    // Null when the text is refused.
    static Container* fromJsonText(const char* text);
    // Appends the text, compact or pretty, strings escaped unless raw.
    bool toJson(string& out, bool pretty, bool rawStrings);
    uint64_t estimateJsonSize();
    // An SDK file: one object. Anything else leaves the file alone and the container empty.
    bool loadFromFile(const char* path);
    // Pretty, made private (0600); false only when the file cannot be opened.
    bool saveToFile(const char* path, bool rawStrings);

    uint64_t size() const { return m_nodes.size(); }
    bool empty() const { return m_nodes.empty(); }

    // The placeholder node, reset to unset (its old value released).
    static Node& nullNode();
    // The placeholder as it stands: what a value stored into it changes is no container.
    static Node& placeholder();
    static Container& GetEmpty();

    map<staticstring, Node> m_nodes;
    uint8_t m_isArray = 0;
    int32_t m_ownership = kOwnedBySdk;
    uint8_t m_deleteWithParent = 1;
    Container* m_parent = nullptr;

private:
    void renumber();
    iterator findOrInsert(const staticstring& key, int32_t type, BaseElement* element);
    iterator keyedSlot(const staticstring& key);
    bool refusesAppend();
    iterator appendSlot();
    bool refusesChild(Container* child, const char* operation);
    iterator storeChild(const staticstring* key, Container* child);

    uint8_t overflowLogged = 0;
};

} // namespace tamber
