#pragma once
// What the header writer hands to the source writer: the top-level enums (their lookups go
// into the source), every shader package's slot enums, the output path and the interface
// fingerprint state, which the header feeds and the source finalises.
#include "Platform/Hash/MD5.h"
#include "ShaderCompiler/Cpp/CppPrinter.h"
#include "ShaderCompiler/ShaderCompiler.h"

#include <string>
#include <vector>

namespace VYK
{

struct DefinitionSet;

struct CppOutputContext
{
    CppOutputContext(const char* outputFile, Hash::MD5& fingerprintState)
        : outputPath(outputFile ? outputFile : ""), fingerprint(fingerprintState)
    {
        enums.reserve(16);
        packageSlotEnums.reserve(8);
    }

    std::vector<CppEnum> enums;                     // in header order
    std::vector<PackageSlotEnums> packageSlotEnums; // one per shader package, in package order
    std::string outputPath;
    Hash::MD5& fingerprint;
};

// "ShaderAutoGen" of "out/ShaderAutoGen": the identifier run that ends before the last dot.
std::string OutputIdentifier(const std::string& outputPath);

// The header text and the fingerprinted text, filling the context's enums. False, with the
// message printed, when two names of one lookup hash alike (the C++ would not compile).
bool BuildHeaderText(CppOutputContext& context, const DefinitionSet& definitions, Target target, std::string& header,
                     std::string& fingerprinted);

// Writes "<output>.h" and feeds the fingerprint; false when nothing usable was written.
bool WriteHeader(CppOutputContext& context, const DefinitionSet& definitions, Target target);

} // namespace VYK
