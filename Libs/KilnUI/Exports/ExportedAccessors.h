#pragma once
// The small accessors of the framework's classes that loaded modules (the gameplay library,
// native UI modules) call on the program's objects. Each family's file takes the address of
// every accessor, which emits an out-of-line copy the program exports under its mangled
// name; the table lists them for the check that each one resolves.
#include <cstddef>
#include <cstring>

namespace KilnUI::Exports
{
struct ExportedAccessor
{
    const char* name; // "Class::Member", as the source names it
    void* address;
};

// The table of one family, and of them all.
size_t GetControlAccessors(const ExportedAccessor** out);
size_t GetManagerAccessors(const ExportedAccessor** out);
size_t GetRenderAccessors(const ExportedAccessor** out);
size_t GetWidgetAccessors(const ExportedAccessor** out);
size_t CountExportedAccessors();

// The code address of a non-virtual member function (the Itanium ABI keeps it in the first
// word of the member pointer).
template <typename Member> void* MemberAddress(Member member)
{
    static_assert(sizeof(Member) == 2 * sizeof(void*), "a member function pointer");
    void* address;
    std::memcpy(&address, &member, sizeof address);
    return address;
}

// The code address of a virtual member's own body (not the call through the vtable). g++
// resolves a constant member pointer converted to an address only where the member is a
// template constant; a file using it ignores -Wpmf-conversions.
template <auto Member> void* OwnBody()
{
    return (void*)(Member);
}
} // namespace KilnUI::Exports

// One row: the readable name and the member's address; the type picks one overload.
#define KILN_EXPORT(Class, Member, Type)                                                                               \
    ::KilnUI::Exports::ExportedAccessor                                                                                \
    {                                                                                                                  \
#Class "::" #Member, ::KilnUI::Exports::MemberAddress(static_cast <Type>(&Class::Member))                      \
    }

// One row for a virtual member: its own body's address.
#define KILN_EXPORT_VIRTUAL(Class, Member, Type)                                                                       \
    ::KilnUI::Exports::ExportedAccessor                                                                                \
    {                                                                                                                  \
#Class "::" #Member, ::KilnUI::Exports::OwnBody < static_cast < Type>(&Class::Member)>()                       \
    }
