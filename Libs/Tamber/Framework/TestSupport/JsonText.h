#pragma once
// Containers written as JSON text in the cases, and read back as text.
#include <memory>
#include <string>

#include "Tamber/Framework/Container.h"

namespace TamberTest {

using OwnedContainer = std::unique_ptr<tamber::Container, void (*)(tamber::Container*)>;
// The parsed text; a text that does not parse fails the case and gives an empty container.
OwnedContainer Parse(const std::string& json);
// Compact, keys in the container's order.
std::string Json(tamber::Container& container);

} // namespace TamberTest
