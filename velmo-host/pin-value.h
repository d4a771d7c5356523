// Typed pin values in text form and in the boundary encoding: what velmo-host
// reads from a script and what it prints for a value a module sent.
#pragma once

#include "velmo-host/module-description.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::host
{

// A quoted text literal, UTF-8: "..." with the escapes \" \\ \n \r \t and
// \uXXXX (one UTF-16 code unit, lone surrogates allowed), or '...' taken as it
// stands up to the next single quote, backslashes included (no escapes, so it
// holds no single quote). Reads from text[pos] (a quote) and advances pos past
// the closing quote. nullopt, with error set, for a malformed literal.
std::optional<std::u16string> parseQuotedText(std::string_view text, size_t& pos, std::string& error);

// The text quoted so that parseQuotedText reads it back: between single
// quotes when it holds a backslash and needs no escape (no control character,
// lone surrogate or single quote), so that a path reads as typed; otherwise
// between double quotes, printable characters as UTF-8 (surrogate pairs
// joined) and the rest escaped.
std::string quoteText(std::u16string_view text);

// For a double-quoted literal that starts like a Windows path (C:\, \\,
// .\ or ..\) and whose \t, \n or \r escapes made control characters of its
// backslashes: a warning that shows the single-quoted form. Empty otherwise.
std::string windowsPathWarning(std::string_view literal);

// The text as it may be shown in a message: control characters, C1 controls
// and bytes that are not UTF-8 escaped (\n, \u001B, \xFF), so that nothing
// reaches a terminal as a command.
std::string printableText(std::string_view utf8);

// A word of the input as a message shows it: printableText between single
// quotes, and a word of more than 80 characters cut after its first 80 with its
// length added: 'abc...' (1000 characters).
std::string shownWord(std::string_view utf8);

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

}  // namespace velmo::host
