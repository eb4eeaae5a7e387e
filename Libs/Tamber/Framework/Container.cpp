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
    isArray = other.isArray;
    for (MapNode* node = const_cast<Container&>(other).nodes.begin(); node != nullptr; node = nodes.next(node)) {
        MapNode* made = nodes.insertOrAssign(node->key, node->value);
        if (made == nullptr || made->value.getType() != node->value.getType())
            return false;
        if (made->value.isOfType(T_Container))
            if (Container* child = made->value.AsContainer())
                child->parent = this;
    }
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

bool Container::insertString(const staticstring& key, const char* value)
{
    if (key.size() == 0 || key.c_str()[0] == '_')
        return false;
    ContainerNode& node = Get(key);
    return &node != &placeholder() && node.setCString(value);
}

bool Container::insertInt(const staticstring& key, int64_t value)
{
    if (key.size() == 0 || key.c_str()[0] == '_')
        return false;
    ContainerNode& node = Get(key);
    return &node != &placeholder() && node.setI64(value);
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
