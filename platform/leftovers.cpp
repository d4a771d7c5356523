// The new files of saves by their names (see leftovers.h).
#include "leftovers.h"

#include "retry-waits.h"
#include "seam-hooks.h"

#include <chrono>
#include <string_view>
#include <type_traits>

namespace velmo::platform
{
namespace
{
constexpr std::string_view hexDigits = "0123456789abcdef";
constexpr std::string_view saveMark = ".velmo-save-";
constexpr std::string_view leftoverEnd = ".tmp";
constexpr std::size_t uniqueDigits = 16;

// 64 bits that differ between calls, processes and runs.
std::uint64_t uniqueBits() noexcept
{
    static std::uint64_t counter = 0;
    std::uint64_t x = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())
                      ^ (native::processId() << 32) ^ (++counter * 0x9E3779B97F4A7C15ull);
    // splitmix64's finaliser.
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

void append(native::Name& name, std::string_view ascii)
{
    for (const char c : ascii)
        name += static_cast<native::Name::value_type>(c);
}

void appendHex(native::Name& name, std::uint64_t bits, int digits)
{
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        name += static_cast<native::Name::value_type>(hexDigits[(bits >> shift) & 0xF]);
}

std::uint32_t unitValue(native::Name::value_type unit)
{
    return static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<native::Name::value_type>>(unit));
}

// True for a code unit that continues a character (a UTF-8 continuation byte,
// a low surrogate): a name is not cut before one.
bool continuesCharacter(native::Name::value_type unit)
{
    const std::uint32_t value = unitValue(unit);
    return sizeof(unit) == 1 ? (value & 0xC0) == 0x80 : (value >= 0xDC00 && value <= 0xDFFF);
}

// The start of the new file's name for target, which tells whose it is:
// ".<target's name>.velmo-save-". A name of more than 64 code units keeps its
// first 48 and a hash of the whole, so that the new file's name stays within
// the file system's limit.
native::Name leftoverPrefix(const native::Name& target)
{
    constexpr std::size_t longestKept = 64;
    constexpr std::size_t keptWhenLong = 48;
    const native::NameView whole = native::NameView(target).substr(native::folderOf(target).size());
    native::Name prefix;
    append(prefix, ".");
    if (whole.size() <= longestKept)
    {
        prefix += whole;
    }
    else
    {
        std::size_t cut = keptWhenLong;
        while (cut > 0 && continuesCharacter(whole[cut]))
            --cut;
        prefix += whole.substr(0, cut);
        std::uint32_t hash = 2166136261u;  // FNV-1a over the code units
        for (const auto unit : whole)
        {
            hash ^= static_cast<std::uint32_t>(unit);
            hash *= 16777619u;
        }
        append(prefix, "~");
        appendHex(prefix, hash, 8);
    }
    append(prefix, saveMark);
    return prefix;
}

// True for the name of a new file made beside a target whose new files'
// names begin with prefix: the prefix, 16 hex digits and ".tmp", exactly.
bool isNewFileName(native::NameView name, native::NameView prefix)
{
    if (name.size() != prefix.size() + uniqueDigits + leftoverEnd.size() || name.substr(0, prefix.size()) != prefix)
        return false;
    for (std::size_t i = 0; i < uniqueDigits; ++i)
    {
        const std::uint32_t unit = unitValue(name[prefix.size() + i]);
        if (unit >= 128 || hexDigits.find(static_cast<char>(unit)) == std::string_view::npos)
            return false;
    }
    for (std::size_t i = 0; i < leftoverEnd.size(); ++i)
        if (unitValue(name[prefix.size() + uniqueDigits + i]) != static_cast<std::uint32_t>(leftoverEnd[i]))
            return false;
    return true;
}
}  // namespace

native::Name temporaryNameBeside(const native::Name& target)
{
    native::Name name(native::folderOf(target));
    name += leftoverPrefix(target);
    appendHex(name, uniqueBits(), uniqueDigits);
    append(name, leftoverEnd);
    return name;
}

void removeFile(native::Name& name, native::Handle handle) noexcept
{
    if (name.empty())
    {
        if (handle != native::noHandle)
            native::close(handle);
        return;
    }
    seam::taken(FileStep::remove);
    native::Removed removed =
        handle != native::noHandle ? native::closeAndRemove(handle, name) : native::Removed::busy;
    for (std::size_t attempt = 0; removed == native::Removed::busy && attempt < retryWaits.size(); ++attempt)
    {
        waitBeforeTry(attempt);
        removed = native::remove(name);
    }
    name.clear();
}

void removeOldLeftovers(const native::Name& target) noexcept
{
    struct Leftovers
    {
        native::Name folder;
        native::Name prefix;
        native::Name doomed;
    };
    try
    {
        Leftovers leftovers{native::Name(native::folderOf(target)), leftoverPrefix(target), {}};
        native::forEachEntry(
            leftovers.folder, leftovers.prefix,
            [](void* context, native::NameView name, std::int64_t secondsOld) {
                constexpr std::int64_t oldSeconds = 60 * 60;
                auto& self = *static_cast<Leftovers*>(context);
                if (secondsOld <= oldSeconds || !isNewFileName(name, self.prefix))
                    return;
                try
                {
                    self.doomed = self.folder;
                    self.doomed += name;
                }
                catch (...)
                {
                    return;
                }
                removeFile(self.doomed);
            },
            &leftovers);
    }
    catch (...)
    {
    }
}

}  // namespace velmo::platform
