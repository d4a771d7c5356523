// Typed pin values in text form and in the boundary encoding: what velmo-host
// reads from a script and what it prints for a value a module sent.
#pragma once

#include "velmo-host/module-description.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo_host
{

// A quoted text literal: "..." with the escapes \" \\ \n \r \t and \uXXXX (one
// UTF-16 code unit, lone surrogates allowed); other characters are UTF-8.
// Reads from text[pos] (which must be '"') and advances pos past the closing
// quote. nullopt, with error set, for a malformed literal.
std::optional<std::u16string> parseQuotedText(std::string_view text, size_t& pos, std::string& error);

// The text quoted so that parseQuotedText reads it back: printable characters
// as UTF-8 (surrogate pairs joined), the rest escaped.
std::string quoteText(std::u16string_view text);

// A value of the type in text form, encoded as the host sends it: text as a
// quoted literal, bool as true / false, int as a decimal 32-bit integer, float
// as a decimal or exponent number, inf or nan. nullopt, with error set, when the
// text is not a value of the type.
std::optional<std::vector<uint8_t>> encodePinValue(PinType type, std::string_view text, std::string& error);

// A value a module sent, in text form: the decoded value when size fits the
// type (text: even size; bool: 1; int and float: 4), else the raw bytes with a
// note of the size the type wants. Never fails.
std::string describePinValue(PinType type, const uint8_t* data, int32_t size);

// Whether size is the one the type's encoding produces.
bool sizeFitsType(PinType type, int32_t size);

// The raw bytes in hexadecimal, two digits a byte, separated by spaces.
std::string hexBytes(const uint8_t* data, size_t size);

}  // namespace velmo_host
