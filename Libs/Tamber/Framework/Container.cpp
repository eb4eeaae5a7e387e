#include "Tamber/Framework/Container.h"

#include <new>

#include "Tamber/Framework/ContainerArrayIndices.h"
#include "Tamber/Framework/Element.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/MapImpl.h"
#include "Tamber/Framework/Memory.h"

namespace tamber {

template class map<staticstring, ContainerNode>;
using MapNode = map<staticstring, ContainerNode>::node_t;

Container::~Container()
{
    RemoveFromParent();
    clear(m_ownership, true);
    m_nodes.Clear();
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
    clear(m_ownership, false);
    for (MapNode* node = const_cast<Container&>(other).m_nodes.begin(); node != nullptr; node = m_nodes.next(node)) {
        MapNode* made = m_nodes.insertOrAssign(node->key, node->value);
        if (made == nullptr || made->value.getType() != node->value.getType())
            return false;
        // A copied child is new, so nobody else can free it: it goes with the copy, even when
        // its original was only lent to its parent.
        if (made->value.isOfType(T_Container))
            if (Container* child = made->value.AsContainer()) {
                child->m_parent = this;
                child->m_deleteWithParent = 1;
                child->m_ownership = kOwnedBySdk;
            }
    }
    m_isArray = other.m_isArray;
    m_ownership = other.m_ownership;
    m_deleteWithParent = other.m_deleteWithParent;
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

Container::iterator Container::begin()
{
    return iterator(m_nodes.begin());
}

const Container::iterator& Container::end()
{
    static constexpr iterator sentinel;
    return sentinel;
}

const staticstring& Container::iterator::key() const
{
    return node != nullptr ? node->key : staticstring::GetEmpty();
}

Container::iterator& Container::iterator::operator++()
{
    node = map<staticstring, Node>::next(node);
    return *this;
}

Container::iterator Container::find(const staticstring& key)
{
    if (key.size() == 0)
        return end();
    return iterator(m_nodes.find(key, true));
}

Container::iterator Container::find(const staticstring& key, int32_t type)
{
    iterator found = find(key);
    return found != end() && found->isOfType(type) ? found : end();
}

namespace {

// The node's value copied out when the node is of that type and holds a value.
template <typename T, typename Read>
Container::iterator FoundValue(Container::iterator found, int32_t type, T& out, Read read)
{
    if (found == Container::end() || !found->isOfType(type) || found->getElement() == nullptr)
        return Container::end();
    out = read(**found);
    return found;
}

} // namespace

Container::iterator Container::findContainer(const staticstring& key, Container*& out)
{
    return FoundValue(find(key), T_Container, out, [](Node& node) { return node.AsContainer(); });
}

Container::iterator Container::findString(const staticstring& key, string& out)
{
    return FoundValue(find(key), T_String, out, [](Node& node) { return node.AsString(); });
}

Container::iterator Container::findI64(const staticstring& key, int64_t& out)
{
    return FoundValue(find(key), T_Int, out, [](Node& node) { return node.AsInt64(); });
}

Container::iterator Container::findBool(const staticstring& key, bool& out)
{
    return FoundValue(find(key), T_Bool, out, [](Node& node) { return node.AsBool(); });
}

Container::iterator Container::findOrInsert(const staticstring& key, int32_t type, BaseElement* element)
{
    iterator result = find(key);
    if (result == end()) {
        MapNode* made = m_nodes.insertOrAssign(key, ContainerNode());
        if (made == nullptr) {
            releaseToPool(element);
            return end();
        }
        result = iterator(made);
        result->adopt(type, element);
        result->m_pendingParent = this;
    } else if (element != nullptr) {
        result->adopt(type, element);
        result->m_pendingParent = nullptr;
    }
    if (type == T_Container && element != nullptr) {
        Container* child = result->AsContainer();
        if (child != nullptr) {
            if (child->m_parent != nullptr && child->m_parent != this)
                child->RemoveFromParent();
            child->m_parent = this;
        }
    }
    return result;
}

ContainerNode* Container::FindOrInsert(const staticstring& key, int32_t type, BaseElement* element)
{
    return *findOrInsert(key, type, element);
}

ContainerNode& Container::Get(const staticstring& key)
{
    if (m_isArray != 0 && !m_nodes.empty())
        return placeholder();
    ContainerNode* node = FindOrInsert(key, ContainerNode::T_Undefined, nullptr);
    return node != nullptr ? *node : nullNode();
}

ContainerNode& Container::at(uint32_t index)
{
    if (m_isArray == 0 && !m_nodes.empty())
        return placeholder();
    if (index >= ContainerArrayIndices::kCount) {
        // Every such index would share the empty key and overwrite one another.
        Logger::log(3, "Container::at(): index %u is past the array keys; nothing stored.", index);
        return nullNode();
    }
    const staticstring& key = ContainerArrayIndices::GetInstance().key(index);
    if (key.size() == 0)
        return nullNode();
    ContainerNode* node = FindOrInsert(key, ContainerNode::T_Undefined, nullptr);
    return node != nullptr ? *node : nullNode();
}

void Container::renumber()
{
    // The keys are rewritten in place: they ascend in the same order as before, so the tree
    // stays ordered, and every node (and any position held on one) stays where it was.
    uint32_t index = 0;
    for (MapNode* node = m_nodes.begin(); node != nullptr; node = m_nodes.next(node), ++index)
        node->key = ContainerArrayIndices::GetInstance().key(index);
}

Container::iterator Container::erase(iterator position, bool keepChild)
{
    MapNode* removed = position.mapNode();
    if (removed == nullptr)
        return end();
    if (keepChild && removed->value.isOfType(T_Container)) {
        if (Container* child = removed->value.AsContainer())
            child->m_parent = nullptr;
        if (BaseElement* element = removed->value.takeElement()) {
            element->detach();
            releaseToPool(element);
        }
    }
    // The key is copied out: erasing frees the node that holds it.
    const staticstring key = removed->key;
    iterator following(m_nodes.erase(key));
    if (m_isArray != 0)
        renumber();
    return following;
}

bool Container::erase(const staticstring& key, bool keepChild)
{
    iterator found = find(key);
    if (found == end())
        return false;
    erase(found, keepChild);
    return true;
}

bool Container::removeAt(uint32_t index)
{
    if (m_isArray == 0 || index >= ContainerArrayIndices::kCount)
        return false;
    return erase(ContainerArrayIndices::GetInstance().key(index));
}

bool Container::RemoveFromParent()
{
    if (m_parent == nullptr)
        return false;
    Container* from = m_parent;
    for (iterator node = from->begin(); node != end(); ++node) {
        if (!node->isOfType(T_Container) || node->AsContainer() != this)
            continue;
        m_parent = nullptr;
        from->erase(node, true);
        return true;
    }
    return false;
}

void Container::setParent(Container* parent)
{
    if (parent != nullptr && parent != m_parent)
        RemoveFromParent();
    m_parent = parent;
}

bool Container::clear(int32_t ownershipTag, bool check)
{
    if (check && m_ownership != kOwnedBySdk && m_ownership != ownershipTag) {
        Logger::log(1, "Trying to delete container with invalid ownership %d != %d", ownershipTag, m_ownership);
        return false;
    }
    // Owned children are taken off their nodes and emptied in turn from a work list before
    // they are deleted, so that deleting never recurses however deep the tree is.
    vector<Container*> pending;
    pending.push(this);
    while (!pending.empty()) {
        Container* current = pending.pop();
        for (MapNode* node = current->m_nodes.begin(); node != nullptr; node = current->m_nodes.next(node)) {
            Container* child = node->value.isOfType(T_Container) ? node->value.AsContainer() : nullptr;
            if (child == nullptr)
                continue;
            auto* element = const_cast<BaseElement*>(node->value.getElement());
            if (child->m_parent != nullptr && child->m_parent != current) {
                Logger::log(3, "Trying to delete a child container with another parent!");
                element->detach();
                continue;
            }
            child->m_parent = nullptr;
            const bool owned = child->m_deleteWithParent != 0 &&
                               (child->m_ownership == kOwnedBySdk || child->m_ownership == ownershipTag);
            if (!owned) {
                element->detach();
            } else if (pending.push(child)) {
                element->detach();
            }
            // An owned child the list had no room for is deleted with its node (recursively).
        }
        current->m_nodes.Clear();
        if (current != this)
            destroy(current);
    }
    return true;
}

Container::iterator Container::keyedSlot(const staticstring& key)
{
    if (key.size() > 0 && key.c_str()[0] == '_')
        return end(); // the JSON form keeps leading "_" for binary values
    if (m_isArray != 0 && !m_nodes.empty())
        return end();
    return findOrInsert(key, T_Undefined, nullptr);
}

bool Container::refusesAppend()
{
    if (m_isArray == 0 && !m_nodes.empty())
        return true;
    if (m_nodes.size() < ContainerArrayIndices::kCount)
        return false;
    // Past "9999" every key would be the same one: each append would replace the last.
    if (overflowLogged == 0)
        Logger::log(3, "Container: an array holds at most %u elements; appends refused.",
                    ContainerArrayIndices::kCount);
    overflowLogged = 1;
    return true;
}

Container::iterator Container::appendSlot()
{
    if (refusesAppend())
        return end();
    iterator node = findOrInsert(ContainerArrayIndices::GetInstance().key(static_cast<uint32_t>(m_nodes.size())),
                                 T_Undefined, nullptr);
    if (node != end())
        m_isArray = 1;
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

Container::iterator Container::storeChild(const staticstring* key, Container* child)
{
    if (key != nullptr) {
        // Stored again under the key that holds it: nothing is freed, only the link is made sure.
        iterator held = find(*key);
        if (held != end() && held->isOfType(T_Container) && held->getElement() != nullptr &&
            held->AsContainer() == child) {
            child->m_parent = this;
            return held;
        }
    }
    // The child leaves its old node first (wherever it is, this container included), so
    // that no two nodes ever hold it.
    if (child->m_parent != nullptr)
        child->RemoveFromParent();
    iterator node = key != nullptr ? keyedSlot(*key) : appendSlot();
    if (node == end())
        return end();
    node->m_pendingParent = this;
    return node->setContainer(child) ? node : end();
}

Container::iterator Container::insert(const staticstring& key, Container* child)
{
    if (key.size() > 0 && key.c_str()[0] == '_')
        return end();
    if (refusesChild(child, "insert"))
        return end();
    if (m_isArray != 0 && !m_nodes.empty())
        return end();
    return storeChild(&key, child);
}

Container::iterator Container::pushBackContainer(Container* child)
{
    if (refusesChild(child, "pushBackContainer"))
        return end();
    if (refusesAppend())
        return end();
    return storeChild(nullptr, child);
}

Container::iterator Container::insertNode(const staticstring& key, Node* other)
{
    if (other == nullptr || other->getType() < T_Bool || other->getType() > T_Binary)
        return end();
    if (!other->isOfType(T_Container)) {
        iterator node = keyedSlot(key);
        if (node == end() || *node == other)
            return node;
        node->assign(*other);
        node->m_pendingParent = nullptr;
        return node->getElement() != nullptr ? node : end();
    }
    Container* child = other->AsContainer();
    if (child == nullptr)
        return end();
    if (child->m_parent == nullptr) {
        // A node of no container gives its child up here; the child then belongs to one node.
        if (key.size() > 0 && key.c_str()[0] == '_')
            return end();
        if (child == this || (m_isArray != 0 && !m_nodes.empty()))
            return end();
        if (BaseElement* element = other->takeElement()) {
            element->detach();
            releaseToPool(element);
        }
    }
    return insert(key, child);
}

namespace {

template <typename Set> Container::iterator Stored(Container::iterator node, Set set)
{
    return node != Container::end() && set(**node) ? node : Container::end();
}

} // namespace

Container::iterator Container::insertString(const staticstring& key, const char* value)
{
    return Stored(keyedSlot(key), [&](Node& node) { return node.setCString(value); });
}

Container::iterator Container::insertI64(const staticstring& key, int64_t value)
{
    return Stored(keyedSlot(key), [&](Node& node) { return node.setI64(value); });
}

Container::iterator Container::insertDouble(const staticstring& key, double value)
{
    return Stored(keyedSlot(key), [&](Node& node) { return node.setDouble(value); });
}

Container::iterator Container::insertBool(const staticstring& key, bool value)
{
    return Stored(keyedSlot(key), [&](Node& node) { return node.setBool(value); });
}

Container::iterator Container::insertBinary(const staticstring& key, const void* bytes, uint64_t size)
{
    return Stored(keyedSlot(key), [&](Node& node) { return node.setBinary(bytes, size); });
}

Container::iterator Container::pushBackString(const char* value)
{
    return Stored(appendSlot(), [&](Node& node) { return node.setCString(value); });
}

Container::iterator Container::pushBackI64(int64_t value)
{
    return Stored(appendSlot(), [&](Node& node) { return node.setI64(value); });
}

Container::iterator Container::pushBackDouble(double value)
{
    return Stored(appendSlot(), [&](Node& node) { return node.setDouble(value); });
}

Container::iterator Container::pushBackBool(bool value)
{
    return Stored(appendSlot(), [&](Node& node) { return node.setBool(value); });
}

bool Container::merge(Container& other, bool overwrite, bool destroyOther)
{
    if (&other == this)
        return false;
    if (m_isArray != other.m_isArray) {
        if (!m_nodes.empty())
            return false;
        m_isArray = other.m_isArray;
    }
    if (!overwrite && m_isArray == 0) {
        Container& smaller = size() <= other.size() ? *this : other;
        Container& larger = &smaller == this ? other : *this;
        for (MapNode* node = smaller.m_nodes.begin(); node != nullptr; node = smaller.m_nodes.next(node))
            if (larger.m_nodes.find(node->key, true) != nullptr)
                return false;
    }
    for (MapNode* node = other.m_nodes.begin(); node != nullptr; node = other.m_nodes.next(node)) {
        ContainerNode* into = nullptr;
        if (m_isArray != 0) {
            if (m_nodes.size() >= ContainerArrayIndices::kCount)
                break;
            into = FindOrInsert(ContainerArrayIndices::GetInstance().key(static_cast<uint32_t>(m_nodes.size())),
                                T_Undefined, nullptr);
        } else {
            into = FindOrInsert(node->key, T_Undefined, nullptr);
        }
        if (into == nullptr)
            continue;
        into->assign(node->value);
        into->m_pendingParent = nullptr;
        if (into->isOfType(T_Container))
            if (Container* child = into->AsContainer())
                child->m_parent = this;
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
        current->m_ownership = tag;
        for (MapNode* node = current->m_nodes.begin(); node != nullptr; node = current->m_nodes.next(node))
            if (node->value.isOfType(T_Container))
                if (Container* child = node->value.AsContainer())
                    pending.push(child);
    }
}

ContainerNode& Container::placeholder()
{
    // Destroyed at exit like any node, which releases a value it still holds.
    static ContainerNode placeholder;
    return placeholder;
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
