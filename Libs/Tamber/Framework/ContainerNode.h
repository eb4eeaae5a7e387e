#pragma once
// The value slot of one container entry: a type and a pooled typed element. Conversions turn
// only an unset node into a typed one; a node of another type answers a shared default,
// handed out read-only so that no caller can change the shared 0, false or empty text.
#include <cstdint>

#include "Tamber/Framework/Binary.h"
#include "Tamber/Framework/String.h"

namespace tamber {

class BaseElement;
class Container;

class ContainerNode {
public:
    static constexpr int32_t T_Undefined = -1;
    static constexpr int32_t T_Bool = 0;
    static constexpr int32_t T_Int = 1;
    static constexpr int32_t T_Real = 2;
    static constexpr int32_t T_String = 3;
    static constexpr int32_t T_Container = 4;
    static constexpr int32_t T_Binary = 5;

    ContainerNode() = default;
    ContainerNode(const ContainerNode& other) { assign(other); }
    ContainerNode& operator=(const ContainerNode& other);
    virtual ~ContainerNode() { reset(); }

    // Type and flag of the other node, with a clone of its element.
    void assign(const ContainerNode& other);
    // Back to unset: a held child container loses its parent link, the element goes back
    // to its pool.
    void reset();
    // Takes over an element of that type (the container's insertion path).
    void adopt(int32_t type, BaseElement* taken);
    // Gives the element up without releasing it; the node is left unset.
    BaseElement* takeElement();

    bool isOfType(int32_t type) const { return m_type == type; }
    int32_t getType() const { return m_type; }
    const BaseElement* getElement() const { return m_element; }

    const bool& AsBool();
    const int64_t& AsInt64();
    const double& AsDouble();
    const string& AsString();
    // Null for a node of another type or when no container could be had.
    Container* AsContainer();
    const binary& AsBinary();
    // Read any value without converting the node: integers truncate reals toward zero,
    // reals are written "%.4f" in the C form, binaries as Base64; containers give 0 or "".
    int64_t toInt64() const;
    int64_t toI64() const { return toInt64(); }
    double toDouble() const;
    string toString() const;
    string toText() const { return toString(); }
    // True when the node holds an element of its type (a binary only with bytes in it).
    bool hasValue() const;
    bool isEmpty() const;

    // Text equality for strings only; numbers and bools within 2^-52.
    bool operator==(const char* text) const;
    bool operator==(const string& text) const { return *this == text.c_str(); }
    bool operator==(int32_t number) const;
    bool operator==(bool value) const;

    // False when no element (or no copy of the value) could be had; the node is then unset.
    bool setString(const string& value);
    bool setCString(const char* value);
    bool setBool(bool value);
    bool setI64(int64_t value);
    bool setInt(int32_t value) { return setI64(value); }
    bool setDouble(double value);
    bool setBinary(const void* bytes, uint64_t size);
    // Takes the child over: it leaves any other parent and joins the node's owner.
    bool setContainer(Container* child);

    // A node for lookups that have none to give: unset again on every call.
    static ContainerNode& GetNull();

    uint8_t flag = 0;
    // The container the node was inserted into, until a child container is linked to it.
    Container* m_pendingParent = nullptr;

private:
    template <typename T> bool store(int32_t type, const T& value);
    template <typename T> const T& as(int32_t type, const T& initial, const T& fallback);
    void release();

    int32_t m_type = T_Undefined;
    BaseElement* m_element = nullptr;
};

} // namespace tamber
