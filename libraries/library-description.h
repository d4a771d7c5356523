// What a module library says about itself, written at compile time from the
// tables it registers: its description (<library>.json, the modules, their
// pins and what each is for, as a host and velmo-host read it) and the text of
// its version resource's description ("Velmo-ToList modules: Animations to
// List, ..."). library-description.cpp puts both into sections of its object
// file, from which the build copies them out (extract-description.py), so that
// no code of the target has to run on the build machine.
#pragma once

#include "boundary/pin-table.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace velmo::libraries
{

using Modules = std::span<const gmpi::ModuleTable* const>;

// Where a text is written: Count measures it, Text<size> holds it. Every
// writer below takes either, so that a text is measured, then written into an
// array of exactly its size (std::string is not constexpr with every compiler
// the project builds with).
struct Count
{
    size_t size = 0;

    constexpr Count& operator<<(std::string_view text)
    {
        size += text.size();
        return *this;
    }
    constexpr Count& operator<<(char) { return *this << std::string_view(" ", 1); }
};

template <size_t capacity>
struct Text
{
    std::array<char, capacity> text{};
    size_t size = 0;

    constexpr Text& operator<<(std::string_view more)
    {
        for (const char c : more)
        {
            // The build strips the zero bytes that pad a section's end.
            if (c == '\0')
                throw "a description holds no zero byte";
            text[size++] = c;
        }
        return *this;
    }
    constexpr Text& operator<<(char c) { return *this << std::string_view(&c, 1); }
};

// Writes text as a JSON string, quotes included.
template <class Out>
constexpr void jsonString(Out& out, std::string_view text)
{
    constexpr char hex[] = "0123456789abcdef";
    out << '"';
    for (const char c : text)
    {
        const auto unit = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            out << '\\' << c;
        else if (unit < 0x20)
            out << "\\u00" << hex[unit >> 4] << hex[unit & 0xF];
        else
            out << c;
    }
    out << '"';
}

// A registration identifier as UTF-8; identifiers are ASCII, and a table whose
// id is not stops the build here.
template <class Out>
constexpr void asciiId(Out& out, const char16_t* id)
{
    for (; *id != 0; ++id)
    {
        if (*id > 0x7F || *id == u'"' || *id == u'\\' || *id < 0x20)
            throw "a module's id is printable ASCII without quotes or backslashes";
        out << static_cast<char>(*id);
    }
}

template <class Out>
constexpr void decimal(Out& out, int64_t value)
{
    if (value < 0)
        out << '-';
    char digits[20] = {};
    size_t count = 0;
    do
    {
        const int64_t digit = value % 10;
        digits[count++] = static_cast<char>('0' + (digit < 0 ? -digit : digit));
        value /= 10;
    } while (value != 0);
    while (count > 0)
        out << digits[--count];
}

constexpr std::string_view typeName(gmpi::PinType type)
{
    switch (type)
    {
    case gmpi::PinType::Text: return "text";
    case gmpi::PinType::Bool: return "bool";
    case gmpi::PinType::Int: return "int";
    case gmpi::PinType::Float: return "float";
    }
    throw "unknown pin type";
}

constexpr std::string_view directionName(gmpi::PinDirection direction)
{
    switch (direction)
    {
    case gmpi::PinDirection::In: return "in";
    case gmpi::PinDirection::Out: return "out";
    case gmpi::PinDirection::InOut: return "inout";
    }
    throw "unknown pin direction";
}

constexpr std::string_view kindName(int32_t kind)
{
    if (kind == gmpi::moduleKindGui)
        return "gui";
    throw "unknown module kind";
}

template <class Out>
constexpr void pin(Out& out, const gmpi::PinRow& row)
{
    out << "        {\"id\": ";
    decimal(out, row.id);
    out << ", \"name\": ";
    jsonString(out, row.name);
    out << ", \"type\": ";
    jsonString(out, typeName(row.type));
    out << ", \"direction\": ";
    jsonString(out, directionName(row.direction));
    if (row.repeats)
        out << ", \"repeats\": true";
    out << ",\n         \"description\": ";
    jsonString(out, row.description);
    out << "}";
}

template <class Out>
constexpr void module(Out& out, const gmpi::ModuleTable& table)
{
    out << "    {\n      \"id\": \"";
    asciiId(out, table.id);
    out << "\",\n      \"name\": ";
    jsonString(out, table.name);
    out << ",\n      \"kind\": ";
    decimal(out, table.kind);
    out << ",\n      \"kindName\": ";
    jsonString(out, kindName(table.kind));
    out << ",\n      \"description\": ";
    jsonString(out, table.description);
    out << ",\n      \"pins\": [\n";
    if (table.pinCount == 0)
        throw "a described module has pins";
    for (size_t row = 0; row < table.pinCount; ++row)
    {
        // What a host's reader takes: ids 0, 1, 2 ... in table order, only the
        // last row repeating.
        if (table.pin(row).id != static_cast<int32_t>(row))
            throw "a module's pin ids run 0, 1, 2 ... in the order of its table";
        if (table.pin(row).repeats && row + 1 < table.pinCount)
            throw "only a module's last pin repeats";
        pin(out, table.pin(row));
        out << (row + 1 < table.pinCount ? ",\n" : "\n");
    }
    out << "      ]\n    }";
}

// <library>.json: the library, its file <library>.sem, the version, and each
// module it registers, in the order of registration.
template <class Out>
constexpr void libraryDescription(Out& out, std::string_view library, std::string_view version, Modules modules)
{
    out << "{\n  \"format\": \"velmo-module-description\",\n  \"formatVersion\": 1,\n  \"library\": ";
    jsonString(out, library);
    out << ",\n  \"fileName\": \"";
    Count plain;
    jsonString(plain, library);
    if (plain.size != library.size() + 2)
        throw "a library's file name needs no escapes";
    out << library << ".sem\",\n  \"version\": ";
    jsonString(out, version);
    out << ",\n  \"modules\": [\n";
    for (size_t m = 0; m < modules.size(); ++m)
    {
        module(out, *modules[m]);
        out << (m + 1 < modules.size() ? ",\n" : "\n");
    }
    out << "  ]\n}\n";
}

// The version resource's description: "<library> modules: " and the modules'
// names in the order of registration, joined with ", ".
template <class Out>
constexpr void fileDescription(Out& out, std::string_view library, Modules modules)
{
    out << library << " modules: ";
    for (size_t m = 0; m < modules.size(); ++m)
        out << (m > 0 ? ", " : "") << std::string_view(modules[m]->name);
}

// The text write(out) makes, as an array of exactly its characters, for an
// object that outlives the compilation.
template <auto write>
consteval auto asArray()
{
    constexpr size_t size = [] {
        Count count;
        write(count);
        return count.size;
    }();
    Text<size> text;
    write(text);
    return text.text;
}

}  // namespace velmo::libraries
