// The steps loads and saves share (see file-steps.h).
#include "file-steps.h"

#include "seam-hooks.h"

namespace velmo::platform
{

// Wraps the native calls so that a simulated fault enters a write, flush or close at one place,
// ahead of the real call's result. writeStep hands over to writeAll, which loops over partial
// writes without asking the seam; readWhole loops likewise until a read returns nothing.
native::NameIs nameForSystem(std::u16string_view path, native::Name& name) noexcept
{
    if (path.empty() || path.find(u'\0') != std::u16string_view::npos)
        return native::NameIs::refused;
    try
    {
        return native::systemName(path, name);
    }
    catch (...)
    {
        return native::NameIs::refused;
    }
}

bool writeStep(native::Handle handle, const char* data, std::size_t size) noexcept
{
    if (seam::fails(FileStep::write))
    {
        // Size 5 puts at most 2 bytes; a single byte has no half, so nothing is written.
        if (size > 1)
            native::writeSome(handle, data, size / 2);
        return false;
    }
    return writeAll(handle, data, size);
}

bool flushStep(native::Handle handle, bool asItIs) noexcept
{
    return !seam::fails(FileStep::flush) && native::flush(handle, asItIs);
}

bool closeStep(native::Handle handle) noexcept
{
    // Asked before closing, yet the handle is closed either way, so a simulated failure does not
    // leak it.
    const bool failed = seam::fails(FileStep::close);
    return native::close(handle) && !failed;
}

bool writeAll(native::Handle handle, const char* data, std::size_t size) noexcept
{
    while (size > 0)
    {
        const std::ptrdiff_t put = native::writeSome(handle, data, size);
        // Zero counts as failure too, since without progress the loop would not end.
        if (put <= 0)
            return false;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

bool readWhole(native::Handle handle, std::string& content) noexcept
{
    try
    {
        content.clear();
        if (!native::seekTo(handle, 0))
            return false;
        // One byte more than the size, so that the end is met without growing.
        content.resize(static_cast<std::size_t>(native::sizeOf(handle)) + 1);
        std::size_t filled = 0;
        for (;;)
        {
            // Full before the end was met, as when the file grew: size 10 gives 11 bytes, then 22.
            // The extra byte also keeps an empty file's buffer from doubling zero.
            if (filled == content.size())
                content.resize(2 * content.size());
            const std::ptrdiff_t got = native::readSome(handle, content.data() + filled, content.size() - filled);
            if (got < 0)
                return false;
            if (got == 0)
                break;
            filled += static_cast<std::size_t>(got);
        }
        content.resize(filled);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

}  // namespace velmo::platform
