// A module library as the validation suite meets it: loaded from beside the
// test executable like a host loads it, with its shipped description.
#pragma once

#include "boundary/pin-table.h"
#include "host/library-loader.h"
#include "tests/support/test-gui-host.h"
#include "velmo-host/module-description.h"
#include "velmo-host/module-session.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmo::validation
{

// A library this build makes, by file name ("Velmo-File.sem"), with the tables
// of the modules it registers in the order of registration: its module list as
// the library itself includes it.
struct RegisteredLibrary
{
    std::string fileName;
    std::vector<const gmpi::ModuleTable*> modules;
};
const std::vector<RegisteredLibrary>& registeredLibraries();

// The libraries this build made, by file name ("Velmo-File.sem" ...).
std::vector<std::string> builtLibraries();

// An identifier (ASCII) or a table's name as std::string.
std::string narrow(const char16_t* text);

// A library's file name as a test name: "Velmo-File.sem" gives "Velmo_File".
std::string libraryTestName(const std::string& fileName);

// A module id as a test name: "Velmo-Texts to List" gives Velmo_Texts_to_List.
std::string moduleTestName(const std::string& id);

// Full path of a library beside the test executable.
std::string libraryPath(const std::string& fileName);

// Loads a library and its description; fails the current test (and leaves
// factory null) when either is missing.
struct ValidatedLibrary
{
    explicit ValidatedLibrary(const std::string& fileName);

    velmo::host::LoadedLibrary library;
    velmo::host::LibraryDescription description;
    gmpi::IMpFactory2* factory = nullptr;
};

// What a module sent that its description does not allow: a pin not
// described, a pin described as input only, a size that does not fit the pin's
// type, or a voice other than 0. Empty when every send fits.
std::vector<std::string> sendsAgainstDescription(const velmo::host::ModuleDescription& module,
                                                 const std::vector<velmo::host::Transmission>& sent);

// Seeds for the random sequences: VELMO_VALIDATION_SEED when set, else fixed.
uint32_t validationSeed(uint32_t fixedSeed);

}  // namespace velmo::validation
