// The built-in rulesets are a hand-written literal: an outside XML checker confirms it is well formed,
// so our own reader's leniency cannot hide a mistake in it.
#include "App/Online/Telemetry/BuiltInConfiguration.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace BuiltInDocumentWellFormedTests
{
bool HaveXmllint()
{
    return std::system("command -v xmllint >/dev/null 2>&1") == 0;
}

// Writes the text to a file of its own and returns xmllint's verdict.
bool XmllintAccepts(const std::string& text, const char* label)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("aurevant-telemetry-" + std::to_string(getpid()) + "-" + label + ".xml");
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    const std::string command = "xmllint --noout '" + path.string() + "' 2>/dev/null";
    const bool accepted = std::system(command.c_str()) == 0;
    std::filesystem::remove(path);
    return accepted;
}

TEST(BuiltInTelemetryDocument, IsWellFormedXml)
{
    if (!HaveXmllint())
        GTEST_SKIP() << "xmllint is not installed (scripts/setup installs libxml2-utils)";
    const std::string document = App::OmbrelLive::Telemetry::BuiltInConfiguration();
    ASSERT_EQ(document.size() + 1, App::OmbrelLive::Telemetry::BuiltInConfigurationLength());
    EXPECT_TRUE(XmllintAccepts(document, "built-in"));
    // The checker itself must refuse a cut text, or the verdict above says nothing.
    EXPECT_FALSE(XmllintAccepts(document.substr(0, document.size() / 2), "cut"));
}
} // namespace BuiltInDocumentWellFormedTests
