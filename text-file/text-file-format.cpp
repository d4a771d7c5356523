#include "text-file/text-file-format.h"

#include "boundary/utf8.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define VELMO_TEXT_FILE_SSE2 1
#else
#define VELMO_TEXT_FILE_SSE2 0
#endif

namespace velmo::text_file
{
namespace
{
constexpr unsigned char carriageReturn = 0x0D;
constexpr unsigned char lineFeed = 0x0A;
constexpr unsigned char endOfText = 0x1A;

// Bytes and units are looked at and converted a lane of 16 at a time.
constexpr std::size_t lane = 16;

// Bit j set where byte at[j] of the 16 there is a CR.
unsigned carriageReturnsIn(const unsigned char* at) noexcept
{
#if VELMO_TEXT_FILE_SSE2
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i crs = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(carriageReturn)));
    return static_cast<unsigned>(_mm_movemask_epi8(crs));
#else
    unsigned crs = 0;
    for (unsigned j = 0; j < lane; ++j)
        crs |= (at[j] == carriageReturn ? 1u : 0u) << j;
    return crs;
#endif
}

// Bytes are decoded 64 at a time where they are the usual text.
constexpr std::size_t block = 4 * lane;

// A block of bytes is decoded in parts whose units fit the processor's
// nearest cache, so that the text's growth (which fills them) and the
// decoding write the same lines while they are at hand.
constexpr std::size_t partBytes = 8 * 1024;
// While a part is decoded, the units this far (in bytes) past those being
// written are fetched into the cache: the next part's, so that its growth
// finds them at hand rather than waiting for memory.
constexpr std::size_t prefetchAhead = 3 * partBytes;

// Asks for the cache line at into to be fetched for writing; a hint only
// (nothing is read, and any address may be given).
void prefetchForWriting(const void* into) noexcept
{
#if defined(__GNUC__)
    __builtin_prefetch(into, 1);
#else
    (void)into;
#endif
}

#if VELMO_TEXT_FILE_SSE2
// Row p: the first p bytes of a lane all ones, the rest zero (p from 0 to 16).
struct BytesBefore
{
    alignas(16) unsigned char rows[lane + 1][lane];

    constexpr BytesBefore() : rows{}
    {
        for (std::size_t p = 0; p <= lane; ++p)
            for (std::size_t j = 0; j < lane; ++j)
                rows[p][j] = j < p ? 0xFF : 0;
    }
};
constexpr BytesBefore bytesBefore;
#endif

// Decodes the 64 bytes from in on, writing at out, when they are the usual
// text: at most one CR LF pair starting in each lane of 16 (its LF may be the
// next lane's first byte, or the byte after the block). Each lane is then
// written whole once, the CR of its pair (if any) left out by moving the
// bytes after it one place down, and in and out are moved past the block. Otherwise the block is for the caller to decode another way,
// false is returned and in and out are as they were; units written past out
// then are for the caller to write over, as are those past the block's text
// in any case. Reads the block and the byte after it; out needs room for 64
// units.
bool decodeUsualBlock(const unsigned char*& in, char16_t*& out) noexcept
{
#if VELMO_TEXT_FILE_SSE2
    const __m128i carriageReturns = _mm_set1_epi8(static_cast<char>(carriageReturn));
    const __m128i lineFeeds = _mm_set1_epi8(static_cast<char>(lineFeed));
    const __m128i zero = _mm_setzero_si128();
    const unsigned char* from = in;
    char16_t* to = out;
    unsigned secondPairs = 0;
    for (std::size_t j = 0; j < block; j += lane, from += lane)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i crs = _mm_cmpeq_epi8(bytes, carriageReturns);
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 1));
        const __m128i lineFeedAfter = _mm_cmpeq_epi8(next, lineFeeds);
        const auto pairs = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(crs, lineFeedAfter)));
        secondPairs |= pairs & (pairs - 1);
        // The bytes before the pair's CR as they stand, those after it one
        // place down (all of them when there is no pair).
        const __m128i before = _mm_load_si128(
            reinterpret_cast<const __m128i*>(bytesBefore.rows[std::countr_zero(pairs | (1u << lane))]));
        const __m128i kept =
            _mm_or_si128(_mm_and_si128(before, bytes), _mm_andnot_si128(before, _mm_srli_si128(bytes, 1)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(kept, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8), _mm_unpackhi_epi8(kept, zero));
        to += pairs != 0 ? lane - 1 : lane;
    }
    if (secondPairs != 0)
        return false;
    in = from;
    out = to;
    return true;
#else
    // Elsewhere every block is decoded another way.
    (void)in;
    (void)out;
    return false;
#endif
}

// The characters of the 16 bytes at from, written at to. With SSE2 each half
// is interleaved with zero bytes; elsewhere a loop of fixed length, which the
// compiler turns into vector code where it can.
void widenLane(const unsigned char* __restrict from, char16_t* __restrict to) noexcept
{
#if VELMO_TEXT_FILE_SSE2
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8), _mm_unpackhi_epi8(bytes, zero));
#else
    for (std::size_t j = 0; j < lane; ++j)
        to[j] = from[j];
#endif
}

// The characters of the 64 bytes at from, written at to.
void widenBlock(const unsigned char* from, char16_t* to) noexcept
{
    for (std::size_t j = 0; j < block; j += lane)
        widenLane(from + j, to + j);
}

// What decides how the 64 bytes from at on decode: bit j of carriageReturns
// and lineFeeds set where byte at[j] is a CR or an LF.
struct ByteBlock
{
    std::uint64_t carriageReturns;
    std::uint64_t lineFeeds;
};

ByteBlock readBlock(const unsigned char* at) noexcept
{
#if VELMO_TEXT_FILE_SSE2
    const __m128i carriageReturns = _mm_set1_epi8(static_cast<char>(carriageReturn));
    const __m128i lineFeeds = _mm_set1_epi8(static_cast<char>(lineFeed));
    ByteBlock found{0, 0};
    for (std::size_t j = 0; j < block; j += lane)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + j));
        found.carriageReturns |= std::uint64_t{static_cast<std::uint16_t>(
                                     _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, carriageReturns)))}
                                 << j;
        found.lineFeeds |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeeds)))}
                           << j;
    }
    return found;
#else
    ByteBlock found{0, 0};
    for (std::size_t j = 0; j < block; ++j)
    {
        found.carriageReturns |= std::uint64_t{at[j] == carriageReturn} << j;
        found.lineFeeds |= std::uint64_t{at[j] == lineFeed} << j;
    }
    return found;
#endif
}

// Decodes the 64 bytes from in on, writing at out, when every CR among them is
// the first of a CR LF pair within them (lines of a few bytes, as
// decodeUsualBlock refuses them): the bytes are written whole, then
// from each pair on once more, one place back for each pair before it,
// starting with its LF, as its line feed. Units written past the block's text
// are for the caller to write over. Returns false, in and out as they were,
// for any other block. crs is set to the number of CRs among the bytes.
bool decodeBlockOfPairs(const unsigned char*& in, char16_t*& out, int& crs) noexcept
{
    const ByteBlock found = readBlock(in);
    crs = std::popcount(found.carriageReturns);
    std::uint64_t pairs = found.carriageReturns & (found.lineFeeds >> 1);
    if (pairs != found.carriageReturns)
        return false;
    widenBlock(in, out);
    std::size_t shift = 0;
    for (; pairs != 0; pairs &= pairs - 1, ++shift)
    {
        const auto at = static_cast<std::size_t>(std::countr_zero(pairs));
        widenBlock(in + at + 1, out + at - shift);
    }
    in += block;
    out += block - shift;
    return true;
}

// Decodes lane by lane from in on while in stands before until (at least a
// lane before the end of the bytes, none of them 0x1A), writing at out.
void decodeLanes(const unsigned char*& in, const unsigned char* until, char16_t*& out) noexcept
{
    // A lane at a time: the lane is written whole, and where it holds a CR
    // the text goes on from that byte (the units written past it are written
    // over). A CR's next byte is read: until stands at least a lane before
    // the end of the bytes.
    while (in < until)
    {
        const unsigned crs = carriageReturnsIn(in);
        widenLane(in, out);
        if (crs == 0)
        {
            in += lane;
            out += lane;
            continue;
        }
        const auto run = static_cast<std::size_t>(std::countr_zero(crs));
        in += run;
        out += run;
        const bool pair = in[1] == lineFeed;
        *out++ = pair ? u'\n' : u'\r';
        in += pair ? 2 : 1;
    }
}

// Bit j set where unit at[j] of the 16 there ends a run: a line feed or a unit
// above U+00FF.
unsigned runEndsInUnits(const char16_t* at) noexcept
{
#if VELMO_TEXT_FILE_SSE2
    const __m128i highByte = _mm_set1_epi16(static_cast<short>(0xFF00));
    const __m128i lineFeeds = _mm_set1_epi16(static_cast<short>(lineFeed));
    const __m128i zero = _mm_setzero_si128();
    // All ones in the 16-bit lanes of units that are written as themselves.
    const auto plain = [&](const char16_t* units) {
        const __m128i loaded = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
        return _mm_andnot_si128(_mm_cmpeq_epi16(loaded, lineFeeds),
                                _mm_cmpeq_epi16(_mm_and_si128(loaded, highByte), zero));
    };
    // Packed to one byte a unit, all ones or none, in order.
    const __m128i plainUnits = _mm_packs_epi16(plain(at), plain(at + 8));
    return ~static_cast<unsigned>(_mm_movemask_epi8(plainUnits)) & 0xFFFFu;
#else
    unsigned ends = 0;
    for (unsigned j = 0; j < lane; ++j)
        ends |= (at[j] == lineFeed || at[j] > 0xFF ? 1u : 0u) << j;
    return ends;
#endif
}

// The bytes of the 16 units at from (each at most U+00FF), written at to.
// With SSE2 the units are packed (none is above 0xFF to saturate); elsewhere
// a loop of fixed length, as widenLane.
void narrowLane(const char16_t* __restrict from, char* __restrict to) noexcept
{
#if VELMO_TEXT_FILE_SSE2
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(low, high));
#else
    for (std::size_t j = 0; j < lane; ++j)
        to[j] = static_cast<char>(from[j]);
#endif
}

// Writes the bytes of the units from from up to the first line feed or unit
// above U+00FF (or end) at out, and returns where that run stops. Whole lanes
// are written while 16 units are left, the lane holding the run's end
// included: out has room for end - from bytes, and the bytes past the run are
// for the caller to write over.
const char16_t* narrowRun(const char16_t* from, const char16_t* end, char* out) noexcept
{
    const char16_t* at = from;
    for (; static_cast<std::size_t>(end - at) >= lane; at += lane)
    {
        const unsigned ends = runEndsInUnits(at);
        narrowLane(at, out + (at - from));
        if (ends != 0)
            return at + std::countr_zero(ends);
    }
    for (; at != end && *at != lineFeed && *at <= 0xFF; ++at)
        out[at - from] = static_cast<char>(*at);
    return at;
}

// What decides how the 64 units from at on encode: bit j of lineFeeds set
// where unit at[j] is a line feed; wide whether one of them is above U+00FF.
struct UnitBlock
{
    std::uint64_t lineFeeds;
    bool wide;
};

UnitBlock readUnitBlock(const char16_t* at) noexcept
{
#if VELMO_TEXT_FILE_SSE2
    const __m128i lineFeeds = _mm_set1_epi16(static_cast<short>(lineFeed));
    const __m128i highByte = _mm_set1_epi16(static_cast<short>(0xFF00));
    UnitBlock found{0, false};
    __m128i high = _mm_setzero_si128();
    for (std::size_t j = 0; j < block; j += lane)
    {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + j));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + j + 8));
        const __m128i feeds = _mm_packs_epi16(_mm_cmpeq_epi16(first, lineFeeds), _mm_cmpeq_epi16(second, lineFeeds));
        found.lineFeeds |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(feeds))} << j;
        high = _mm_or_si128(high, _mm_and_si128(_mm_or_si128(first, second), highByte));
    }
    found.wide = _mm_movemask_epi8(_mm_cmpeq_epi8(high, _mm_setzero_si128())) != 0xFFFF;
    return found;
#else
    UnitBlock found{0, false};
    for (std::size_t j = 0; j < block; ++j)
    {
        found.lineFeeds |= std::uint64_t{at[j] == lineFeed} << j;
        found.wide = found.wide || at[j] > 0xFF;
    }
    return found;
#endif
}

// The bytes of the 64 units at from, written at to; a unit above U+00FF
// among them gives a byte that is for the caller to write over.
void narrowBlock(const char16_t* from, char* to) noexcept
{
    for (std::size_t j = 0; j < block; j += lane)
        narrowLane(from + j, to + j);
}

// Encodes the 64 units from in on, writing at out, when they are the usual
// text: none above U+00FF, and at most one line feed in each lane of 16. Each
// lane is then written once as its 16 bytes, a CR put before its line feed
// (if any) by moving the bytes from there on one place up, the byte moved out
// of the lane written after it; in and out are moved past the block.
// Otherwise false is returned and in and out are as they were. Bytes written
// past out then, or past the block's bytes, are for the caller to write
// over; out needs room for 2 * 64 bytes. feeds is set to the number of line
// feeds among the units of a block encoded.
bool encodeUsualBlock(const char16_t*& in, char*& out, int& feeds) noexcept
{
#if VELMO_TEXT_FILE_SSE2
    const __m128i highByte = _mm_set1_epi16(static_cast<short>(0xFF00));
    const __m128i lineFeeds = _mm_set1_epi8(static_cast<char>(lineFeed));
    // Added to a line feed it makes a CR.
    const __m128i toCarriageReturn = _mm_set1_epi8(static_cast<char>(carriageReturn - lineFeed));
    const char16_t* from = in;
    char* to = out;
    __m128i high = _mm_setzero_si128();
    unsigned secondFeeds = 0;
    int feedsSeen = 0;
    for (std::size_t j = 0; j < block; j += lane, from += lane)
    {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i upper = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 8));
        high = _mm_or_si128(high, _mm_and_si128(_mm_or_si128(low, upper), highByte));
        // The units' bytes: exact, unless a unit is above U+00FF (and then the
        // block is refused).
        const __m128i bytes = _mm_packus_epi16(low, upper);
        const __m128i feeds = _mm_cmpeq_epi8(bytes, lineFeeds);
        const auto feedBits = static_cast<unsigned>(_mm_movemask_epi8(feeds));
        secondFeeds |= feedBits & (feedBits - 1);
        // Up to the line feed (its place now a CR) as they stand, the bytes
        // after it (the line feed first) one place up; all as they stand when
        // there is no line feed.
        const __m128i upToFeed = _mm_load_si128(
            reinterpret_cast<const __m128i*>(bytesBefore.rows[std::countr_zero((feedBits << 1) | (1u << lane))]));
        const __m128i withCarriageReturn = _mm_add_epi8(bytes, _mm_and_si128(feeds, toCarriageReturn));
        const __m128i written = _mm_or_si128(_mm_and_si128(upToFeed, withCarriageReturn),
                                             _mm_andnot_si128(upToFeed, _mm_slli_si128(bytes, 1)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), written);
        to[lane] = static_cast<char>(from[lane - 1]);
        to += feedBits != 0 ? lane + 1 : lane;
        feedsSeen += feedBits != 0 ? 1 : 0;
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(high, _mm_setzero_si128())) != 0xFFFF || secondFeeds != 0)
        return false;
    in = from;
    out = to;
    feeds = feedsSeen;
    return true;
#else
    // Elsewhere every block is encoded another way.
    (void)in;
    (void)out;
    (void)feeds;
    return false;
#endif
}

// Encodes the 64 units from in on, writing at out, when none of them is above
// U+00FF (lines of a few characters, as encodeUsualBlock refuses them): the
// units are written whole, then from each line feed on once more, a place
// further for each line feed before it, after the CR written before it.
// Bytes written past the block's bytes are for the caller to write over.
// Returns false, in and out as they were, for any other block. feeds is set
// to the number of line feeds among the units.
bool encodeBlockOfFeeds(const char16_t*& in, char*& out, int& feeds) noexcept
{
    const UnitBlock found = readUnitBlock(in);
    feeds = std::popcount(found.lineFeeds);
    if (found.wide)
        return false;
    narrowBlock(in, out);
    std::size_t shift = 0;
    for (std::uint64_t lineFeeds = found.lineFeeds; lineFeeds != 0; lineFeeds &= lineFeeds - 1, ++shift)
    {
        const auto at = static_cast<std::size_t>(std::countr_zero(lineFeeds));
        out[at + shift] = static_cast<char>(carriageReturn);
        narrowBlock(in + at, out + at + shift + 1);
    }
    in += block;
    out += block + shift;
    return true;
}

// Encodes the units from in on, run by run, while in stands before until,
// writing at out.
void encodeRuns(const char16_t*& in, const char16_t* until, const char16_t* end, char*& out) noexcept
{
    while (in < until)
    {
        // The run of units up to the next line feed or unit above U+00FF,
        // each the byte of its value.
        const char16_t* const stop = narrowRun(in, end, out);
        out += stop - in;
        in = stop;
        if (in == end)
            break;
        const char16_t unit = *in++;
        if (unit == u'\n')
        {
            *out++ = static_cast<char>(carriageReturn);
            *out++ = static_cast<char>(lineFeed);
            continue;
        }
        // No form in this format: one '?' for the character.
        if (gmpi::isHighSurrogate(unit) && in != end && gmpi::isLowSurrogate(*in))
            ++in;
        *out++ = '?';
    }
}
}  // namespace

bool TextDecoder::decode(std::string_view bytes, std::u16string& text)
{
    while (!ended && !bytes.empty())
    {
        const std::string_view part = bytes.substr(0, partBytes);
        decodePart(part, text);
        bytes.remove_prefix(part.size());
    }
    return !ended;
}

void TextDecoder::decodePart(std::string_view bytes, std::u16string& text)
{
    // Only the bytes before a 0x1A are text: they are decoded, and the
    // decoding ends there.
    const std::size_t endMark = bytes.find(static_cast<char>(endOfText));
    const bool endMarkMet = endMark != std::string_view::npos;
    bytes = bytes.substr(0, endMark);

    const std::size_t start = text.size();
    // One more than the bytes: a CR held from the previous block may be written
    // before them. Every unit is then written at most one place after the
    // place of its byte, so that a lane of units written from a lane of bytes
    // inside the block stays inside the text.
    text.resize(start + bytes.size() + 1);
    char16_t* out = text.data() + start;
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = in + bytes.size();

    if (pendingCarriageReturn && in != end)
    {
        pendingCarriageReturn = false;
        if (*in == lineFeed)
        {
            *out++ = u'\n';
            ++in;
        }
        else
        {
            *out++ = u'\r';
        }
    }
    // 64 bytes at a time while what they may read is in the part, the next
    // part's units (two cache lines for each block's) fetched meanwhile. A
    // block of more than four CRs has more than one pair in some lane, and so
    // has the next one, most likely: it is decoded as a block of pairs
    // straight away, as long as blocks are.
    int crs = 0;
    while (static_cast<std::size_t>(end - in) > 2 * block)
    {
        const char* const ahead = reinterpret_cast<const char*>(out) + prefetchAhead;
        prefetchForWriting(ahead);
        prefetchForWriting(ahead + block);
        if ((crs <= 4 && decodeUsualBlock(in, out)) || decodeBlockOfPairs(in, out, crs))
            continue;
        // A CR alone, or one whose LF is in the next block: lane by lane up
        // to the end of the block.
        decodeLanes(in, in + block, out);
    }
    if (static_cast<std::size_t>(end - in) > lane)
        decodeLanes(in, end - lane, out);
    // The last bytes one at a time: a CR at the end waits for the next block.
    while (in != end)
    {
        const unsigned char byte = *in++;
        if (byte != carriageReturn)
            *out++ = byte;
        else if (in == end)
            pendingCarriageReturn = true;
        else if (*in == lineFeed)
        {
            ++in;
            *out++ = u'\n';
        }
        else
            *out++ = u'\r';
    }
    // At the end mark no more bytes follow: a CR held is a CR.
    if (endMarkMet)
    {
        ended = true;
        if (pendingCarriageReturn)
        {
            pendingCarriageReturn = false;
            *out++ = u'\r';
        }
    }
    text.resize(static_cast<std::size_t>(out - text.data()));
}

void TextDecoder::finish(std::u16string& text)
{
    if (pendingCarriageReturn)
    {
        pendingCarriageReturn = false;
        text.push_back(u'\r');
    }
}

bool TextCounter::count(std::string_view bytes)
{
    if (ended)
        return false;
    if (const std::size_t end = bytes.find(static_cast<char>(endOfText)); end != std::string_view::npos)
    {
        bytes = bytes.substr(0, end);
        ended = true;
    }
    // One unit per byte, but a CR LF pair is one.
    counted += bytes.size();
    for (std::size_t lf = bytes.find(static_cast<char>(lineFeed)); lf != std::string_view::npos;
         lf = bytes.find(static_cast<char>(lineFeed), lf + 1))
        if (lf > 0 ? bytes[lf - 1] == static_cast<char>(carriageReturn) : lastWasCarriageReturn)
            --counted;
    if (!bytes.empty())
        lastWasCarriageReturn = bytes.back() == static_cast<char>(carriageReturn);
    return !ended;
}

std::size_t encodeText(std::u16string_view text, char* out)
{
    char* const begin = out;
    const char16_t* in = text.data();
    const char16_t* const end = in + text.size();
    // 64 units at a time while what their line feeds may read is in the text.
    // A block of more than four line feeds has more than one in some lane,
    // and so has the next one, most likely: it is encoded as a block of line
    // feeds straight away, as long as blocks are.
    int feeds = 0;
    while (static_cast<std::size_t>(end - in) > 2 * block)
    {
        if ((feeds <= 4 && encodeUsualBlock(in, out, feeds)) || encodeBlockOfFeeds(in, out, feeds))
            continue;
        // A unit above U+00FF: run by run up to the end of the block.
        encodeRuns(in, in + block, end, out);
    }
    encodeRuns(in, end, end, out);
    return static_cast<std::size_t>(out - begin);
}

}  // namespace velmo::text_file
