// The library's version text in both directions.
#include "Tamber/Framework/SdkVersion.h"
#include "TamberTestSupport.h"

namespace SdkVersionTests {

TEST(TamberSdkVersion, TextForms)
{
    EXPECT_STREQ(tamber::SdkVersion::GetInstance().toString().c_str(), "1.13.0.1");
    // A fourth number of 0 is left out of the text, while the 1 above is printed.
    EXPECT_STREQ(tamber::SdkVersion(2, 0, 7, 0).toString().c_str(), "2.0.7");

    // Parsing needs at least three numbers and ignores a fifth. Each must fit 32 unsigned bits:
    // 4294967295 is kept, but 4294967296 turns the whole version into 0.0.0, not just that number.
    const struct {
        const char* text;
        const char* parsed;
    } rows[] = {
        {"1.12.0", "1.12.0"},
        {"1.13.0.1", "1.13.0.1"},
        {"CRAPPY VERSION", "0.0.0"},
        {"1.2", "0.0.0"},
        {"", "0.0.0"},
        {"4294967295.1.2.3", "4294967295.1.2.3"},
        {"4294967296.1.2.3", "0.0.0"},
        {"1.2.3.4.5", "1.2.3.4"},
    };
    for (const auto& row : rows)
        EXPECT_STREQ(tamber::SdkVersion::fromString(row.text).toString().c_str(), row.parsed) << row.text;
    EXPECT_STREQ(tamber::SdkVersion::fromString(nullptr).toString().c_str(), "0.0.0");
}

} // namespace SdkVersionTests
