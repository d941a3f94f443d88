/*
 * Lets scoped enums, which have no built-in bit operators, be combined and tested as sets of flags
 * while keeping their type.
 */
#pragma once

// Bit operators for the framework's flag enums (KeyModifier, DropAction):
//
//     GLIMRA_FLAG_OPERATORS(KeyModifier)
//     if (hasFlag(modifiers, KeyModifier::Shift)) ...

#include <type_traits>

// Use it at namespace scope beside the enum, so that argument-dependent lookup finds the operators
// from other namespaces. The functions are constexpr and therefore inline, so a header can expand
// the macro in many sources. hasFlag asks for all bits of `flag`: with Copy 1 and Move 2, the set
// 3 has Move, but Copy alone does not have Copy | Move. A flag of zero is in every set. The
// backslashes join the body into one line, so a line comment inside would swallow the rest.
#define GLIMRA_FLAG_OPERATORS(Enum)                                                              \
    constexpr Enum operator|(Enum a, Enum b)                                                     \
    {                                                                                            \
        using U = std::underlying_type_t<Enum>;                                                  \
        return static_cast<Enum>(static_cast<U>(a) | static_cast<U>(b));                         \
    }                                                                                            \
    constexpr Enum operator&(Enum a, Enum b)                                                     \
    {                                                                                            \
        using U = std::underlying_type_t<Enum>;                                                  \
        return static_cast<Enum>(static_cast<U>(a) & static_cast<U>(b));                         \
    }                                                                                            \
    constexpr Enum operator~(Enum a)                                                             \
    {                                                                                            \
        using U = std::underlying_type_t<Enum>;                                                  \
        return static_cast<Enum>(~static_cast<U>(a));                                            \
    }                                                                                            \
    constexpr Enum& operator|=(Enum& a, Enum b) { return a = a | b; }                            \
    constexpr Enum& operator&=(Enum& a, Enum b) { return a = a & b; }                            \
    constexpr bool hasFlag(Enum set, Enum flag) { return (set & flag) == flag; }
