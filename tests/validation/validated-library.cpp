/*
 * Finds a built library and its description beside the test executable, loads both and gets the
 * factory that tests create modules from. One static table of libraries feeds the list of file
 * names, and the remaining helpers turn identifiers into test names, check sends against a
 * description and choose the random seed.
 */
#include "tests/validation/validated-library.h"

#include "libraries/velmo-file/velmo-file-modules.h"
#include "libraries/velmo-tolist/velmo-tolist-modules.h"
#include "velmo-host/pin-value.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace velmo::validation
{

// Built on the first call and shared afterwards. The order of the tables counts: the registration
// test compares them with the description index by index.
const std::vector<RegisteredLibrary>& registeredLibraries()
{
    static const std::vector<RegisteredLibrary> libraries{
        {"Velmo-File.sem", {libraries::velmoFileModules.begin(), libraries::velmoFileModules.end()}},
        {"Velmo-ToList.sem", {libraries::velmoToListModules.begin(), libraries::velmoToListModules.end()}},
    };
    return libraries;
}

std::vector<std::string> builtLibraries()
{
    std::vector<std::string> names;
    for (const RegisteredLibrary& library : registeredLibraries())
        names.push_back(library.fileName);
    return names;
}

// Keeps the low byte of each unit, so only ASCII survives: U+20AC would become 0xAC. The text must
// end in a zero unit.
std::string narrow(const char16_t* text)
{
    std::string narrowed;
    for (; *text != 0; ++text)
        narrowed.push_back(static_cast<char>(*text));
    return narrowed;
}

// Cuts at the first dot; a name without one is kept whole. GoogleTest's parameterised names allow
// no hyphen, hence the underscore.
std::string libraryTestName(const std::string& fileName)
{
    std::string name = fileName.substr(0, fileName.find('.'));
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}

std::string moduleTestName(const std::string& id)
{
    std::string name = id;
    for (char& c : name)
        if (c == '-' || c == ' ')
            c = '_';
    return name;
}

std::string libraryPath(const std::string& fileName)
{
    // No separator is added, so the folder has to end in one.
    return velmo::host::executableFolder() + fileName;
}

ValidatedLibrary::ValidatedLibrary(const std::string& fileName) : library(libraryPath(fileName))
{
    // ADD_FAILURE records the failure without leaving the constructor, so each failed step returns
    // by itself, with factory still null.
    if (!library.isLoaded())
    {
        ADD_FAILURE() << library.error();
        return;
    }
    std::string error;
    std::optional<velmo::host::LibraryDescription> loaded =
        velmo::host::loadLibraryDescription(velmo::host::descriptionPathFor(libraryPath(fileName)), error);
    if (!loaded)
    {
        ADD_FAILURE() << error;
        return;
    }
    description = std::move(*loaded);
    EXPECT_EQ(description.fileName, fileName);
    factory = velmo::host::factoryInterface(library.getFactory());
    if (factory == nullptr)
        ADD_FAILURE() << fileName << ": no IMpFactory2 (" << library.error() << ")";
}

std::vector<std::string> sendsAgainstDescription(const velmo::host::ModuleDescription& module,
                                                 const std::vector<velmo::host::Transmission>& sent)
{
    std::vector<std::string> faults;
    for (const velmo::host::Transmission& t : sent)
    {
        const velmo::host::PinDescription* pin = module.findPin(t.pinId);
        const std::string where = module.id + " pin " + std::to_string(t.pinId);
        if (pin == nullptr)
            faults.push_back(where + ": sent, but not described");
        else if (pin->direction == velmo::host::PinDirection::In)
            faults.push_back(where + ": sent, but described as input only");
        else if (!velmo::host::sizeFitsType(pin->type, t.size))
            faults.push_back(where + ": sent " + std::to_string(t.size) + " bytes, which no " +
                             std::string(velmo::host::pinTypeName(pin->type)) + " has");
        // Checked apart from the chain above, so one send can give two faults: an undescribed pin
        // sent with voice 2 is listed for both.
        if (t.voice != 0)
            faults.push_back(where + ": sent with voice " + std::to_string(t.voice));
    }
    return faults;
}

uint32_t validationSeed(uint32_t fixedSeed)
{
    // Only an unset variable gives fixedSeed; text that does not start with a decimal number reads
    // as 0.
    if (const char* text = std::getenv("VELMO_VALIDATION_SEED"))
        return static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
    return fixedSeed;
}

}  // namespace velmo::validation
