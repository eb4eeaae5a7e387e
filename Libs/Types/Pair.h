#pragma once
// A plain two-member record stored in packages as it lies in memory (no padding between the
// members for equal widths).
namespace Types
{
template <class A, class B> struct pair
{
    A first{};
    B second{};
};
} // namespace Types
