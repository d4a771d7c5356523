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
#include <string>
#include <string_view>

namespace gmpi::description
{

using Modules = std::span<const gmpi::ModuleTable* const>;

// Appends text as a JSON string, quotes included.
constexpr void appendJsonString(std::string& out, std::string_view text)
{
    constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text)
    {
        const auto unit = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += c;
        }
        else if (unit < 0x20)
        {
            out += "\\u00";
            out += hex[unit >> 4];
            out += hex[unit & 0xF];
        }
        else
            out += c;
    }
    out += '"';
}

// A registration identifier as UTF-8; identifiers are ASCII, and a table whose
// id is not stops the build here.
constexpr std::string asciiId(const char16_t* id)
{
    std::string narrowed;
    for (; *id != 0; ++id)
    {
        if (*id > 0x7F)
            throw "a module's id is ASCII";
        narrowed += static_cast<char>(*id);
    }
    return narrowed;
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

constexpr void appendDecimal(std::string& out, int64_t value)
{
    if (value < 0)
        out += '-';
    char digits[20] = {};
    size_t count = 0;
    do
    {
        const int64_t digit = value % 10;
        digits[count++] = static_cast<char>('0' + (digit < 0 ? -digit : digit));
        value /= 10;
    } while (value != 0);
    while (count > 0)
        out += digits[--count];
}

constexpr void appendPin(std::string& out, const gmpi::PinRow& pin)
{
    out += "        {\"id\": ";
    appendDecimal(out, pin.id);
    out += ", \"name\": ";
    appendJsonString(out, pin.name);
    out += ", \"type\": ";
    appendJsonString(out, typeName(pin.type));
    out += ", \"direction\": ";
    appendJsonString(out, directionName(pin.direction));
    if (pin.repeats)
        out += ", \"repeats\": true";
    out += ",\n         \"description\": ";
    appendJsonString(out, pin.description);
    out += "}";
}

constexpr void appendModule(std::string& out, const gmpi::ModuleTable& module)
{
    out += "    {\n      \"id\": ";
    appendJsonString(out, asciiId(module.id));
    out += ",\n      \"name\": ";
    appendJsonString(out, module.name);
    out += ",\n      \"kind\": ";
    appendDecimal(out, module.kind);
    out += ",\n      \"kindName\": ";
    appendJsonString(out, kindName(module.kind));
    out += ",\n      \"description\": ";
    appendJsonString(out, module.description);
    out += ",\n      \"pins\": [\n";
    if (module.pinCount == 0)
        throw "a described module has pins";
    for (size_t row = 0; row < module.pinCount; ++row)
    {
        // What a host's reader takes: ids 0, 1, 2 ... in table order, only the
        // last row repeating.
        if (module.pin(row).id != static_cast<int32_t>(row))
            throw "a module's pin ids run 0, 1, 2 ... in the order of its table";
        if (module.pin(row).repeats && row + 1 < module.pinCount)
            throw "only a module's last pin repeats";
        appendPin(out, module.pin(row));
        out += row + 1 < module.pinCount ? ",\n" : "\n";
    }
    out += "      ]\n    }";
}

// <library>.json: the library, its file <library>.sem, the version, and each
// module it registers, in the order of registration.
constexpr std::string libraryDescription(std::string_view library, std::string_view version, Modules modules)
{
    std::string out = "{\n  \"format\": \"velmo-module-description\",\n  \"formatVersion\": 1,\n  \"library\": ";
    appendJsonString(out, library);
    out += ",\n  \"fileName\": ";
    std::string fileName(library);
    fileName += ".sem";
    appendJsonString(out, fileName);
    out += ",\n  \"version\": ";
    appendJsonString(out, version);
    out += ",\n  \"modules\": [\n";
    for (size_t m = 0; m < modules.size(); ++m)
    {
        appendModule(out, *modules[m]);
        out += m + 1 < modules.size() ? ",\n" : "\n";
    }
    out += "  ]\n}\n";
    return out;
}

// The version resource's description: "<library> modules: " and the modules'
// names in the order of registration, joined with ", ".
constexpr std::string fileDescription(std::string_view library, Modules modules)
{
    std::string out(library);
    out += " modules: ";
    for (size_t m = 0; m < modules.size(); ++m)
    {
        if (m > 0)
            out += ", ";
        out += modules[m]->name;
    }
    return out;
}

// The text render() makes, as an array of exactly its characters, for an
// object that outlives the compilation. The build strips the zero bytes that
// pad a section's end, so a text must hold none.
template <auto render>
consteval auto asArray()
{
    constexpr size_t size = render().size();
    std::array<char, size> text{};
    const std::string rendered = render();
    for (size_t i = 0; i < size; ++i)
    {
        if (rendered[i] == '\0')
            throw "a description holds no zero byte";
        text[i] = rendered[i];
    }
    return text;
}

}  // namespace gmpi::description
