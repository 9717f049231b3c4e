#pragma once
// Typed texts whose first bytes decide what they are, which most stored texts are: a load
// stores them without the general classification.
#include <cstdint>
#include <string_view>

enum class TssQuickInput : std::uint8_t {
  General,      // the general classification decides
  Text,         // a letter that begins no number, formula, logical or date: stored as it stands
  Formula,      // "=": the formula text as it stands
  WholeNumber,  // the digits of a whole number below 1e15: kept as typed, with their value
};
// For a text outside a simulation column, without an update handler. number: the value of a
// whole number.
TssQuickInput QuickInputClass(std::string_view text, long double& number);
