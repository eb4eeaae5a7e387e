/*
 * Converts between JSON text and owned containers, copying the written text into a std::string
 * that does not depend on the SDK's own string.
 */
#include "JsonText.h"

namespace TamberTest {

using tamber::Container;

OwnedContainer Parse(const std::string& json)
{
    Container* made = Container::fromJsonText(json.c_str());
    EXPECT_NE(made, nullptr) << json;
    return {made != nullptr ? made : Container::create(), &Container::destroy};
}

std::string Json(Container& container)
{
    tamber::string out;
    container.toJson(out, false, false);
    return out.c_str();
}

} // namespace TamberTest
