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
    static constexpr int32_t T_Unset = Node::T_Unset;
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
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;
    virtual ~Container();

    // Heap containers through the SDK's memory functions; null when none could be had.
    static Container* create();
    // A deep copy: every element cloned, child containers copied and linked to the copy.
    static Container* createCopy(const Container& other);
    static void destroy(Container* container);

    // Null (the end position) for an empty or absent key.
    Node* find(const staticstring& key);
    Node* find(const staticstring& key, int32_t type);
    bool Contains(const staticstring& key) { return find(key) != nullptr; }
    // The key's node, inserted with that type and element when absent; a given element
    // replaces a found node's value. Takes the element over. Null when no node could be had.
    Node* FindOrInsert(const staticstring& key, int32_t type, BaseElement* element);
    // The key's node (inserted unset when absent); a non-empty array answers the placeholder.
    Node& Get(const staticstring& key);
    // The index's node of an empty container or an array (inserted unset when absent); a
    // non-empty object, or an index past the array keys, answers the placeholder.
    Node& at(uint32_t index);
    bool erase(const staticstring& key);
    bool removeAt(uint32_t index);
    // Leaves the parent without being deleted; false without a parent holding it.
    bool RemoveFromParent();
    // Empties the tree without recursion; refused (false) for a foreign ownership when checked.
    bool clear(int32_t ownershipTag, bool check);

    // Keyed inserts: the stored node, or null when refused (a key beginning with "_", or a
    // non-empty array). A child leaves any other parent; one inserted into itself is refused.
    Node* insert(const staticstring& key, Container* child);
    Node* insertString(const staticstring& key, const char* value);
    Node* insertInt(const staticstring& key, int64_t value);
    Node* insertI64(const staticstring& key, int64_t value) { return insertInt(key, value); }
    Node* insertDouble(const staticstring& key, double value);
    Node* insertBool(const staticstring& key, bool value);
    Node* insertBinary(const staticstring& key, const void* bytes, uint64_t size);

    // Appends: null for a non-empty object, or past the last array key (logged once per container).
    Node* pushBackString(const char* value);
    Node* pushBackI64(int64_t value);
    Node* pushBackDouble(double value);
    Node* pushBackBool(bool value);
    Node* pushBackContainer(Container* child);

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

    uint64_t size() const { return nodes.size(); }
    bool empty() const { return nodes.empty(); }

    // The placeholder node, reset to unset (its old value released).
    static Node& nullNode();
    // The placeholder as it stands: what a value stored into it changes is no container.
    static Node& placeholder();
    static Container& GetEmpty();

    map<staticstring, Node> nodes;
    uint8_t isArray = 0;
    int32_t ownership = kOwnedBySdk;
    uint8_t ownedByParent = 1;
    Container* parent = nullptr;

private:
    void renumber();
    Node* keyedSlot(const staticstring& key);
    Node* appendSlot();
    bool refusesChild(Container* child, const char* operation);

    uint8_t overflowLogged = 0;
};

} // namespace tamber
