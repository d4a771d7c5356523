// The text file format: one byte per character (U+0000 to U+00FF), a line feed
// stored as CR LF, no byte-order mark, and 0x1A ending the text on reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmo::text_file
{

// The lanes the usual text is decoded and encoded in: SSE2's 16 bytes, which
// every x86-64 processor has, or AVX2's 32, which halve the work. Elsewhere
// plain loops, whichever is asked. Asking for AVX2 where the processor has
// none gives SSE2's; each gives the same text and the same bytes.
enum class Lanes
{
    sse2,
    avx2,
};
// AVX2's where this processor has them, else SSE2's.
Lanes widestLanes() noexcept;

// Turns the bytes of a file into text, block by block, as they are read.
// A CR at the end of one block is paired with an LF at the start of the next.
class TextDecoder
{
public:
    // A decoder in the lanes asked for.
    explicit TextDecoder(Lanes wanted = widestLanes()) noexcept;

    // Appends the characters of bytes to text: each CR LF pair becomes one line
    // feed, every other byte the character of its value, up to a 0x1A byte.
    // Returns false once 0x1A has been met (nothing after it is read).
    bool decode(std::string_view bytes, std::u16string& text);
    // Appends a CR still held at the end of the last block.
    void finish(std::u16string& text);
    bool endMarkSeen() const { return ended; }

private:
    // decode for a part of a block.
    void decodePart(std::string_view bytes, std::u16string& text);

    Lanes lanes;
    bool pendingCarriageReturn = false;
    bool ended = false;
};

// Counts the characters the bytes of a file make, block by block, as
// TextDecoder would append them, without keeping them.
class TextCounter
{
public:
    // Adds the characters of bytes, up to a 0x1A byte. Returns false once 0x1A
    // has been met (nothing after it counts).
    bool count(std::string_view bytes);
    std::uint64_t units() const { return counted; }

private:
    std::uint64_t counted = 0;
    bool lastWasCarriageReturn = false;
    bool ended = false;
};

// Every character of text in the file's bytes: a line feed as CR LF, U+0000 to
// U+00FF as the byte of its value, and any other character (a surrogate pair
// counting as one) as '?', so that nothing reads back as a different ordinary
// character. out must have room for 2 * text.size() bytes; returns the number
// of bytes written. A high surrogate at the very end of text is written as '?'
// on its own: callers cutting a long text into pieces keep pairs together.
// The units are looked at in the lanes asked for.
std::size_t encodeText(std::u16string_view text, char* out, Lanes wanted = widestLanes());

}  // namespace velmo::text_file
