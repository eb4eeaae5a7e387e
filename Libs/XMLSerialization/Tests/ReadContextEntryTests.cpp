// The named entries a caller hands to the readers through a read context.
#include <gtest/gtest.h>

#include "XMLSerialization/ReadContext.h"

namespace
{
TEST(XmlReadContextEntries, SetReplaceFindAndCapacity)
{
    XMLSerialization::ReadContext context;
    const String::Global text("Text");
    int first = 1, second = 2;
    EXPECT_EQ(context.FindEntry(text), nullptr);
    EXPECT_TRUE(context.SetEntry(text, &first));
    EXPECT_TRUE(context.SetEntry(text, &second)); // replaces
    EXPECT_EQ(context.FindEntry(text), &second);
    EXPECT_FALSE(context.SetEntry(String::Global(), &first));
    EXPECT_FALSE(context.SetEntry(String::Global("Null"), nullptr));
    EXPECT_EQ(context.FindEntry(String::Global("Null")), nullptr);
    // "Text" already holds one slot, and the replacement and the two refused calls took none. The
    // loop therefore starts at 1 and adds kEntryCapacity - 1 new names, which fills the table
    // exactly.
    for (uint32_t i = 1; i < XMLSerialization::ReadContext::kEntryCapacity; ++i)
        EXPECT_TRUE(context.SetEntry(String::Global(("Entry" + std::to_string(i)).c_str()), &first));
    EXPECT_FALSE(context.SetEntry(String::Global("OneTooMany"), &first));
    // A refused add must leave the earlier entries as they were.
    EXPECT_EQ(context.FindEntry(text), &second);
}
} // namespace
