// Files of the file system, opened by a UTF-16 path and shared with other
// processes for reading and writing while open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmo_text_file
{

// One open file; closed when destroyed. On Windows the path goes to the wide
// (UTF-16) file API; elsewhere it is converted to UTF-8, surrogate pairs
// becoming one four-byte sequence.
class SharedFile
{
public:
    // Opens an existing file for reading. Not open when the path is empty,
    // holds U+0000, names a folder or a missing file, or access is refused.
    static SharedFile openForReading(std::u16string_view path);
    // Creates the file, or empties it when it exists, for writing. Not open
    // (and nothing created) when that cannot be done.
    static SharedFile createForWriting(std::u16string_view path);

    SharedFile() = default;
    SharedFile(SharedFile&& other) noexcept;
    SharedFile& operator=(SharedFile&& other) noexcept;
    SharedFile(const SharedFile&) = delete;
    SharedFile& operator=(const SharedFile&) = delete;
    ~SharedFile();

    bool isOpen() const { return handle != noHandle; }
    // The file's size in bytes as it stands now; 0 when it cannot be told.
    std::uint64_t currentSize() const;
    // Reads up to size bytes into buffer. Returns how many were read: 0 at the
    // end of the file and after a failure.
    std::size_t read(char* buffer, std::size_t size);
    // Writes all size bytes. False when a write failed.
    bool write(const char* data, std::size_t size);
    // Closes the file. False when closing failed.
    bool close();

private:
    static constexpr std::intptr_t noHandle = -1;

    explicit SharedFile(std::intptr_t handle) : handle(handle) {}

    // A Windows HANDLE or a file descriptor.
    std::intptr_t handle = noHandle;
};

}  // namespace velmo_text_file
