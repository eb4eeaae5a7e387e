#pragma once
// A callable of two words {object, function}, called as function(object, argument). It is
// stored by value in listener slots that the gameplay library shares by layout, so it has
// no virtual parts and no heap state:
//   - a member function is stored with the object (adjusted to the member's class) and one
//     small thunk generated per member;
//   - a plain function f is stored as {f, a shared adapter that calls f};
//   - null is {null, null}.
// Two delegates are equal when both words are equal. Thunks of different members must keep
// distinct addresses, so the program is linked without identical-code folding.
#include <type_traits>

namespace fastdelegate
{

namespace detail
{
template <typename M> struct MemberTraits;
template <typename C, typename R, typename A> struct MemberTraits<R (C::*)(A)>
{
    using Class = C;
    using Result = R;
    using Argument = A;
};
template <typename C, typename R, typename A> struct MemberTraits<R (C::*)(A) const>
{
    using Class = const C;
    using Result = R;
    using Argument = A;
};
} // namespace detail

template <typename Param, typename R = void> class FastDelegate1
{
public:
    using Function = R (*)(void* object, Param argument);
    using PlainFunction = R (*)(Param argument);

    constexpr FastDelegate1() noexcept = default;
    // A null plain function gives the null delegate.
    FastDelegate1(PlainFunction function) noexcept // NOLINT: implicit on purpose
        : m_pObject(function ? reinterpret_cast<void*>(function) : nullptr),
          m_pFunction(function ? &PlainAdapter : nullptr)
    {
    }
    constexpr FastDelegate1(void* object, Function function) noexcept : m_pObject(object), m_pFunction(function) {}

    // Bind<&Widget::OnEvent>(widget). The member's argument may be any type the delegate's
    // argument converts to by static_cast (a listener taking `const Payload*` on a
    // `const void*` delegate).
    template <auto Member>
    static FastDelegate1 Bind(typename detail::MemberTraits<decltype(Member)>::Class* object) noexcept
    {
        using Class = typename detail::MemberTraits<decltype(Member)>::Class;
        return FastDelegate1(const_cast<std::remove_const_t<Class>*>(object), &MemberThunk<Member>);
    }

    R operator()(Param argument) const { return m_pFunction(m_pObject, argument); }

    bool IsEmpty() const noexcept { return m_pFunction == nullptr; }
    explicit operator bool() const noexcept { return m_pFunction != nullptr; }
    void Clear() noexcept
    {
        m_pObject = nullptr;
        m_pFunction = nullptr;
    }

    void* GetObject() const noexcept { return m_pObject; }
    Function GetFunction() const noexcept { return m_pFunction; }

    friend bool operator==(const FastDelegate1& a, const FastDelegate1& b) noexcept
    {
        return a.m_pObject == b.m_pObject && a.m_pFunction == b.m_pFunction;
    }

    // Public so that code sharing the two words by layout can read them.
    void* m_pObject = nullptr;
    Function m_pFunction = nullptr;

private:
    static R PlainAdapter(void* object, Param argument) { return reinterpret_cast<PlainFunction>(object)(argument); }

    template <auto Member> static R MemberThunk(void* object, Param argument)
    {
        using Traits = detail::MemberTraits<decltype(Member)>;
        using Class = std::remove_const_t<typename Traits::Class>;
        return (static_cast<Class*>(object)->*Member)(static_cast<typename Traits::Argument>(argument));
    }
};

// MakeDelegate<&Widget::OnEvent, const void*>(widget)
template <auto Member, typename Param, typename R = void>
FastDelegate1<Param, R> MakeDelegate(typename detail::MemberTraits<decltype(Member)>::Class* object) noexcept
{
    return FastDelegate1<Param, R>::template Bind<Member>(object);
}

} // namespace fastdelegate
