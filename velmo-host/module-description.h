// The machine-readable description shipped beside each module library
// (<library>.json): the modules it offers and their pins.
#pragma once

#include "boundary/pin-table.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::host
{

// A description speaks the modules' own pin vocabulary.
using gmpi::PinDirection;
using gmpi::PinType;

// Their names in a description: "text", "bool", "int", "float"; "in", "out",
// "inout". The FromName look-ups answer nullopt for any other name.
std::string_view pinTypeName(PinType type);
std::string_view pinDirectionName(PinDirection direction);
std::optional<PinType> pinTypeFromName(std::string_view name);
std::optional<PinDirection> pinDirectionFromName(std::string_view name);

struct PinDescription
{
    int32_t id = 0;
    std::string name;
    PinDirection direction = PinDirection::In;
    PinType type = PinType::Text;
    // The pin stands for ids id, id + 1, id + 2 ... (the list modules' items).
    bool repeats = false;
    std::string description;
};

struct ModuleDescription
{
    std::string id;  // the registration identifier, UTF-8
    std::string name;
    int32_t kind = 0;
    std::string kindName;
    std::string description;
    std::vector<PinDescription> pins;  // ascending ids; only the last may repeat

    // The pin that stands for pinId, or null when none is described.
    const PinDescription* findPin(int32_t pinId) const;
    // The pin's display name: a repeating pin's name followed by its id.
    std::string pinName(int32_t pinId) const;
    // The identifier as the factory takes it.
    std::u16string id16() const;
};

struct LibraryDescription
{
    std::string library;   // "Velmo-ToList"
    std::string fileName;  // "Velmo-ToList.sem"
    std::string version;
    std::vector<ModuleDescription> modules;

    // The module with this id, else the one module with this name (as a host
    // shows it: "Texts to List"); null when there is none or the name is
    // shared.
    const ModuleDescription* findModule(std::string_view idOrName) const;
};

// Reads and checks a description (UTF-8, a byte-order mark skipped): known
// types and directions, ids 0 upward without gaps or repeats, a repeating pin
// only last, module ids unique. nullopt, with error saying where and why, for
// a description that cannot be read or does not follow the format. Throws
// only std::bad_alloc.
std::optional<LibraryDescription> parseLibraryDescription(std::string_view json, std::string& error);
std::optional<LibraryDescription> loadLibraryDescription(const std::string& path, std::string& error);

// Where the description of a library lies: the library's path with its
// extension replaced by .json.
std::string descriptionPathFor(const std::string& libraryPath);

// The whole of a file (path in UTF-8); nullopt when it cannot be read or holds
// more than maxBytes bytes, with the system's reason in *reason when given
// ("it is a folder", "No such file or directory", ...). Reads no more than
// maxBytes + 1 bytes, also from a pipe that never ends.
std::optional<std::string> readWholeFile(const std::string& path, std::string* reason = nullptr,
                                         size_t maxBytes = SIZE_MAX);

// The text without a UTF-8 byte-order mark at its start.
std::string_view withoutByteOrderMark(std::string_view text);
// "UTF-16 (...)" when the text starts with a UTF-16 byte-order mark, else empty.
std::string_view utf16Name(std::string_view text);

}  // namespace velmo::host
