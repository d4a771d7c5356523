// The ways a save puts its text in place, once the decision is made
// (file-decisions.h): by a new file renamed over the target
// (save-by-rename.cpp), and by writing the target in place, with its new
// length reserved first and its old bytes put back on failure
// (save-in-place.cpp). Private to platform/; built on the shared steps
// (file-steps.h), the new files' names (leftovers.h) and the system calls,
// and called by FileReplacement alone.
#pragma once

#include "file-access-native.h"

#include <string_view>

namespace velmo::platform
{

// A save's new file, as makeNewFile() left it.
struct NewFile
{
    native::Handle handle = native::noHandle;  // open for writing, or none
    native::Name name;                         // its name, when open
    bool inPlaceInstead = false;  // none was made (the folder refused it) or
                                  // kept (the target's permissions could not
                                  // be given to it): write the target in place
};

// Makes the new file beside target, under a fresh name for as long as names
// clash. kept: the target's facts when it exists, which the new file takes
// over (its permissions copied through its handle where it would not inherit
// them). May throw std::bad_alloc, with no file left.
NewFile makeNewFile(const native::Name& target, const native::TargetFacts* kept);

enum class Replaced
{
    yes,   // the new file took the target's place
    no,    // nothing changed
    held,  // nothing changed: another program holds the target open without
           // sharing its deletion, so that it may only be written in place
};

// Gives the flushed new file, open as handle, what it takes over from the
// target, then renames it over target by the first way the system supports
// (windows-answers.h), remembered for the rest of the tries; a rename refused
// as busy is tried again after each of the waits. A rename by name closes the
// handle (noHandle after).
Replaced replaceByNewFile(native::Handle& handle, const native::Name& temporary, const native::Name& target,
                          bool targetExisted, const native::TargetFacts& facts) noexcept;

// How writing in place ended.
enum class InPlace
{
    written,    // the target holds the new content
    unchanged,  // the target holds its old content (put back, or never changed)
    torn,       // the old bytes could not be put back
};

// Writes newContent over the target, open as file for reading and writing:
// its old content kept in memory, its new length reserved before any byte
// changes, then the new content written, the file cut to length and flushed.
// A failure at any step puts the old bytes and length back.
InPlace writeInPlace(native::Handle file, std::string_view newContent) noexcept;

// A target another program holds takes the new file's content in place: read
// back through newFile (or by its name temporary, when a rename by name
// closed it), then written in place.
InPlace copyIntoHeldTarget(native::Handle newFile, const native::Name& temporary,
                           const native::Name& target) noexcept;

}  // namespace velmo::platform
