/*
 * Decides for each shader method whether it is instanced, and reports forbidden combinations of
 * constant sets. CheckInstanceSets passes every method of every shader package to CheckMethod and
 * merges the answers, so one bad method does not hide the next. On the same walk it marks the sets
 * linked by serialized packages.
 */
#include "ShaderCompiler/Checks/Checks.h"
#include "ShaderCompiler/Diagnostics/Messages.h"

namespace VYK
{
namespace
{

// True when the method was reported.
bool CheckMethod(ShaderMethod& method)
{
    const resizable_array<ConstantSet*>& instanced = method.usedSets.instancedConstantSets;
    if (instanced.Count() >= 2)
    {
        PrintLineMessage(0,
                         "The same shader instance must set can be used for a shader method in shader set %s. %s "
                         "collides with %s",
                         method.name, instanced[0]->name, instanced[1]->name);
        method.instanced = 0;
        return true;
    }
    // Set before the check for dynamic sets, so a method reported there keeps the value 1, while
    // one with two instanced sets is left at 0.
    method.instanced = instanced.Count() == 1 ? 1 : 0;
    if (instanced.Count() == 0)
        return false;
    for (const ConstantSet* set : method.usedSets.constantSets)
        if (set->kindBits & kConstantSetDynamic)
        {
            PrintLineMessage(0,
                             "Shader Set %s uses dynamic constantsets and instanced constantsets, this is disallowed.",
                             method.name);
            return true;
        }
    return false;
}

// Only ever sets the mark, so a set shared with a package that is not serialized stays marked.
template <typename Set> void MarkSerialized(const resizable_array<Set*>& sets)
{
    for (Set* set : sets)
        set->serialized = 1;
}

} // namespace

bool CheckInstanceSets(ShaderFile& file)
{
    bool reported = false;
    for (ShaderPackage* package : file.shaderPackages)
    {
        // Unlike ||, |= still calls CheckMethod after an earlier report.
        for (ShaderMethod* method : package->methods)
            reported |= CheckMethod(*method);
        if (package->serialized)
        {
            MarkSerialized(package->linkedSets.constantSets);
            MarkSerialized(package->linkedSets.instancedConstantSets);
            MarkSerialized(package->linkedSets.textureSets);
            MarkSerialized(package->linkedSets.samplerSets);
        }
    }
    for (ComputePackage* package : file.computePackages)
        for (ShaderMethod* method : package->methods)
            method->instanced = 0;
    return reported;
}

} // namespace VYK
