#pragma once
// How the telemetry configuration reads its attribute values: only a present attribute of
// the right kind changes the field.
#include <cstdint>
#include <string>

namespace XML
{
class Element;
}

namespace App::OmbrelLive::Telemetry::Config
{
// Signed decimal as strtol reads it (blanks, sign, digits up to another character, no
// digits gives 0), clamped to 32 bits; a byte above 127 leaves the field.
void ReadIntAttribute(const XML::Element& element, const char* name, int32_t& field);
// 'T'/'t', 'F'/'f', else an integer: positive true, 0 false, negative or empty leaves it.
void ReadBoolAttribute(const XML::Element& element, const char* name, bool& field);
// Unsigned decimal as strtoull reads it, stored in the signed field ("-1" gives -1).
void ReadInt64Attribute(const XML::Element& element, const char* name, int64_t& field);
// The value as written; false when absent.
bool ReadTextAttribute(const XML::Element& element, const char* name, std::string& field);
} // namespace App::OmbrelLive::Telemetry::Config
