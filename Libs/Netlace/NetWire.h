#pragma once
// Little-endian field readers and writers of message payloads. A fixed field missing at
// the end of the bytes keeps its default; a length is checked against the bytes left
// before anything is allocated for it.
#include "Serialization/Streams/InputStream.h"
#include "Serialization/Streams/OutputStream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NetWire
{
bool WriteI32(Serialization::OutputStream& stream, int32_t value);
bool WriteU32(Serialization::OutputStream& stream, uint32_t value);
bool WriteU16(Serialization::OutputStream& stream, uint16_t value);
bool WriteU8(Serialization::OutputStream& stream, uint8_t value);
bool WriteF64(Serialization::OutputStream& stream, double value);
// uint32 byte count, then the bytes without terminator.
bool WriteString(Serialization::OutputStream& stream, const std::string& text);

// Each leaves the field unchanged when the bytes run out.
void ReadI32(Serialization::InputStream& stream, int32_t& field);
void ReadU32(Serialization::InputStream& stream, uint32_t& field);
void ReadU16(Serialization::InputStream& stream, uint16_t& field);
void ReadU8(Serialization::InputStream& stream, uint8_t& field);
void ReadF64(Serialization::InputStream& stream, double& field);

// True when length bytes are left in the stream (a stream of unknown size answers false).
bool Fits(Serialization::InputStream& stream, uint64_t length);
// Reads length bytes into the vector (replacing its content); false when they are not all
// there. A memory-backed stream is copied from once, with no zero-filling.
bool ReadBytes(Serialization::InputStream& stream, uint64_t length, std::vector<uint8_t>& bytes);
// A string whose count passes the bytes left answers false. A missing count reads as empty.
bool ReadString(Serialization::InputStream& stream, std::string& text);

// snprintf for ToString: the character count, -1 when the text does not fit.
int32_t Format(char* buffer, uint32_t capacity, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
} // namespace NetWire
