#pragma once
// Assembles a whole package file from one root object: the stripes the PackageWriter fills,
// the resource list, the root type name and a nested type-info stripe.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Reflection
{
struct TypeInfo;
}
namespace Serialization
{
class PackageContext;
class PackageWriter;
} // namespace Serialization

namespace PackageTool
{
struct AssembleOptions
{
    bool typeInfoStripe = true; // describe the layouts in a nested package
    bool rootName = true;       // name the root type
    Serialization::PackageContext* context = nullptr;
    std::function<void(Serialization::PackageWriter&)> prepare; // runs before the root is written
};

// Stores `count` elements of `type` at `elements` in the package block ahead of the root (call
// it from `prepare`): a pointer to one of them that the root reaches before the array's own
// vector then names an element of the array instead of a copy of its own, and the vector
// names the same allocation.
void WriteArrayFirst(Serialization::PackageWriter& writer, const void* elements, const Reflection::TypeInfo* type,
                     uint32_t count);

// False and a reason when the writer fails.
bool AssemblePackage(std::vector<uint8_t>& out, const void* root, const Reflection::TypeInfo* type,
                     const AssembleOptions& options, std::string* error = nullptr);
} // namespace PackageTool
