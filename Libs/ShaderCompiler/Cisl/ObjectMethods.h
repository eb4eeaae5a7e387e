#pragma once
// The method records of texture and buffer objects (Sample, Load, GetDimensions, ...),
// registered when the type table first makes an object type.
namespace CISL
{

class Arena;
class ObjectType;
class TypeTable;

// Appends the records of the object's kind, in registration order, to its method list;
// parameter types come from the table. Kinds past the last object kind get none.
void RegisterObjectMethods(ObjectType& object, const TypeTable& types, Arena& arena);

} // namespace CISL
