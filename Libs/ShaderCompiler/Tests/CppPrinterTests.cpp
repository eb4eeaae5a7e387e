// The text toolkit of the generated C++: the builder's length rule, column alignment, enum
// declarations and the hash lookups, and the per-package slot lookups.
#include "ShaderCompiler/Cpp/CppPrinter.h"

#include <gtest/gtest.h>
#include <string>

namespace CppPrinterTests
{
using VYK::CppEnum;
using VYK::CppPrinter;

// A new printer for each call, so the result holds this enum alone and can be compared as a whole.
std::string EnumText(const CppEnum& e, int indent = 0)
{
    CppPrinter printer;
    printer.PrintEnum(e, indent);
    return printer.Text();
}

std::string LookupText(const CppEnum& e)
{
    CppPrinter printer;
    printer.PrintEnumLookups(e);
    return printer.Text();
}

// Print returns the characters it added, without the terminator, while Length includes it once
// there is text. After "abc12" that is 5 and 6; after two more characters it is 8, not 9, so the
// terminator is not counted per call.
TEST(CppPrinterText, LengthCountsTheTerminatorOnceAnythingIsPrinted)
{
    CppPrinter printer;
    EXPECT_EQ(printer.Length(), 0u);
    EXPECT_EQ(printer.Print("abc%d", 12), 5);
    EXPECT_EQ(printer.Length(), 6u);
    EXPECT_EQ(printer.Print("xy"), 2);
    EXPECT_EQ(printer.Length(), 8u);
    EXPECT_EQ(printer.Text(), "abc12xy");
}

TEST(CppPrinterText, BannerAndBothAndTailCopy)
{
    CppPrinter first;
    CppPrinter second;
    // The returned count covers the whole banner: three line parts of 66, 11 and 66 characters and
    // four newlines, 147 in all.
    const int added = first.PrintBanner("Z States");
    EXPECT_EQ(first.Text(), "\n//" + std::string(64, '-') + "\n// Z States\n//" + std::string(64, '-') + "\n");
    EXPECT_EQ(added, int(first.Text().size()));
    CppPrinter::PrintBoth(first, second, "[%s]", "both");
    EXPECT_EQ(second.Text(), "[both]");
    CppPrinter tail;
    // Takes the last six characters of the first printer. That is exactly "[both]", and none of
    // the banner in front of it comes along.
    CppPrinter::CopyTail(first, tail, 6);
    EXPECT_EQ(tail.Text(), "[both]");
}

// 600 characters are meant to exceed any short line buffer on the way. The name passes through the
// enum, the lookups and PrintBoth, and must arrive whole from each.
TEST(CppPrinterText, LongTextsAreNeverCut)
{
    const std::string longName(600, 'n');
    CppEnum e("Pipelines", "PIPE_");
    e.Add(longName, 0, longName);
    EXPECT_NE(EnumText(e).find("PIPE_" + longName + "  = 0,"), std::string::npos);
    EXPECT_NE(LookupText(e).find("\"" + longName + "\""), std::string::npos);
    CppPrinter first;
    CppPrinter second;
    CppPrinter::PrintBoth(first, second, "%s", longName.c_str());
    EXPECT_EQ(first.Text(), longName);
    EXPECT_EQ(second.Text(), longName);
}

// Every tab is a column border. In the first column the longest text is LongName with eight
// characters, so A is padded with eight spaces to the same width of nine. The second tab is then
// handled in the same way and becomes one space, as both texts before it are equally long.
TEST(CppPrinterRows, TabsBecomePaddingToOneColumnPerPass)
{
    VYK::TextRows rows(3);
    rows.Print(0, "\n    A\t = 0,\tx");
    rows.Print(1, "\n    LongName\t = 1,\ty");
    // A row without a tab takes no part in the alignment and comes out unchanged.
    rows.Print(2, "\n    no tab here");
    rows.AlignColumns();
    EXPECT_EQ(rows.Row(0), "\n    A" + std::string(8, ' ') + " = 0, x");
    EXPECT_EQ(rows.Row(1), "\n    LongName  = 1, y");
    EXPECT_EQ(rows.Row(2), "\n    no tab here");
}

// Even an enum without entries prints a count, so code that sizes arrays by it finds the name. As
// the last enumerator it has no comma.
TEST(CppPrinterEnums, EmptyEnumWithAutoCountPrintsOnlyItsCount)
{
    EXPECT_EQ(EnumText(CppEnum("Pipelines", "PIPE_")), "enum Pipelines {\n    PIPE_COUNT  = 0\n};\n");
}

// The count is the number of entries, here 2. The indent of 4 moves the whole declaration, which
// puts the members at 8. AS_LongName sets the column for the other names.
TEST(CppPrinterEnums, ConsecutiveEntriesAlignAndEndWithCount)
{
    CppEnum e("AlphaStates", "AS_");
    e.Add("A", 0, "AS_A");
    e.Add("LongName", 1, "AS_LongName");
    EXPECT_EQ(EnumText(e, 4), "    enum AlphaStates {\n        AS_A" + std::string(8, ' ') +
                                  " = 0,\n        AS_LongName  = 1,\n        AS_COUNT" + std::string(4, ' ') +
                                  " = 2\n    };\n");
}

// The ordinals 0 and 2 leave a gap, so a count would not tell the highest ordinal and is left out.
// The name lookup then asserts with the text about overlapping ordinals, which is used for any
// list that is not consecutive.
TEST(CppPrinterEnums, GapsInOrdinalsDropCountAndMakeTheNameLookupAssert)
{
    CppEnum e("Gaps", "G_");
    e.Add("First", 0, "G_First");
    e.Add("Third", 2, "G_Third");
    EXPECT_FALSE(e.consecutive);
    EXPECT_EQ(EnumText(e).find("COUNT"), std::string::npos);
    const std::string lookups = LookupText(e);
    EXPECT_NE(lookups.find("const char* getEnumName_Gaps( Gaps eEnum ){\n    Platform_Assert( false ); // Enum has "
                           "overlapping ordinals\n    return NULL;\n}\n"),
              std::string::npos)
        << lookups;
    // A single entry cannot have a gap; what breaks the rule here is that it starts at 1 and not
    // at 0.
    CppEnum late("Late", "L_");
    late.Add("One", 1, "L_One");
    EXPECT_FALSE(late.consecutive) << "the first entry must have the base ordinal";
}

// The hash is taken from the third argument of Add, the full name, and not from the short one.
// Prefix and short name give the enumerator, the full name gives the hash and the returned string.
// The literal value fixes the hash function itself, as runtime code must compute the same number.
TEST(CppPrinterEnums, CaseLabelIsTheFnv1aOfTheFullName)
{
    CppEnum e("AlphaStates", "AS_");
    e.Add("Opaque", 0, "AS_Opaque");
    EXPECT_EQ(VYK::HashName("AS_Opaque"), 0xa2eb0755u);
    const std::string lookups = LookupText(e);
    EXPECT_NE(lookups.find("case 0xa2eb0755: return AS_Opaque;       // \"AS_Opaque\""), std::string::npos) << lookups;
    EXPECT_NE(lookups.find("case AS_Opaque: return \"AS_Opaque\";"), std::string::npos) << lookups;
    EXPECT_NE(lookups.find("\n\tswitch(eEnum){"), std::string::npos);
}

// The scope goes in front of types and enumerators but not of the function names, which stay
// plain. The lookups can thus stand outside the scope that holds the enum.
TEST(CppPrinterEnums, ScopedEnumQualifiesTypeAndEnumerators)
{
    CppEnum e("ZHQ_SM_VERTEXFORMATS", "VF_", "Primitives");
    e.Add("Quad", 0, "Quad");
    CppPrinter printer;
    printer.PrintEnumPrototypes(e);
    EXPECT_EQ(printer.Text(),
              "\nPrimitives::ZHQ_SM_VERTEXFORMATS getEnumByHash_ZHQ_SM_VERTEXFORMATS( uint32 hash );"
              "\nconst char* getEnumName_ZHQ_SM_VERTEXFORMATS( Primitives::ZHQ_SM_VERTEXFORMATS eEnum );\n");
    const std::string lookups = LookupText(e);
    EXPECT_NE(lookups.find("return Primitives::VF_Quad;"), std::string::npos) << lookups;
    // The fallback needs the cast because C++ does not turn an integer into an enum by itself.
    EXPECT_NE(lookups.find("return static_cast<Primitives::ZHQ_SM_VERTEXFORMATS>(0);"), std::string::npos);
}

// With no entries there is no switch at all. Both functions still return a value after the assert,
// so no path ends without a result.
TEST(CppPrinterEnums, EmptyEnumLookupsAssert)
{
    EXPECT_EQ(LookupText(CppEnum("Pipelines", "PIPE_")),
              "\nPipelines getEnumByHash_Pipelines( uint32 hash ){\n    Platform_Assert(false);\t// This enum has no "
              "known entries.\n    return static_cast<Pipelines>(0);\n}\n"
              "\nconst char* getEnumName_Pipelines( Pipelines eEnum ){\n    Platform_Assert(false);\t// This enum has "
              "no known entries.\n    return NULL;\n}\n");
}

// The entry between the two words shows that the search does not stop at neighbours. The names are
// filled in declaration order, and they are read here after a result of true.
TEST(CppPrinterEnums, CollidingNamesAreFound)
{
    CppEnum e("Words", "");
    e.Add("liquid", 0, "liquid");
    e.Add("plain", 1, "plain");
    std::string first;
    std::string second;
    EXPECT_FALSE(VYK::FindHashCollision(e, first, second));
    e.Add("costarring", 2, "costarring");
    ASSERT_TRUE(VYK::FindHashCollision(e, first, second));
    EXPECT_EQ(first, "liquid");
    EXPECT_EQ(second, "costarring");
}

// The third part of each member is a statement that goes into the constructor as it stands: an
// assignment for one, a call for the other. Statements keep the order of the members.
TEST(CppPrinterStructs, MembersAlignAndConstructorRunsTheirStatements)
{
    VYK::CppStruct s{"Params", true, {{"float", "a", "a = 0;"}, {"ZhqVector3", "position[2]", "Clear();"}}};
    CppPrinter printer;
    printer.PrintStruct(s);
    EXPECT_EQ(printer.Text(), "\nstruct Params {\n    float      a;\n    ZhqVector3 position[2];"
                              "\n    Params(){\n        a = 0;\n        Clear();\n    }\n};\n");
}

// Builds the slot enums of one package by hand. The counts are added as ordinary entries, and the
// method enum stays unset, which the lookup test below relies on.
VYK::PackageSlotEnums SlotsOf(const char* package, bool withSamplers)
{
    VYK::PackageSlotEnums slots;
    slots.packageName = package;
    slots.hasSamplerSlots = withSamplers;
    if (withSamplers)
    {
        slots.samplerSlots.scope = package;
        slots.samplerSlots.Add("Diffuse", 0, "Diffuse");
        slots.samplerSlots.Add("NUM_SAMPLER_SLOTS", 1, "NUM_SAMPLER_SLOTS");
    }
    slots.hasTextureSlots = true;
    slots.textureSlots.scope = package;
    slots.textureSlots.Add("Albedo", 0, "Albedo");
    slots.textureSlots.Add("NUM_TEXTURE_SLOTS", 1, "NUM_TEXTURE_SLOTS");
    return slots;
}

// Plain has no sampler slots, so the sampler lookups must not name it, while the texture lookups
// must name both packages.
TEST(CppPrinterSlotLookups, PackagesWithoutTheEnumAreSkipped)
{
    std::vector<VYK::PackageSlotEnums> packages;
    packages.push_back(SlotsOf("Plain", false));
    packages.push_back(SlotsOf("Lit", true));
    CppPrinter printer;
    printer.PrintPackageSlotLookups(packages);
    const std::string& text = printer.Text();
    // The sampler lookups come first, so the text before this name holds them alone. If the name
    // were missing, the substr for the textures would throw and the test would fail.
    const size_t samplerEnd = text.find("getEnumByHash_SP_TEXTURE_SLOT");
    const std::string samplers = text.substr(0, samplerEnd);
    EXPECT_EQ(samplers.find("case SP_Plain:"), std::string::npos);
    EXPECT_NE(samplers.find("case SP_Lit:"), std::string::npos);
    char hashCase[128];
    // The label is computed with HashName instead of being written out, as the point here is that
    // the count has a case of its own among the samplers.
    std::snprintf(hashCase, sizeof(hashCase), "case 0x%x:  return Lit::SAMPLER_SLOT::NUM_SAMPLER_SLOTS;",
                  VYK::HashName("NUM_SAMPLER_SLOTS"));
    EXPECT_NE(samplers.find(hashCase), std::string::npos) << samplers;
    // The texture lookups give NUM_TEXTURE_SLOTS no case.
    const std::string textures = text.substr(samplerEnd);
    EXPECT_NE(textures.find("case SP_Plain:"), std::string::npos);
    EXPECT_EQ(textures.find("TEXTURE_SLOT::NUM_TEXTURE_SLOTS"), std::string::npos) << textures;
    EXPECT_NE(textures.find("return \"Albedo\";"), std::string::npos);
    // No package has methods: both method lookups are their two return lines.
    EXPECT_NE(text.find("\nuint getEnumByHash_SP_SHADER_METHOD ( SHADERPACKAGE_IDS shaderpackage, uint32 hash ){"
                        "\n    return MAX_UNSIGNED_INT; \t// No shaderpackages contain shader methods"
                        "\n    return MAX_UNSIGNED_INT;\n}"),
              std::string::npos);
}

TEST(CppPrinterSlotLookups, NoPackagesGiveTheTwoLineForms)
{
    CppPrinter printer;
    printer.PrintPackageSlotLookups({});
    // Compares the first function alone, cut off where the next one begins. Both lines return the
    // same value, the second being the ordinary end of the function.
    EXPECT_EQ(printer.Text().substr(0, printer.Text().find("\n const char*")),
              "\nuint getEnumByHash_SP_SAMPLER_SLOT ( SHADERPACKAGE_IDS shaderpackage, uint32 hash ){"
              "\n    return MAX_UNSIGNED_INT; \t// No shaderpackages contain sampler slots"
              "\n    return MAX_UNSIGNED_INT;\n}");
    EXPECT_EQ(printer.Text().find("switch"), std::string::npos);
}

} // namespace CppPrinterTests
