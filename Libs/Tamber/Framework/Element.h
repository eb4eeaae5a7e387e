#pragma once
// The typed value of a container node. Every element lives in its kind's pool and goes back
// there with releaseToPool, which runs its destructor; a container element owns its
// container and deletes it then, unless it was detached first.
#include <cstdint>

#include "Tamber/Framework/Binary.h"
#include "Tamber/Framework/String.h"

namespace tamber {

class Container;

class BaseElement {
public:
    virtual ~BaseElement() = default;
    // A new element from the same pool with a copy of the value (a deep copy for containers);
    // null when no block or memory could be had.
    virtual BaseElement* clone() const = 0;
    BaseElement* duplicate() const { return clone(); }
    // Container elements let go of their container without deleting it.
    virtual void detach() {}
};

template <typename T> class Element final : public BaseElement {
public:
    explicit Element(const T& initial) : value(initial) {}
    ~Element() override;
    BaseElement* clone() const override;
    void detach() override;
    void set(const T& newValue) { value = newValue; }

    // An element of this kind from its pool; null when none could be had.
    static Element* make(const T& initial);

    T value;
};

// The pooled element kinds (bodies in Element.cpp).
extern template class Element<bool>;
extern template class Element<int64_t>;
extern template class Element<double>;
extern template class Element<string>;
extern template class Element<Container*>;
extern template class Element<const Container*>;
extern template class Element<binary>;

// Pool counters of one element kind, for the checks that elements go back where they came from.
template <typename T> uint64_t elementsInUse();

} // namespace tamber
