#pragma once
// Applies the styles an element names ("Style" attributes, in order, each at most
// `maxLength` characters). A style already being applied further out on this thread closes a
// loop: it is skipped, and the loop is logged once with the style names and the file, so the
// element keeps what the chain gave it up to there.
#include <cstddef>
#include <functional>

namespace XML
{
class Element;
}

namespace KilnUI
{
void ForEachNamedStyle(const XML::Element& element, size_t maxLength,
                       const std::function<void(const XML::Element&)>& apply);
} // namespace KilnUI
