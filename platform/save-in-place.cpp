// A save that writes its target in place (see save-ways.h): the old content
// kept, the new length reserved, the new content written, and the old bytes
// put back when a step fails.
#include "save-ways.h"

#include "file-steps.h"
#include "seam-hooks.h"

#include <string>

namespace velmo::platform
{
namespace
{
// Puts the old content back ("restore"), up to three times: the old length
// first (cutting needs no room on a full disk, and a writing that fails after
// it leaves no tail of the new content), then the bytes.
InPlace putBack(native::Handle file, const std::string& old) noexcept
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const bool cut = native::truncate(file, old.size());
        if (seam::fails(FileStep::restore))
            continue;
        if (cut && native::seekTo(file, 0) && writeAll(file, old.data(), old.size())
            && native::truncate(file, old.size()) && native::flush(file, false))
            return InPlace::unchanged;
    }
    return InPlace::torn;
}
}  // namespace

InPlace writeInPlace(native::Handle file, std::string_view newContent) noexcept
{
    // The old content, to put back when a later step fails ("keep").
    std::string old;
    if (seam::fails(FileStep::keep) || !readWhole(file, old))
        return InPlace::unchanged;
    // Room for the new content before any byte changes ("reserve").
    if (seam::fails(FileStep::reserve) || !native::reserve(file, newContent.size()))
        return putBack(file, old);
    const bool written = native::seekTo(file, 0) && writeStep(file, newContent.data(), newContent.size())
                         && !seam::fails(FileStep::truncate) && native::truncate(file, newContent.size())
                         && flushStep(file, false);
    return written ? InPlace::written : putBack(file, old);
}

InPlace copyIntoHeldTarget(native::Handle newFile, const native::Name& temporary, const native::Name& target) noexcept
{
    std::string newContent;
    if (newFile != native::noHandle)
    {
        if (!readWhole(newFile, newContent))
            return InPlace::unchanged;
    }
    else
    {
        bool knownSize = false;
        native::Guard guard = native::Guard::none;
        const native::File reading(native::openForReading(temporary, false, knownSize, guard));
        if (!reading.isOpen() || !readWhole(reading.get(), newContent))
            return InPlace::unchanged;
    }
    native::File held(native::openInPlace(target, native::InPlace::update));
    if (!held.isOpen())
        return InPlace::unchanged;
    const InPlace result = writeInPlace(held.get(), newContent);
    closeStep(held.release());
    return result;
}

}  // namespace velmo::platform
