#pragma once
// The method records of texture and buffer objects (Sample, Load, GetDimensions, ...),
// registered when the type table first makes an object type.
namespace CISL
{

class Arena;
class ObjectType;

// Fills the object's method list for its kind and element. The records themselves come
// with the object-method lowering; until then the list stays empty.
void RegisterObjectMethods(ObjectType& object, Arena& arena);

} // namespace CISL
