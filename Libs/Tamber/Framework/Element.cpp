#include "Tamber/Framework/Element.h"

#include <type_traits>

#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ObjectPoolAllocator.h"
#include "Tamber/Framework/PoolAllocatorManager.h"

namespace tamber {
namespace {

template <typename T> using ElementPool = ObjectPoolAllocator<Element<T>, 32>;

template <typename T>
constexpr bool kHoldsContainer = std::is_same_v<T, Container*> || std::is_same_v<T, const Container*>;

} // namespace

template <typename T> Element<T>* Element<T>::make(const T& initial)
{
    return registeredPool<ElementPool<T>>().create(initial);
}

template <typename T> Element<T>::~Element()
{
    if constexpr (kHoldsContainer<T>)
        Container::destroy(const_cast<Container*>(value));
}

template <typename T> void Element<T>::detach()
{
    if constexpr (kHoldsContainer<T>)
        value = nullptr;
}

template <typename T> BaseElement* Element<T>::clone() const
{
    if constexpr (kHoldsContainer<T>) {
        // A container element owns its container, so the clone owns a deep copy.
        Container* copy = value != nullptr ? Container::createCopy(*value) : nullptr;
        if (value != nullptr && copy == nullptr)
            return nullptr;
        Element* made = make(copy);
        if (made == nullptr)
            Container::destroy(copy);
        return made;
    } else {
        return make(value);
    }
}

template <typename T> uint64_t elementsInUse()
{
    return registeredPool<ElementPool<T>>().usedCount;
}

template class Element<bool>;
template class Element<int64_t>;
template class Element<double>;
template class Element<string>;
template class Element<Container*>;
template class Element<const Container*>;
template class Element<binary>;

template uint64_t elementsInUse<bool>();
template uint64_t elementsInUse<int64_t>();
template uint64_t elementsInUse<double>();
template uint64_t elementsInUse<string>();
template uint64_t elementsInUse<Container*>();
template uint64_t elementsInUse<binary>();

} // namespace tamber
