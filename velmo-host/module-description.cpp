// Module descriptions (<library>.json) read into LibraryDescription, checked
// against their format; whole files read with the system's reason for a
// failure.
#include "velmo-host/module-description.h"

#include "velmo-host/json-value.h"
#include "velmo-host/text-concat.h"

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <system_error>

namespace velmo::host
{

// The one place where the type spellings are held, since pinTypeFromName compares against what
// this returns. The switch has no default, so a compiler that warns on unhandled enumerators can
// point at a newly added type. Only a value outside the listed ones reaches "?".
std::string_view pinTypeName(PinType type)
{
    switch (type)
    {
    case PinType::Text: return "text";
    case PinType::Bool: return "bool";
    case PinType::Int: return "int";
    case PinType::Float: return "float";
    }
    return "?";
}

// Built like pinTypeName: pinDirectionFromName reads the spellings back through it, so changing a
// word here changes what descriptions must contain.
std::string_view pinDirectionName(PinDirection direction)
{
    switch (direction)
    {
    case PinDirection::In: return "in";
    case PinDirection::Out: return "out";
    case PinDirection::InOut: return "inout";
    }
    return "?";
}

// Inverts pinTypeName by trying each listed type. The match is exact, so "Int" gives nullopt, and
// so does "?". A new PinType must join this list as well as the switch, or descriptions that use
// it are rejected as unknown.
std::optional<PinType> pinTypeFromName(std::string_view name)
{
    for (PinType type : {PinType::Text, PinType::Bool, PinType::Int, PinType::Float})
        if (pinTypeName(type) == name)
            return type;
    return std::nullopt;
}

std::optional<PinDirection> pinDirectionFromName(std::string_view name)
{
    for (PinDirection direction : {PinDirection::In, PinDirection::Out, PinDirection::InOut})
        if (pinDirectionName(direction) == name)
            return direction;
    return std::nullopt;
}

// Takes the first match in order, which is unambiguous only because parseModule lets no pin follow
// a repeating one. With pins 0, 1 and a repeating 2, id 5 fails on 0 and 1, then matches pin 2
// because 5 > 2. The pointer leads into pins and dies when that vector changes.
const PinDescription* ModuleDescription::findPin(int32_t pinId) const
{
    for (const PinDescription& pin : pins)
        if (pin.id == pinId || (pin.repeats && pinId > pin.id))
            return &pin;
    return nullptr;
}

// A repeating pin adds the id asked for, not its own: with a repeating pin "Item" of id 2, id 4
// gives "Item 4" and id 2 gives "Item 2".
std::string ModuleDescription::pinName(int32_t pinId) const
{
    const PinDescription* pin = findPin(pinId);
    if (pin == nullptr)
        return "(undescribed)";
    return pin->repeats ? pin->name + " " + std::to_string(pinId) : pin->name;
}

// Widens each char to one UTF-16 unit without decoding, so an id filled in by other means than
// parseModule must keep to ASCII too.
std::u16string ModuleDescription::id16() const
{
    // Identifiers are ASCII by the format's rule (checked when parsed).
    return std::u16string(id.begin(), id.end());
}

// An id match wins at once, even after an earlier module matched by name, so the loop must run to
// the end before a name counts. The pointer leads into modules and is valid only while that vector
// is unchanged.
const ModuleDescription* LibraryDescription::findModule(std::string_view idOrName) const
{
    const ModuleDescription* named = nullptr;
    int sameName = 0;
    for (const ModuleDescription& module : modules)
    {
        if (module.id == idOrName)
            return &module;
        // The counter rises only on a name match, and named keeps the first one. Two modules
        // called "A" leave it at 2, so asking for "A" gives null rather than an arbitrary choice.
        if (module.name == idOrName && sameName++ == 0)
            named = &module;
    }
    return sameName == 1 ? named : nullptr;
}

namespace
{
// Where and why a description does not follow the format; it stops at
// parseLibraryDescription.
class DescriptionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The name in double quotes. (Built by appending: GCC 12 warns falsely about
// operator+ on a literal and a temporary here.)
std::string quoted(std::string_view name)
{
    std::string out;
    out.reserve(name.size() + 2);
    out += '"';
    out += name;
    out += '"';
    return out;
}

// Being noreturn, it lets callers dereference a pointer or optional right after their check
// without an else branch.
[[noreturn]] void fail(const std::string& where, const std::string& what)
{
    throw DescriptionError(where + ": " + what);
}

// The reference points into the parsed document, so it must not outlive the JsonValue it came
// from.
const JsonValue& member(const JsonValue& object, std::string_view name, const std::string& where)
{
    const JsonValue* found = object.find(name);
    if (found == nullptr)
        fail(where, "missing " + quoted(name));
    return *found;
}

std::string stringMember(const JsonValue& object, std::string_view name, const std::string& where)
{
    const JsonValue& value = member(object, name, where);
    if (!value.isString())
        fail(where, quoted(name) + " must be a string");
    return value.asString();
}

// Only absence is forgiven: a member that is present but not a string still fails through
// stringMember.
std::string optionalString(const JsonValue& object, std::string_view name, const std::string& where)
{
    return object.find(name) != nullptr ? stringMember(object, name, where) : std::string();
}

int32_t intMember(const JsonValue& object, std::string_view name, const std::string& where)
{
    const JsonValue& value = member(object, name, where);
    // The range is tested before the cast because converting an out-of-range double to int32_t is
    // undefined. 2.0 passes, 2.5 differs from its floor, 1e10 exceeds INT32_MAX, and a NaN fails
    // because it never equals its own floor.
    if (!value.isNumber() || value.asNumber() != std::floor(value.asNumber()) || value.asNumber() < INT32_MIN ||
        value.asNumber() > INT32_MAX)
        fail(where, quoted(name) + " must be a 32-bit integer");
    return static_cast<int32_t>(value.asNumber());
}

// Checks what a pin can show by itself. Whether its id and its repeats flag fit among its
// neighbours is left to parseModule, which knows the pins before it.
PinDescription parsePin(const JsonValue& json, const std::string& where)
{
    if (!json.isObject())
        fail(where, "a pin must be an object");
    PinDescription pin;
    pin.id = intMember(json, "id", where);
    pin.name = stringMember(json, "name", where);
    pin.description = optionalString(json, "description", where);
    const std::string type = stringMember(json, "type", where);
    const std::optional<PinType> pinType = pinTypeFromName(type);
    if (!pinType)
        fail(where, "unknown type \"" + type + "\" (text, bool, int, float)");
    pin.type = *pinType;
    const std::string direction = stringMember(json, "direction", where);
    const std::optional<PinDirection> pinDirection = pinDirectionFromName(direction);
    if (!pinDirection)
        fail(where, "unknown direction \"" + direction + "\" (in, out, inout)");
    pin.direction = *pinDirection;
    if (const JsonValue* repeats = json.find("repeats"))
    {
        if (!repeats->isBool())
            fail(where, "\"repeats\" must be true or false");
        pin.repeats = repeats->asBool();
    }
    if (pin.name.empty())
        fail(where, "empty pin name");
    return pin;
}

ModuleDescription parseModule(const JsonValue& json, const std::string& where)
{
    if (!json.isObject())
        fail(where, "a module must be an object");
    ModuleDescription module;
    module.id = stringMember(json, "id", where);
    // From here on messages name the module by both position and id, such as: module 0 "abc".
    const std::string at = where + " \"" + module.id + "\"";
    // id16 relies on this check. Reading the bytes as unsigned makes those of a multi-byte UTF-8
    // character compare as 0x80 and above, so they exceed 0x7E.
    for (const unsigned char c : module.id)
        if (c < 0x20 || c > 0x7E)
            fail(at, "identifiers are printable ASCII");
    module.name = stringMember(json, "name", at);
    module.kind = intMember(json, "kind", at);
    module.kindName = optionalString(json, "kindName", at);
    module.description = optionalString(json, "description", at);
    const JsonValue& pins = member(json, "pins", at);
    if (!pins.isArray() || pins.asArray().empty())
        fail(at, "\"pins\" must be a non-empty array");
    for (const JsonValue& pinJson : pins.asArray())
    {
        const std::string pinAt = at + " pin " + std::to_string(module.pins.size());
        PinDescription pin = parsePin(pinJson, pinAt);
        // The number of pins accepted so far is the id expected next. Ids 0, 1, 3 fail at the
        // third pin, where 2 is expected and 3 found, so gaps, duplicates and wrong order are all
        // caught by one comparison.
        if (pin.id != static_cast<int32_t>(module.pins.size()))
            fail(pinAt, "pin ids run 0, 1, 2 ... in order; found " + std::to_string(pin.id));
        // Looks at the pin before this one, so a repeating pin is itself accepted and the failure
        // falls on the pin that follows it.
        if (!module.pins.empty() && module.pins.back().repeats)
            fail(pinAt, "only the last pin may repeat");
        module.pins.push_back(std::move(pin));
    }
    return module;
}

LibraryDescription readDescription(std::string_view text)
{
    // Comes before parsing so that a UTF-16 file is reported by its encoding instead of as a JSON
    // syntax error.
    if (const std::string_view encoding = utf16Name(text); !encoding.empty())
        throw DescriptionError(concat("the description is ", encoding, "; it must be UTF-8"));
    text = withoutByteOrderMark(text);
    std::string notJson;
    const std::optional<JsonValue> document = parseJson(text, notJson);
    if (!document)
        throw DescriptionError("not JSON: " + notJson);
    const JsonValue& json = *document;
    const std::string where = "description";
    if (!json.isObject())
        fail(where, "the document must be an object");
    // A missing "format" reads as empty and so fails with the same message as a wrong one. Format
    // and version are settled before other members are read, so a different kind of document is
    // not blamed for lacking "library".
    if (optionalString(json, "format", where) != "velmo-module-description")
        fail(where, "\"format\" must be \"velmo-module-description\"");
    if (intMember(json, "formatVersion", where) != 1)
        fail(where, "unknown \"formatVersion\" (this host reads 1)");
    LibraryDescription library;
    library.library = stringMember(json, "library", where);
    library.fileName = stringMember(json, "fileName", where);
    library.version = optionalString(json, "version", where);
    const JsonValue& modules = member(json, "modules", where);
    if (!modules.isArray() || modules.asArray().empty())
        fail(where, "\"modules\" must be a non-empty array");
    std::set<std::string> ids;
    for (const JsonValue& moduleJson : modules.asArray())
    {
        ModuleDescription module = parseModule(moduleJson, "module " + std::to_string(library.modules.size()));
        // insert answers false in second when the id is already there. findModule stops at the
        // first id match, so a second module with that id could never be found by it.
        if (!ids.insert(module.id).second)
            fail("module \"" + module.id + "\"", "described twice");
        library.modules.push_back(std::move(module));
    }
    return library;
}
}  // namespace

// Turns the exceptions of the parsing helpers into the optional result. error is written only on
// failure, and exceptions other than DescriptionError, such as std::bad_alloc, pass through.
std::optional<LibraryDescription> parseLibraryDescription(std::string_view text, std::string& error)
{
    try
    {
        return readDescription(text);
    }
    catch (const DescriptionError& problem)
    {
        error = problem.what();
        return std::nullopt;
    }
}

std::optional<std::string> readWholeFile(const std::string& path, std::string* reason, size_t maxBytes)
{
    // Hides the throwing fail above: inside this function a failure is returned, not thrown.
    auto fail = [&](const std::string& why) -> std::optional<std::string> {
        if (reason != nullptr)
            *reason = why;
        return std::nullopt;
    };
    // A path built from char8_t text is taken as UTF-8 on every platform, whereas Windows would
    // read plain char in its own code page.
    const std::u8string u8(path.begin(), path.end());
    const std::filesystem::path name(u8);
    std::error_code status;
    if (std::filesystem::is_directory(name, status))
        return fail("it is a folder");
    // Cleared first so that a nonzero value after the open belongs to this attempt and not to an
    // earlier call.
    errno = 0;
    std::ifstream file(name, std::ios::binary);
    if (!file)
        return fail(errno != 0 ? std::generic_category().message(errno) : "it cannot be opened");
    std::string content;
    char block[65536];
    while (file)
    {
        file.read(block, sizeof block);
        const auto count = static_cast<size_t>(file.gcount());
        // content never exceeds maxBytes, so the subtraction cannot wrap, as content.size() +
        // count could near SIZE_MAX. With maxBytes 10, a first block of 11 bytes fails and one of
        // 10 passes.
        if (count > maxBytes - content.size())
            return fail(concat("it holds more than ", std::to_string(maxBytes), " bytes"));
        content.append(block, count);
    }
    // The last, short read sets eof and fail in normal use, so only bad tells a real read error
    // from the end of the file.
    if (file.bad())
        return fail("it cannot be read");
    return content;
}

std::string_view withoutByteOrderMark(std::string_view text)
{
    // substr clamps its length, so texts shorter than three bytes simply compare unequal.
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
}

std::string_view utf16Name(std::string_view text)
{
    if (text.substr(0, 2) == "\xFF\xFE")
        return "UTF-16 (little-endian, with a byte-order mark)";
    if (text.substr(0, 2) == "\xFE\xFF")
        return "UTF-16 (big-endian, with a byte-order mark)";
    return {};
}

// reason serves both steps, and the prefix tells them apart: "cannot read" for a file failure, the
// bare path for a format failure.
std::optional<LibraryDescription> loadLibraryDescription(const std::string& path, std::string& error)
{
    std::string reason;
    const std::optional<std::string> text = readWholeFile(path, &reason);
    if (!text)
    {
        error = concat("cannot read ", path, ": ", reason);
        return std::nullopt;
    }
    std::optional<LibraryDescription> library = parseLibraryDescription(*text, reason);
    if (!library)
        error = concat(path, ": ", reason);
    return library;
}

std::string descriptionPathFor(const std::string& libraryPath)
{
    const size_t slash = libraryPath.find_last_of("/\\");
    const size_t dot = libraryPath.find_last_of('.');
    // A dot counts only after the last separator of either kind: "mods/a.sem" becomes
    // "mods/a.json", while "mods.d/a" has its dot in the folder and becomes "mods.d/a.json".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? libraryPath.substr(0, dot) : libraryPath) + ".json";
}

}  // namespace velmo::host
