/*
 * Implements a value slot that owns one pooled element and a type tag saying what it holds.
 * Setters go through store, which reuses the element when the type already matches; the As
 * accessors go through as, which gives an unset node a default value and leaves other types alone.
 * A non-null m_element has to match m_type, because the static casts rely on the tag alone.
 * release frees the element but leaves the tag, so its callers set the tag afterwards.
 */
#include "Tamber/Framework/ContainerNode.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Element.h"
#include "Tamber/Framework/PoolAllocator.h"
#include "Tamber/Framework/Utility.h"

namespace tamber {
namespace {

// The shared defaults of the conversions; const, so they cannot be written through.
const bool kFalse = false;
const int64_t kZero = 0;
const double kZeroReal = 0.0;

// Handed out by reference, so the object has to outlive the call; a function-local static is built
// on first use and is therefore ready even during static initialisation.
const string& EmptyString()
{
    static const string empty;
    return empty;
}

const binary& EmptyBinary()
{
    static const binary empty;
    return empty;
}

} // namespace

ContainerNode& ContainerNode::operator=(const ContainerNode& other)
{
    // assign releases this node's element before it looks at the other one, so without the check a
    // self-assignment would lose the value.
    if (this != &other)
        assign(other);
    return *this;
}

// Frees the element but not the tag. A held child container loses its parent link first, so it
// keeps no pointer to a parent it has left.
void ContainerNode::release()
{
    if (m_type == T_Container && m_element != nullptr) {
        if (Container* child = static_cast<Element<Container*>*>(m_element)->value) {
            child->m_parent = nullptr;
            // A child that is not deleted with its parent outlives the value: it is let go.
            if (child->m_deleteWithParent == 0)
                m_element->detach();
        }
    }
    releaseToPool(m_element);
    m_element = nullptr;
}

void ContainerNode::reset()
{
    release();
    m_type = T_Undefined;
}

// Copies type, flag and a clone of the element; m_pendingParent is not copied, since the copy has
// not been inserted anywhere. If the clone fails, the node ends up unset instead of typed without
// a value.
void ContainerNode::assign(const ContainerNode& other)
{
    release();
    m_type = other.m_type;
    flag = other.flag;
    if (other.m_element != nullptr) {
        m_element = other.m_element->clone();
        if (m_element == nullptr)
            m_type = T_Undefined;
    }
}

// Ownership of the element passes to this node. The type has to be the element's real one, as
// later casts trust it without a check.
void ContainerNode::adopt(int32_t type, BaseElement* taken)
{
    release();
    m_type = type;
    m_element = taken;
    flag = 0;
}

// The caller becomes the owner. Clearing m_element here keeps a later release or the destructor
// from returning the same element to the pool.
BaseElement* ContainerNode::takeElement()
{
    BaseElement* taken = m_element;
    m_element = nullptr;
    m_type = T_Undefined;
    return taken;
}

template <typename T> bool ContainerNode::store(int32_t type, const T& value)
{
    // With the same type the element is kept and only its value changes, so nothing is allocated
    // and this path cannot fail for want of an element.
    if (m_type == type && m_element != nullptr) {
        static_cast<Element<T>*>(m_element)->set(value);
        return true;
    }
    release();
    m_element = Element<T>::make(value);
    m_type = m_element != nullptr ? type : T_Undefined;
    return m_element != nullptr;
}

// An unset node becomes a node of the asked type holding the initial value. A node of another type
// stays as it is and yields the fallback, as does an unset node when no element can be made. For
// example, AsInt64 on a string node returns 0 and the text remains.
template <typename T> const T& ContainerNode::as(int32_t type, const T& initial, const T& fallback)
{
    if (m_type == T_Undefined) {
        release();
        m_element = Element<T>::make(initial);
        if (m_element != nullptr)
            m_type = type;
    }
    if (m_type == type && m_element != nullptr)
        return static_cast<Element<T>*>(m_element)->value;
    return fallback;
}

const bool& ContainerNode::AsBool()
{
    return as<bool>(T_Bool, false, kFalse);
}

const int64_t& ContainerNode::AsInt64()
{
    return as<int64_t>(T_Int, 0, kZero);
}

const double& ContainerNode::AsDouble()
{
    return as<double>(T_Real, 0.0, kZeroReal);
}

const string& ContainerNode::AsString()
{
    return as<string>(T_String, EmptyString(), EmptyString());
}

const binary& ContainerNode::AsBinary()
{
    return as<binary>(T_Binary, EmptyBinary(), EmptyBinary());
}

Container* ContainerNode::AsContainer()
{
    if (m_type == T_Undefined) {
        release();
        Container* made = Container::create();
        m_element = Element<Container*>::make(made);
        // No element took ownership of the new container, so it is destroyed here and the node
        // stays unset.
        if (m_element == nullptr)
            Container::destroy(made);
        else
            m_type = T_Container;
    }
    if (m_type != T_Container || m_element == nullptr)
        return nullptr;
    return static_cast<Element<Container*>*>(m_element)->value;
}

int64_t ContainerNode::toInt64() const
{
    if (m_element == nullptr)
        return 0;
    switch (m_type) {
    case T_Bool:
        return static_cast<const Element<bool>*>(m_element)->value ? 1 : 0;
    case T_Int:
        return static_cast<const Element<int64_t>*>(m_element)->value;
    case T_Real:
        // The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<int64_t>(static_cast<const Element<double>*>(m_element)->value);
    case T_String:
        return static_cast<const Element<string>*>(m_element)->value.toInt64();
    default:
        return 0;
    }
}

namespace {

// The tolerance of every numeric comparison.
constexpr double kEpsilon = 2.220446049250313e-16; // 2^-52

} // namespace

double ContainerNode::toDouble() const
{
    if (m_element == nullptr)
        return 0.0;
    switch (m_type) {
    case T_Bool:
        return static_cast<const Element<bool>*>(m_element)->value ? 1.0 : 0.0;
    case T_Int:
        // A double has 53 bits of precision, so larger integers are rounded: 9007199254740993
        // reads as 9007199254740992.
        return static_cast<double>(static_cast<const Element<int64_t>*>(m_element)->value);
    case T_Real:
        return static_cast<const Element<double>*>(m_element)->value;
    case T_String:
        return static_cast<const Element<string>*>(m_element)->value.toDouble();
    default:
        return 0.0;
    }
}

string ContainerNode::toString() const
{
    if (m_element == nullptr)
        return string();
    switch (m_type) {
    case T_Bool:
        return string(static_cast<const Element<bool>*>(m_element)->value ? "true" : "false");
    case T_Int:
        return string::format("%" PRId64, static_cast<const Element<int64_t>*>(m_element)->value);
    case T_Real: {
        // to_chars writes the C form whatever the process locale.
        char text[400];
        // Fixed notation with four decimals turns 2.5 into "2.5000". The largest double needs 309
        // digits before the point, a sign, the point and four decimals, 315 characters in all, so
        // it fits the 400-byte buffer.
        const auto written =
            std::to_chars(text, text + sizeof(text), static_cast<const Element<double>*>(m_element)->value,
                          std::chars_format::fixed, 4);
        return written.ec == std::errc() ? string(text, static_cast<uint64_t>(written.ptr - text)) : string();
    }
    case T_String:
        return static_cast<const Element<string>*>(m_element)->value;
    case T_Binary: {
        const binary& bytes = static_cast<const Element<binary>*>(m_element)->value;
        if (bytes.size() == 0)
            return string();
        string text;
        // The encoder writes its NUL into the string's own terminator byte.
        if (!text.Resize(Utility::base64EncodedLength(bytes.size()) - 1, false))
            return string();
        // Both the needed length and the returned count include the NUL, hence the subtractions of
        // 1: three bytes give four characters, and the final Resize trims the text to what was
        // really written.
        const uint64_t written = Utility::base64Encode(bytes.data(), bytes.size(), const_cast<char*>(text.c_str()));
        text.Resize(written > 0 ? written - 1 : 0, true);
        return text;
    }
    default:
        return string();
    }
}

bool ContainerNode::hasValue() const
{
    if (m_element == nullptr || m_type == T_Undefined)
        return false;
    // A zero number, an empty string or a container element with a null child still counts as a
    // value; only a binary needs content.
    return m_type != T_Binary || static_cast<const Element<binary>*>(m_element)->value.size() > 0;
}

bool ContainerNode::isEmpty() const
{
    // A typed node without an element is empty, but an unset node is not: it answers false here,
    // and also in hasValue.
    if (m_element == nullptr)
        return m_type != T_Undefined;
    switch (m_type) {
    case T_Bool:
        return !static_cast<const Element<bool>*>(m_element)->value;
    case T_Int:
        return static_cast<const Element<int64_t>*>(m_element)->value == 0;
    case T_Real:
        // Reals within 2^-52 of zero count as empty, so 1e-16 does and 1e-15 does not.
        return std::fabs(static_cast<const Element<double>*>(m_element)->value) <= kEpsilon;
    case T_String:
        return static_cast<const Element<string>*>(m_element)->value.empty();
    case T_Binary:
        return static_cast<const Element<binary>*>(m_element)->value.size() == 0;
    case T_Container: {
        const Container* child = static_cast<const Element<Container*>*>(m_element)->value;
        return child == nullptr || child->empty();
    }
    default:
        return false;
    }
}

// Null is compared as "", so it equals a string node that holds no text. Nodes of other types
// never match, not even a number whose text would be the same.
bool ContainerNode::operator==(const char* text) const
{
    if (m_type != T_String || m_element == nullptr)
        return false;
    return static_cast<const Element<string>*>(m_element)->value == string(text != nullptr ? text : "");
}

// A bool node is compared with the truth of the number, so true equals 5 as well as 1. String
// nodes are not parsed: "5" does not equal 5.
bool ContainerNode::operator==(int32_t number) const
{
    if (m_element == nullptr)
        return false;
    switch (m_type) {
    case T_Bool:
        return static_cast<const Element<bool>*>(m_element)->value == (number != 0);
    case T_Int:
        return static_cast<const Element<int64_t>*>(m_element)->value == number;
    case T_Real:
        return std::fabs(static_cast<const Element<double>*>(m_element)->value - number) <= kEpsilon;
    default:
        return false;
    }
}

bool ContainerNode::operator==(bool value) const
{
    if (m_element == nullptr)
        return false;
    switch (m_type) {
    case T_Bool:
        return static_cast<const Element<bool>*>(m_element)->value == value;
    case T_Int:
        return (static_cast<const Element<int64_t>*>(m_element)->value != 0) == value;
    case T_Real:
        // A real is true when it lies further than 2^-52 from zero, the same limit isEmpty uses.
        return (std::fabs(static_cast<const Element<double>*>(m_element)->value) > kEpsilon) == value;
    default:
        return false;
    }
}

bool ContainerNode::setString(const string& value)
{
    return store<string>(T_String, value);
}

bool ContainerNode::setCString(const char* value)
{
    return store<string>(T_String, string(value != nullptr ? value : ""));
}

bool ContainerNode::setBool(bool value)
{
    return store<bool>(T_Bool, value);
}

bool ContainerNode::setI64(int64_t value)
{
    return store<int64_t>(T_Int, value);
}

bool ContainerNode::setDouble(double value)
{
    return store<double>(T_Real, value);
}

bool ContainerNode::setBinary(const void* bytes, uint64_t size)
{
    // The bytes are copied into a local first, so the node has not been touched yet if the copy
    // fails.
    binary value;
    if (!value.Assign(bytes, size))
        return false;
    return store<binary>(T_Binary, value);
}

// The child joins m_pendingParent, which is used up by success. On failure the node is unset and
// the child is neither taken nor unlinked from its current parent. A null child is accepted and
// stored as a container element without a container.
bool ContainerNode::setContainer(Container* child)
{
    // This case comes before release, which could otherwise destroy the very child that is being
    // set.
    if (child != nullptr && m_type == T_Container && m_element != nullptr &&
        static_cast<Element<Container*>*>(m_element)->value == child) {
        child->m_parent = m_pendingParent; // already held here: only the link changes
        m_pendingParent = nullptr;
        return true;
    }
    // The element owns its container, so the old one goes with it rather than being overwritten.
    release();
    m_type = T_Undefined;
    m_element = Element<Container*>::make(child);
    if (m_element == nullptr)
        return false;
    m_type = T_Container;
    if (child != nullptr) {
        // The child is removed from a foreign parent before the new link is written. If it already
        // points at the pending parent, only the assignment below is needed.
        if (child->m_parent != nullptr && child->m_parent != m_pendingParent)
            child->RemoveFromParent();
        child->m_parent = m_pendingParent;
    }
    m_pendingParent = nullptr;
    return true;
}

// Every caller gets the same object, so a value stored through the reference lasts only until the
// next call.
ContainerNode& ContainerNode::GetNull()
{
    static ContainerNode null;
    null.reset();
    return null;
}

} // namespace tamber
