#include "Tamber/Framework/Container.h"

#include <new>

#include "Tamber/Framework/ContainerArrayIndices.h"
#include "Tamber/Framework/Element.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/MapImpl.h"
#include "Tamber/Framework/Memory.h"
#include "Tamber/Framework/StaticObjects.h"

namespace tamber {

template class map<staticstring, ContainerNode>;
using MapNode = map<staticstring, ContainerNode>::node_t;

Container::~Container()
{
    RemoveFromParent();
    clear(ownership, true);
    nodes.Clear();
}

Container* Container::create()
{
    void* block = allocateWithRetry(sizeof(Container));
    return block != nullptr ? new (block) Container() : nullptr;
}

void Container::destroy(Container* container)
{
    if (container == nullptr)
        return;
    container->~Container();
    freeMemory(container);
}

bool Container::copyFrom(const Container& other)
{
    if (&other == this)
        return true;
    clear(ownership, false);
    for (MapNode* node = const_cast<Container&>(other).nodes.begin(); node != nullptr; node = nodes.next(node)) {
        MapNode* made = nodes.insertOrAssign(node->key, node->value);
        if (made == nullptr || made->value.getType() != node->value.getType())
            return false;
        if (made->value.isOfType(T_Container))
            if (Container* child = made->value.AsContainer())
                child->parent = this;
    }
    isArray = other.isArray;
    ownership = other.ownership;
    ownedByParent = other.ownedByParent;
    return true;
}

Container* Container::createCopy(const Container& other)
{
    Container* copy = create();
    if (copy != nullptr && !copy->copyFrom(other)) {
        destroy(copy);
        return nullptr;
    }
    return copy;
}

ContainerNode* Container::find(const staticstring& key)
{
    if (key.size() == 0)
        return nullptr;
    MapNode* node = nodes.find(key, true);
    return node != nullptr ? &node->value : nullptr;
}

ContainerNode* Container::find(const staticstring& key, int32_t type)
{
    ContainerNode* node = find(key);
    return node != nullptr && node->isOfType(type) ? node : nullptr;
}

ContainerNode* Container::FindOrInsert(const staticstring& key, int32_t type, BaseElement* element)
{
    ContainerNode* result = find(key);
    if (result == nullptr) {
        MapNode* made = nodes.insertOrAssign(key, ContainerNode());
        if (made == nullptr) {
            releaseToPool(element);
            return nullptr;
        }
        result = &made->value;
        result->adopt(type, element);
        result->owner = this;
    } else if (element != nullptr) {
        result->adopt(type, element);
        result->owner = nullptr;
    }
    if (type == T_Container && element != nullptr) {
        Container* child = result->AsContainer();
        if (child != nullptr) {
            if (child->parent != nullptr && child->parent != this)
                child->RemoveFromParent();
            child->parent = this;
        }
    }
    return result;
}

ContainerNode& Container::Get(const staticstring& key)
{
    if (isArray != 0 && !nodes.empty())
        return placeholder();
    ContainerNode* node = FindOrInsert(key, ContainerNode::T_Unset, nullptr);
    return node != nullptr ? *node : nullNode();
}

ContainerNode& Container::at(uint32_t index)
{
    if (isArray == 0 && !nodes.empty())
        return placeholder();
    if (index >= ContainerArrayIndices::kCount) {
        // Every such index would share the empty key and overwrite one another.
        Logger::log(3, "Container::at(): index %u is past the array keys; nothing stored.", index);
        return nullNode();
    }
    const staticstring& key = ContainerArrayIndices::GetInstance().key(index);
    if (key.size() == 0)
        return nullNode();
    isArray = 1;
    ContainerNode* node = FindOrInsert(key, ContainerNode::T_Unset, nullptr);
    return node != nullptr ? *node : nullNode();
}

void Container::renumber()
{
    // The values leave their nodes in key order and come back under "0000", "0001", ...
    struct Moved {
        int32_t type = ContainerNode::T_Unset;
        BaseElement* element = nullptr;
        uint8_t flag = 0;
    };
    vector<Moved> moved(nodes.size(), false);
    for (MapNode* node = nodes.begin(); node != nullptr; node = nodes.next(node)) {
        Moved entry{node->value.getType(), const_cast<BaseElement*>(node->value.getElement()), node->value.flag};
        if (!moved.push(entry))
            return; // no room to move them: the old keys stay
        node->value.takeElement();
    }
    nodes.Clear();
    for (uint64_t i = 0; i < moved.getSize(); ++i) {
        ContainerNode* node = FindOrInsert(ContainerArrayIndices::GetInstance().key(static_cast<uint32_t>(i)),
                                           moved[i].type, moved[i].element);
        if (node != nullptr) {
            node->flag = moved[i].flag;
            node->owner = nullptr;
        }
    }
}

bool Container::erase(const staticstring& key)
{
    if (find(key) == nullptr)
        return false;
    nodes.erase(key);
    if (isArray != 0)
        renumber();
    return true;
}

bool Container::removeAt(uint32_t index)
{
    if (isArray == 0 || index >= ContainerArrayIndices::kCount)
        return false;
    return erase(ContainerArrayIndices::GetInstance().key(index));
}

bool Container::RemoveFromParent()
{
    if (parent == nullptr)
        return false;
    Container* from = parent;
    for (MapNode* node = from->nodes.begin(); node != nullptr; node = from->nodes.next(node)) {
        if (!node->value.isOfType(T_Container) || node->value.AsContainer() != this)
            continue;
        parent = nullptr;
        const_cast<BaseElement*>(node->value.getElement())->detach();
        const staticstring key = node->key;
        from->nodes.erase(key);
        return true;
    }
    return false;
}

bool Container::clear(int32_t ownershipTag, bool check)
{
    if (check && ownership != kOwnedBySdk && ownership != ownershipTag) {
        Logger::log(1, "Trying to delete container with invalid ownership %d != %d", ownershipTag, ownership);
        return false;
    }
    // Owned children are taken off their nodes and emptied in turn from a work list before
    // they are deleted, so that deleting never recurses however deep the tree is.
    vector<Container*> pending;
    pending.push(this);
    while (!pending.empty()) {
        Container* current = pending.pop();
        for (MapNode* node = current->nodes.begin(); node != nullptr; node = current->nodes.next(node)) {
            Container* child = node->value.isOfType(T_Container) ? node->value.AsContainer() : nullptr;
            if (child == nullptr)
                continue;
            auto* element = const_cast<BaseElement*>(node->value.getElement());
            if (child->parent != nullptr && child->parent != current) {
                Logger::log(3, "Trying to delete a child container with another parent!");
                element->detach();
                continue;
            }
            child->parent = nullptr;
            const bool owned = child->ownedByParent != 0 &&
                               (child->ownership == kOwnedBySdk || child->ownership == ownershipTag);
            if (!owned) {
                element->detach();
            } else if (pending.push(child)) {
                element->detach();
            }
            // An owned child the list had no room for is deleted with its node (recursively).
        }
        current->nodes.Clear();
        if (current != this)
            destroy(current);
    }
    return true;
}

ContainerNode* Container::keyedSlot(const staticstring& key)
{
    if (key.size() > 0 && key.c_str()[0] == '_')
        return nullptr; // the JSON form keeps leading "_" for binary values
    if (isArray != 0 && !nodes.empty())
        return nullptr;
    return FindOrInsert(key, T_Unset, nullptr);
}

ContainerNode* Container::appendSlot()
{
    if (isArray == 0 && !nodes.empty())
        return nullptr;
    if (nodes.size() >= ContainerArrayIndices::kCount) {
        // Past "9999" every key would be the same one: each append would replace the last.
        if (overflowLogged == 0)
            Logger::log(3, "Container: an array holds at most %u elements; appends refused.",
                        ContainerArrayIndices::kCount);
        overflowLogged = 1;
        return nullptr;
    }
    ContainerNode* node =
        FindOrInsert(ContainerArrayIndices::GetInstance().key(static_cast<uint32_t>(nodes.size())), T_Unset, nullptr);
    if (node != nullptr)
        isArray = 1;
    return node;
}

bool Container::refusesChild(Container* child, const char* operation)
{
    if (child == nullptr)
        return true;
    if (child == this) {
        Logger::log(3, "ERROR: Container::%s(): Cannot insert a container into itself.", operation);
        return true;
    }
    return false;
}

namespace {

// Stores the child under the node (a node already holding it keeps it as it is).
ContainerNode* StoreChild(Container& into, ContainerNode* node, Container* child)
{
    if (node == nullptr)
        return nullptr;
    if (child->parent != nullptr && child->parent != &into)
        child->RemoveFromParent();
    node->owner = &into;
    return node->setContainer(child) ? node : nullptr;
}

} // namespace

ContainerNode* Container::insert(const staticstring& key, Container* child)
{
    if (key.size() > 0 && key.c_str()[0] == '_')
        return nullptr;
    if (refusesChild(child, "insert"))
        return nullptr;
    return StoreChild(*this, keyedSlot(key), child);
}

ContainerNode* Container::pushBackContainer(Container* child)
{
    if (refusesChild(child, "pushBackContainer"))
        return nullptr;
    return StoreChild(*this, appendSlot(), child);
}

namespace {

template <typename Set>
ContainerNode* Stored(ContainerNode* node, Set set)
{
    return node != nullptr && set(*node) ? node : nullptr;
}

} // namespace

ContainerNode* Container::insertString(const staticstring& key, const char* value)
{
    return Stored(keyedSlot(key), [&](Node& node) { return node.setCString(value); });
}

ContainerNode* Container::insertInt(const staticstring& key, int64_t value)
{
    return Stored(keyedSlot(key), [&](Node& node) { return node.setI64(value); });
}

ContainerNode* Container::insertDouble(const staticstring& key, double value)
{
    return Stored(keyedSlot(key), [&](Node& node) { return node.setDouble(value); });
}

ContainerNode* Container::insertBool(const staticstring& key, bool value)
{
    return Stored(keyedSlot(key), [&](Node& node) { return node.setBool(value); });
}

ContainerNode* Container::insertBinary(const staticstring& key, const void* bytes, uint64_t size)
{
    return Stored(keyedSlot(key), [&](Node& node) { return node.setBinary(bytes, size); });
}

ContainerNode* Container::pushBackString(const char* value)
{
    return Stored(appendSlot(), [&](Node& node) { return node.setCString(value); });
}

ContainerNode* Container::pushBackI64(int64_t value)
{
    return Stored(appendSlot(), [&](Node& node) { return node.setI64(value); });
}

ContainerNode* Container::pushBackDouble(double value)
{
    return Stored(appendSlot(), [&](Node& node) { return node.setDouble(value); });
}

ContainerNode* Container::pushBackBool(bool value)
{
    return Stored(appendSlot(), [&](Node& node) { return node.setBool(value); });
}

bool Container::merge(Container& other, bool overwrite, bool destroyOther)
{
    if (&other == this)
        return false;
    if (isArray != other.isArray) {
        if (!nodes.empty())
            return false;
        isArray = other.isArray;
    }
    if (!overwrite && isArray == 0) {
        Container& smaller = size() <= other.size() ? *this : other;
        Container& larger = &smaller == this ? other : *this;
        for (MapNode* node = smaller.nodes.begin(); node != nullptr; node = smaller.nodes.next(node))
            if (larger.nodes.find(node->key, true) != nullptr)
                return false;
    }
    for (MapNode* node = other.nodes.begin(); node != nullptr; node = other.nodes.next(node)) {
        ContainerNode* into = nullptr;
        if (isArray != 0) {
            if (nodes.size() >= ContainerArrayIndices::kCount)
                break;
            into = FindOrInsert(ContainerArrayIndices::GetInstance().key(static_cast<uint32_t>(nodes.size())), T_Unset,
                                nullptr);
        } else {
            into = FindOrInsert(node->key, T_Unset, nullptr);
        }
        if (into == nullptr)
            continue;
        into->assign(node->value);
        into->owner = nullptr;
        if (into->isOfType(T_Container))
            if (Container* child = into->AsContainer())
                child->parent = this;
    }
    if (destroyOther)
        destroy(&other);
    return true;
}

void Container::setOwner(int32_t tag)
{
    vector<Container*> pending;
    pending.push(this);
    while (!pending.empty()) {
        Container* current = pending.pop();
        current->ownership = tag;
        for (MapNode* node = current->nodes.begin(); node != nullptr; node = current->nodes.next(node))
            if (node->value.isOfType(T_Container))
                if (Container* child = node->value.AsContainer())
                    pending.push(child);
    }
}

ContainerNode& Container::placeholder()
{
    return StaticObjects::placeholderNode();
}

ContainerNode& Container::nullNode()
{
    ContainerNode& node = placeholder();
    node.reset();
    return node;
}

Container& Container::GetEmpty()
{
    static Container empty;
    return empty;
}

} // namespace tamber
