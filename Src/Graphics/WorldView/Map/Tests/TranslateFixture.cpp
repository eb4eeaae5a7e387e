// The art texts of the translation fixture sit beside it; the test binaries above the map
// compile this file too.
#include "Graphics/WorldView/Map/Tests/TranslateFixture.h"

std::filesystem::path TranslateFixture::ArtFolder()
{
    return std::filesystem::path(__FILE__).parent_path() / "Data";
}
