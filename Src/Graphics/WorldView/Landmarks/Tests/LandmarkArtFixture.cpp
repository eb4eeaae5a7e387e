// The landmark art fixture's folder; the test binaries above the landmarks compile this file too.
#include "Graphics/WorldView/Landmarks/Tests/LandmarkArtFixture.h"

std::filesystem::path LandmarkArtFixture::DataFolder()
{
    return std::filesystem::path(__FILE__).parent_path() / "Data";
}
