/*
 * Defines a tree of records that is itself reflected: two vectors hold the types and enums, and
 * their elements hold vectors of fields and constants. Lookups go by String::Global name, first to
 * a type or enum, then from a type to its field. The static asserts pin the byte layout, and the
 * reflection lists at the end name the same members without the padding words.
 */
#pragma once
// The type-info stripe: the writer's layouts of every type and enum a package holds, so a
// later build can convert the stored objects by matching types and fields by name.
#include <cstdint>

#include "Serialization/Package/Vector.h"

struct TypeInfoStripe
{
    struct FieldVersion
    {
        String::Global m_sFieldName{""};
        String::Global m_sTypeName{""};
        // Has no initializer: a plain local FieldVersion leaves it indeterminate, while the T() in
        // Vector::PushBack zeroes it.
        uint32_t m_uiVersion;
        uint32_t m_uiAddress;
    };

    struct TypeVersion
    {
        String::Global m_sTypeName{""};
        String::Global m_sUnderlyingTypeName{""};
        // The vector has no destructor, so dropping a TypeVersion without a Release leaves this
        // array allocated.
        Types::Vector<FieldVersion, Serialization::PackageVectorPolicy> m_Fields;
        uint32_t m_uiVersion;
        uint32_t m_uiSize;
        uint32_t m_uiTypeTraitFlags;
        // Fills bytes 52 to 55, so the 56-byte record has no hidden tail with indeterminate
        // content.
        uint32_t m_uiPadding = 0;

        // Linear search by interned name; null when absent.
        const FieldVersion* FindField(String::Global name) const;
    };

    struct EnumVersion
    {
        struct EnumConstant
        {
            String::Global sName{""};
            int32_t iValue;
            // Fills bytes 12 to 15 after the 4-byte value, which rounds the record to 16.
            uint32_t uiPadding = 0;
        };

        String::Global m_sTypeName{""};
        Types::Vector<EnumConstant, Serialization::PackageVectorPolicy> m_Constants;
    };

    Types::Vector<TypeVersion, Serialization::PackageVectorPolicy> m_Types;
    Types::Vector<EnumVersion, Serialization::PackageVectorPolicy> m_Enums;

    // The result points into the array of m_Types: once that vector grows or is released, it no
    // longer refers to a live element.
    const TypeVersion* FindType(String::Global name) const;
    const EnumVersion* FindEnum(String::Global name) const;
    // Gives back every array not in package memory and empties the stripe.
    void Release();
};

// Two 24-byte vectors back to back: 2 * 24 = 48, with the second at 24.
static_assert(sizeof(TypeInfoStripe) == 48 && offsetof(TypeInfoStripe, m_Enums) == 24, "stripe layout");
static_assert(sizeof(TypeInfoStripe::TypeVersion) == 56 &&
                  offsetof(TypeInfoStripe::TypeVersion, m_sUnderlyingTypeName) == 8 &&
                  offsetof(TypeInfoStripe::TypeVersion, m_Fields) == 16 &&
                  offsetof(TypeInfoStripe::TypeVersion, m_uiVersion) == 40 &&
                  offsetof(TypeInfoStripe::TypeVersion, m_uiSize) == 44 &&
                  offsetof(TypeInfoStripe::TypeVersion, m_uiTypeTraitFlags) == 48,
              "type version layout");
static_assert(sizeof(TypeInfoStripe::FieldVersion) == 24 && offsetof(TypeInfoStripe::FieldVersion, m_sTypeName) == 8 &&
                  offsetof(TypeInfoStripe::FieldVersion, m_uiVersion) == 16 &&
                  offsetof(TypeInfoStripe::FieldVersion, m_uiAddress) == 20,
              "field version layout");
static_assert(sizeof(TypeInfoStripe::EnumVersion) == 32 && offsetof(TypeInfoStripe::EnumVersion, m_Constants) == 8,
              "enum version layout");
static_assert(sizeof(TypeInfoStripe::EnumVersion::EnumConstant) == 16 &&
                  offsetof(TypeInfoStripe::EnumVersion::EnumConstant, iValue) == 8,
              "enum constant layout");

AUREVANT_REFLECT(TypeInfoStripe::FieldVersion, void,
                 AUREVANT_FIELD(m_sFieldName) AUREVANT_FIELD(m_sTypeName) AUREVANT_FIELD(m_uiVersion)
                     AUREVANT_FIELD(m_uiAddress))
AUREVANT_REFLECT(TypeInfoStripe::TypeVersion, void,
                 AUREVANT_FIELD(m_sTypeName) AUREVANT_FIELD(m_sUnderlyingTypeName) AUREVANT_FIELD(m_Fields)
                     AUREVANT_FIELD(m_uiVersion) AUREVANT_FIELD(m_uiSize) AUREVANT_FIELD(m_uiTypeTraitFlags))
AUREVANT_REFLECT(TypeInfoStripe::EnumVersion::EnumConstant, void, AUREVANT_FIELD(sName) AUREVANT_FIELD(iValue))
AUREVANT_REFLECT(TypeInfoStripe::EnumVersion, void, AUREVANT_FIELD(m_sTypeName) AUREVANT_FIELD(m_Constants))
AUREVANT_REFLECT(TypeInfoStripe, void, AUREVANT_FIELD(m_Types) AUREVANT_FIELD(m_Enums))
