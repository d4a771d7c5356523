// The content of one file replaced whole (FileReplacement,
// platform/file-access.h): the decision between a new file, writing in place
// and writing as it is, made once from what the system reports of the target
// (file-decisions.h), then the way taken (save-ways.h) and what is left
// cleared (leftovers.h).
#include "platform/file-access.h"

#include "file-steps.h"
#include "leftovers.h"
#include "save-ways.h"

#include <utility>

namespace velmo::platform
{

FileReplacement FileReplacement::begin(std::u16string_view path) noexcept
{
    FileReplacement replacement;
    try
    {
        native::Name target;
        const native::NameIs nameIs = nameForSystem(path, target);
        if (nameIs == native::NameIs::refused)
            return replacement;
        TargetReport report;
        // A link stays a link: the file it names takes the new content.
        switch (native::inspectTarget(target, nameIs == native::NameIs::nullDevice, replacement.targetFacts, report))
        {
        case native::TargetIs::notReplaceable:
            break;
        case native::TargetIs::writtenAsItIs:
            replacement.startAsItIs(target, native::InPlace::asItIs);
            break;
        case native::TargetIs::danglingLink:
            replacement.startAsItIs(target, native::InPlace::create);
            break;
        case native::TargetIs::missing:
            replacement.startNewFile(std::move(target), false);
            break;
        case native::TargetIs::file:
            if (saveWayFor(report) == SaveWay::inPlace)
                replacement.startInPlace(target);
            else
                replacement.startNewFile(std::move(target), true);
            break;
        }
        return replacement;
    }
    catch (...)
    {
        replacement.abandon();
        return FileReplacement();
    }
}

void FileReplacement::startAsItIs(const native::Name& name, native::InPlace how) noexcept
{
    handle.reset(native::openInPlace(name, how));
    way = Way::asItIs;
}

void FileReplacement::startInPlace(const native::Name& name) noexcept
{
    // The new content waits in memory for commit().
    handle.reset(native::openInPlace(name, native::InPlace::update));
    way = Way::inPlace;
}

void FileReplacement::startNewFile(native::Name name, bool exists)
{
    NewFile made = makeNewFile(name, exists ? &targetFacts : nullptr);
    if (made.handle == native::noHandle)
    {
        if (made.inPlaceInstead && exists)
            startInPlace(name);
        return;
    }
    handle.reset(made.handle);
    target = std::move(name);
    temporary = std::move(made.name);
    targetExisted = exists;
}

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : handle(std::move(other.handle)),
      way(other.way),
      failed(other.failed),
      target(std::move(other.target)),
      temporary(std::move(other.temporary)),
      targetExisted(other.targetExisted),
      targetFacts(std::move(other.targetFacts)),
      content(std::move(other.content))
{
    other.temporary.clear();
}

FileReplacement& FileReplacement::operator=(FileReplacement&& other) noexcept
{
    if (this != &other)
    {
        abandon();
        handle = std::move(other.handle);
        way = other.way;
        failed = other.failed;
        target = std::move(other.target);
        temporary = std::move(other.temporary);
        other.temporary.clear();
        targetExisted = other.targetExisted;
        targetFacts = std::move(other.targetFacts);
        content = std::move(other.content);
    }
    return *this;
}

FileReplacement::~FileReplacement()
{
    abandon();
}

void FileReplacement::abandon() noexcept
{
    // Where there is a new file, handle is its own.
    removeFile(temporary, handle.release());
    content = std::string();
    failed = true;
}

bool FileReplacement::write(const char* data, std::size_t size) noexcept
{
    if (!isOpen() || failed)
        return false;
    if (way == Way::inPlace)
    {
        try
        {
            content.append(data, size);
            return true;
        }
        catch (...)
        {
            abandon();
            return false;
        }
    }
    if (!writeStep(handle.get(), data, size))
    {
        abandon();
        return false;
    }
    return true;
}

bool FileReplacement::commit() noexcept
{
    if (!isOpen() || failed)
    {
        abandon();
        return false;
    }
    bool done = false;
    switch (way)
    {
    case Way::asItIs:
    {
        const bool flushed = flushStep(handle.get(), true);
        done = closeStep(handle.release()) && flushed;
        break;
    }
    case Way::inPlace:
        done = writeInPlace(handle.get(), content) == InPlace::written;
        // The bytes are on the device (or the old ones back): what the close
        // answers changes neither.
        closeStep(handle.release());
        break;
    case Way::newFile:
        done = commitNewFile();
        break;
    }
    abandon();
    return done;
}

bool FileReplacement::commitNewFile() noexcept
{
    if (!flushStep(handle.get(), false))
        return false;
    // Renamed while still open, so that nobody holds it in between; closed
    // after. Its bytes reached the device with the flush, so what the close
    // answers changes nothing.
    native::Handle renaming = handle.release();
    const Replaced replaced = replaceByNewFile(renaming, temporary, target, targetExisted, targetFacts);
    handle.reset(renaming);
    bool done = false;
    switch (replaced)
    {
    case Replaced::yes:
        temporary.clear();
        closeStep(handle.release());
        done = true;
        break;
    case Replaced::held:
        done = writeHeldTarget();
        break;
    case Replaced::no:
        break;
    }
    if (done)
        removeOldLeftovers(target);
    return done;
}

bool FileReplacement::writeHeldTarget() noexcept
{
    // Another program holds the target: it takes the new content in place.
    // The new file goes only once the target holds that content or its old
    // content again; otherwise it is the one whole copy of the new text.
    switch (copyIntoHeldTarget(handle.isOpen() ? handle.get() : native::noHandle, temporary, target))
    {
    case InPlace::written:
        return true;
    case InPlace::unchanged:
        break;
    case InPlace::torn:
        // Its new file is the one whole copy of the new text: it stays.
        handle.reset();
        temporary.clear();
        break;
    }
    return false;
}

}  // namespace velmo::platform
