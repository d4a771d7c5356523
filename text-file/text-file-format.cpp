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
// AVX2 (with POPCNT, which every processor with AVX2 has) is asked of the
// compiler only for the functions that use it, and they are taken only where
// the processor says it has both.
#if VELMO_TEXT_FILE_SSE2 && defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define VELMO_TEXT_FILE_AVX2 1
#else
#define VELMO_TEXT_FILE_AVX2 0
#endif

namespace velmo::text_file
{
namespace
{
constexpr unsigned char carriageReturn = 0x0D;
constexpr unsigned char lineFeed = 0x0A;
constexpr unsigned char endOfText = 0x1A;

// Bytes and units are looked at and converted a lane of 16 at a time (32 in
// the usual text where the processor has AVX2).
constexpr std::size_t lane = 16;
constexpr std::size_t wideLane = 2 * lane;

// The ways a block is decoded or encoded are inlined in each build of the
// loops over blocks (decodeBlocksWith, encodeBlocksWith), so that the AVX2
// ones hold no instruction of the older SSE encoding: calling such code from
// AVX code stalls some processors many times over what the call saves.
#define VELMO_INLINED_IN_EACH_LOOP [[gnu::always_inline]] inline

// Bit j set where byte at[j] of the 16 there is a CR.
VELMO_INLINED_IN_EACH_LOOP unsigned carriageReturnsIn(const unsigned char* at) noexcept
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

// 1 if any bit of bits is set, else 0, by arithmetic: the kernels move on by
// it, and a branch there (which the compiler may make of a comparison) would
// be mistaken about a line in each few lanes.
VELMO_INLINED_IN_EACH_LOOP unsigned oneIfAny(std::uint32_t bits) noexcept
{
    return static_cast<unsigned>((std::uint64_t{0} - bits) >> 63);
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
// A wide lane of bytes all ones, then one of zero bytes: the lane read from
// firstBytesSet(p) on has its first p bytes all ones and the rest zero (p from
// 0 to the lane's length).
struct OnesThenZeros
{
    unsigned char bytes[2 * wideLane];

    constexpr OnesThenZeros() : bytes{}
    {
        for (std::size_t j = 0; j < wideLane; ++j)
            bytes[j] = 0xFF;
    }
};
constexpr OnesThenZeros onesThenZeros;

const unsigned char* firstBytesSet(int p) noexcept
{
    return onesThenZeros.bytes + wideLane - static_cast<std::size_t>(p);
}
#endif

// Decodes the 64 bytes from in on, writing at out, when they are the usual
// text: no 0x1A, and at most one CR LF pair starting in each lane of 16 (its
// LF may be the next lane's first byte, or the byte after the block). Each
// lane is then written whole once, the CR of its pair (if any) left out by
// taking the bytes after it from one place further on, and in and out are
// moved past the block. Otherwise the block is for the caller to decode
// another way, false is returned and in and out are as they were; units
// written past out then are for the caller to write over, as are those past
// the block's text in any case. Reads the block and the byte after it; out
// needs room for 64 units.
VELMO_INLINED_IN_EACH_LOOP bool decodeUsualBlock(const unsigned char*& in, char16_t*& out) noexcept
{
#if VELMO_TEXT_FILE_SSE2
    const __m128i carriageReturns = _mm_set1_epi8(static_cast<char>(carriageReturn));
    const __m128i lineFeeds = _mm_set1_epi8(static_cast<char>(lineFeed));
    const __m128i endMarks = _mm_set1_epi8(static_cast<char>(endOfText));
    const __m128i zero = _mm_setzero_si128();
    const unsigned char* from = in;
    char16_t* to = out;
    unsigned secondPairs = 0;
    __m128i marks = zero;
    for (std::size_t j = 0; j < block; j += lane, from += lane)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 1));
        marks = _mm_or_si128(marks, _mm_cmpeq_epi8(bytes, endMarks));
        const auto pairs = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(bytes, carriageReturns), _mm_cmpeq_epi8(next, lineFeeds))));
        secondPairs |= pairs & (pairs - 1);
        // The bytes before the pair's CR as they stand, from there on the
        // next ones (all as they stand when there is no pair).
        const __m128i before = _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(firstBytesSet(std::countr_zero(pairs | (1u << lane)))));
        const __m128i kept = _mm_or_si128(_mm_and_si128(before, bytes), _mm_andnot_si128(before, next));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(kept, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8), _mm_unpackhi_epi8(kept, zero));
        to += lane - oneIfAny(pairs);
    }
    if ((secondPairs | static_cast<unsigned>(_mm_movemask_epi8(marks))) != 0)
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

#if VELMO_TEXT_FILE_AVX2
// decodeUsualBlock in two lanes of 32: at most one CR LF pair starting in
// each.
[[gnu::target("avx2,popcnt")]] bool decodeUsualBlockAvx2(const unsigned char*& in, char16_t*& out) noexcept
{
    const __m256i carriageReturns = _mm256_set1_epi8(static_cast<char>(carriageReturn));
    const __m256i lineFeeds = _mm256_set1_epi8(static_cast<char>(lineFeed));
    const __m256i endMarks = _mm256_set1_epi8(static_cast<char>(endOfText));
    const unsigned char* from = in;
    char16_t* to = out;
    unsigned secondPairs = 0;
    __m256i marks = _mm256_setzero_si256();
    for (std::size_t j = 0; j < block; j += wideLane, from += wideLane)
    {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 1));
        marks = _mm256_or_si256(marks, _mm256_cmpeq_epi8(bytes, endMarks));
        const auto pairs = static_cast<std::uint32_t>(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(bytes, carriageReturns), _mm256_cmpeq_epi8(next, lineFeeds))));
        secondPairs |= pairs & (pairs - 1);
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(
            firstBytesSet(std::countr_zero(std::uint64_t{pairs} | (std::uint64_t{1} << wideLane)))));
        const __m256i kept = _mm256_blendv_epi8(next, bytes, before);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_cvtepu8_epi16(_mm256_castsi256_si128(kept)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + lane),
                            _mm256_cvtepu8_epi16(_mm256_extracti128_si256(kept, 1)));
        to += wideLane - oneIfAny(pairs);
    }
    if (secondPairs != 0 || _mm256_testz_si256(marks, marks) == 0)
        return false;
    in = from;
    out = to;
    return true;
}
#endif

// The characters of the 16 bytes at from, written at to. With SSE2 each half
// is interleaved with zero bytes; elsewhere a loop of fixed length, which the
// compiler turns into vector code where it can.
VELMO_INLINED_IN_EACH_LOOP void widenLane(const unsigned char* __restrict from, char16_t* __restrict to) noexcept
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
VELMO_INLINED_IN_EACH_LOOP void widenBlock(const unsigned char* from, char16_t* to) noexcept
{
    for (std::size_t j = 0; j < block; j += lane)
        widenLane(from + j, to + j);
}

// What decides how the 64 bytes from at on decode: bit j of carriageReturns
// and lineFeeds set where byte at[j] is a CR or an LF; endMark whether one of
// them is 0x1A.
struct ByteBlock
{
    std::uint64_t carriageReturns;
    std::uint64_t lineFeeds;
    bool endMark;
};

VELMO_INLINED_IN_EACH_LOOP ByteBlock readBlock(const unsigned char* at) noexcept
{
#if VELMO_TEXT_FILE_SSE2
    const __m128i carriageReturns = _mm_set1_epi8(static_cast<char>(carriageReturn));
    const __m128i lineFeeds = _mm_set1_epi8(static_cast<char>(lineFeed));
    const __m128i endMarks = _mm_set1_epi8(static_cast<char>(endOfText));
    ByteBlock found{0, 0, false};
    __m128i marks = _mm_setzero_si128();
    for (std::size_t j = 0; j < block; j += lane)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + j));
        marks = _mm_or_si128(marks, _mm_cmpeq_epi8(bytes, endMarks));
        found.carriageReturns |= std::uint64_t{static_cast<std::uint16_t>(
                                     _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, carriageReturns)))}
                                 << j;
        found.lineFeeds |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeeds)))}
                           << j;
    }
    found.endMark = _mm_movemask_epi8(marks) != 0;
    return found;
#else
    ByteBlock found{0, 0, false};
    for (std::size_t j = 0; j < block; ++j)
    {
        found.carriageReturns |= std::uint64_t{at[j] == carriageReturn} << j;
        found.lineFeeds |= std::uint64_t{at[j] == lineFeed} << j;
        found.endMark = found.endMark || at[j] == endOfText;
    }
    return found;
#endif
}

// Decodes the 64 bytes from in on, writing at out, when there is no 0x1A among
// them and every CR is the first of a CR LF pair within them (lines of a few
// bytes, as decodeUsualBlock refuses them): the bytes are written whole, then
// from each pair on once more, one place back for each pair before it,
// starting with its LF, as its line feed. Units written past the block's text
// are for the caller to write over. Returns false, in and out as they were,
// for any other block. crs is set to the number of CRs among the bytes.
VELMO_INLINED_IN_EACH_LOOP bool decodeBlockOfPairs(const unsigned char*& in, char16_t*& out, int& crs) noexcept
{
    const ByteBlock found = readBlock(in);
    crs = std::popcount(found.carriageReturns);
    std::uint64_t pairs = found.carriageReturns & (found.lineFeeds >> 1);
    if (pairs != found.carriageReturns || found.endMark)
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
VELMO_INLINED_IN_EACH_LOOP void decodeLanes(const unsigned char*& in, const unsigned char* until, char16_t*& out) noexcept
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

// Where a part's decoding stands: the next byte, the end of the part's text
// (its 0x1A once met), and where the next unit goes.
struct DecodingAt
{
    const unsigned char* in;
    const unsigned char* end;
    char16_t* out;
    bool endMarkMet;
};

// Ends the text at a 0x1A among the count bytes from at.in on, if there is
// one; says whether there was.
bool endAtMark(DecodingAt& at, std::size_t count) noexcept
{
    const void* const mark = std::memchr(at.in, endOfText, count);
    if (mark == nullptr)
        return false;
    at.end = static_cast<const unsigned char*>(mark);
    at.endMarkMet = true;
    return true;
}

// Decodes 64 bytes at a time while what they may read is before the end, the
// next part's units (two cache lines for each block's) fetched meanwhile.
// The usual block is tried first in wide lanes (if wideBlock is given), then
// in lanes of 16: each takes at most one pair in a lane. A block of more CRs
// than there are lanes has more than one pair in some lane, and so has the
// next one, most likely: it goes to the next way straight away, down to a
// block of pairs, as long as blocks are. A block refused for a 0x1A ends the
// text there.
template <bool (*wideBlock)(const unsigned char*&, char16_t*&) noexcept>
VELMO_INLINED_IN_EACH_LOOP void decodeBlocksWith(DecodingAt& at) noexcept
{
    constexpr int wideLanes = block / wideLane;
    constexpr int lanes = block / lane;
    int crs = 0;
    while (static_cast<std::size_t>(at.end - at.in) > 2 * block)
    {
        const char* const ahead = reinterpret_cast<const char*>(at.out) + prefetchAhead;
        prefetchForWriting(ahead);
        prefetchForWriting(ahead + block);
        if ((wideBlock != nullptr && crs <= wideLanes && wideBlock(at.in, at.out))
            || (crs <= lanes && decodeUsualBlock(at.in, at.out)) || decodeBlockOfPairs(at.in, at.out, crs))
            continue;
        // decodeLanes reads up to a lane past the block.
        if (endAtMark(at, block + lane))
            continue;
        // A CR alone, or one whose LF is in the next block: lane by lane up
        // to the end of the block.
        decodeLanes(at.in, at.in + block, at.out);
    }
}

void decodeBlocksSse2(DecodingAt& at) noexcept
{
    decodeBlocksWith<nullptr>(at);
}

#if VELMO_TEXT_FILE_AVX2
// The same loop built for AVX2, so that its kernel is inlined in it.
[[gnu::target("avx2,popcnt")]] void decodeBlocksAvx2(DecodingAt& at) noexcept
{
    decodeBlocksWith<decodeUsualBlockAvx2>(at);
}
#endif

// The lanes asked for where the processor has them, else SSE2's.
Lanes lanesHad(Lanes wanted) noexcept
{
    return wanted == Lanes::avx2 ? widestLanes() : Lanes::sse2;
}

void decodeBlocks(Lanes lanes, DecodingAt& at) noexcept
{
#if VELMO_TEXT_FILE_AVX2
    if (lanes == Lanes::avx2)
    {
        decodeBlocksAvx2(at);
        return;
    }
#endif
    (void)lanes;
    decodeBlocksSse2(at);
}

// Bit j set where unit at[j] of the 16 there ends a run: a line feed or a unit
// above U+00FF.
VELMO_INLINED_IN_EACH_LOOP unsigned runEndsInUnits(const char16_t* at) noexcept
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
VELMO_INLINED_IN_EACH_LOOP void narrowLane(const char16_t* __restrict from, char* __restrict to) noexcept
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
VELMO_INLINED_IN_EACH_LOOP const char16_t* narrowRun(const char16_t* from, const char16_t* end, char* out) noexcept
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

VELMO_INLINED_IN_EACH_LOOP UnitBlock readUnitBlock(const char16_t* at) noexcept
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
VELMO_INLINED_IN_EACH_LOOP void narrowBlock(const char16_t* from, char* to) noexcept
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
VELMO_INLINED_IN_EACH_LOOP bool encodeUsualBlock(const char16_t*& in, char*& out, int& feeds) noexcept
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
        const __m128i upToFeed = _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(firstBytesSet(std::countr_zero((feedBits << 1) | (1u << lane)))));
        const __m128i withCarriageReturn = _mm_add_epi8(bytes, _mm_and_si128(feeds, toCarriageReturn));
        const __m128i written = _mm_or_si128(_mm_and_si128(upToFeed, withCarriageReturn),
                                             _mm_andnot_si128(upToFeed, _mm_slli_si128(bytes, 1)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), written);
        to[lane] = static_cast<char>(from[lane - 1]);
        const unsigned lineFeedMet = oneIfAny(feedBits);
        to += lane + lineFeedMet;
        feedsSeen += static_cast<int>(lineFeedMet);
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

#if VELMO_TEXT_FILE_AVX2
// encodeUsualBlock in two lanes of 32: at most one line feed in each.
[[gnu::target("avx2,popcnt")]] bool encodeUsualBlockAvx2(const char16_t*& in, char*& out, int& feeds) noexcept
{
    const __m256i highByte = _mm256_set1_epi16(static_cast<short>(0xFF00));
    const __m256i lineFeeds = _mm256_set1_epi8(static_cast<char>(lineFeed));
    const __m256i toCarriageReturn = _mm256_set1_epi8(static_cast<char>(carriageReturn - lineFeed));
    const char16_t* from = in;
    char* to = out;
    __m256i high = _mm256_setzero_si256();
    std::uint32_t secondFeeds = 0;
    int feedsSeen = 0;
    for (std::size_t j = 0; j < block; j += wideLane, from += wideLane)
    {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
        const __m256i upper = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + lane));
        high = _mm256_or_si256(high, _mm256_and_si256(_mm256_or_si256(low, upper), highByte));
        // Packing works in halves of 16 bytes: the quarters are put back in
        // order after it.
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, upper), 0xD8);
        const __m256i feedMask = _mm256_cmpeq_epi8(bytes, lineFeeds);
        const auto feedBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(feedMask));
        secondFeeds |= feedBits & (feedBits - 1);
        const __m256i upToFeed = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(
            firstBytesSet(std::countr_zero((std::uint64_t{feedBits} << 1) | (std::uint64_t{1} << wideLane)))));
        const __m256i withCarriageReturn = _mm256_add_epi8(bytes, _mm256_and_si256(feedMask, toCarriageReturn));
        // The bytes one place up across the two halves: the low half's last
        // byte becomes the high half's first.
        const __m256i lowHalfUp = _mm256_permute2x128_si256(bytes, bytes, 0x08);
        const __m256i shifted = _mm256_alignr_epi8(bytes, lowHalfUp, 15);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_blendv_epi8(shifted, withCarriageReturn, upToFeed));
        to[wideLane] = static_cast<char>(from[wideLane - 1]);
        const unsigned lineFeedMet = oneIfAny(feedBits);
        to += wideLane + lineFeedMet;
        feedsSeen += static_cast<int>(lineFeedMet);
    }
    if (secondFeeds != 0 || _mm256_testz_si256(high, high) == 0)
        return false;
    in = from;
    out = to;
    feeds = feedsSeen;
    return true;
}
#endif

// Encodes the 64 units from in on, writing at out, when none of them is above
// U+00FF (lines of a few characters, as encodeUsualBlock refuses them): the
// units are written whole, then from each line feed on once more, a place
// further for each line feed before it, after the CR written before it.
// Bytes written past the block's bytes are for the caller to write over.
// Returns false, in and out as they were, for any other block. feeds is set
// to the number of line feeds among the units.
VELMO_INLINED_IN_EACH_LOOP bool encodeBlockOfFeeds(const char16_t*& in, char*& out, int& feeds) noexcept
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
VELMO_INLINED_IN_EACH_LOOP void encodeRuns(const char16_t*& in, const char16_t* until, const char16_t* end,
                                           char*& out) noexcept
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

// Where an encoding stands: the next unit, the end of the text, and where the
// next byte goes.
struct EncodingAt
{
    const char16_t* in;
    const char16_t* end;
    char* out;
};

// Encodes 64 units at a time while what their line feeds may read is in the
// text. The usual block is tried first in wide lanes (if wideBlock is given),
// then in lanes of 16: each takes at most one line feed in a lane. A block
// of more line feeds than there are lanes has more than one in some lane,
// and so has the next one, most likely: it goes to the next way straight
// away, down to a block of line feeds, as long as blocks are.
template <bool (*wideBlock)(const char16_t*&, char*&, int&) noexcept>
VELMO_INLINED_IN_EACH_LOOP void encodeBlocksWith(EncodingAt& at) noexcept
{
    constexpr int wideLanes = block / wideLane;
    constexpr int lanes = block / lane;
    int feeds = 0;
    while (static_cast<std::size_t>(at.end - at.in) > 2 * block)
    {
        if ((wideBlock != nullptr && feeds <= wideLanes && wideBlock(at.in, at.out, feeds))
            || (feeds <= lanes && encodeUsualBlock(at.in, at.out, feeds)) || encodeBlockOfFeeds(at.in, at.out, feeds))
            continue;
        // A unit above U+00FF: run by run up to the end of the block.
        encodeRuns(at.in, at.in + block, at.end, at.out);
    }
}

void encodeBlocksSse2(EncodingAt& at) noexcept
{
    encodeBlocksWith<nullptr>(at);
}

#if VELMO_TEXT_FILE_AVX2
// The same loop built for AVX2, so that its kernel is inlined in it.
[[gnu::target("avx2,popcnt")]] void encodeBlocksAvx2(EncodingAt& at) noexcept
{
    encodeBlocksWith<encodeUsualBlockAvx2>(at);
}
#endif

void encodeBlocks(Lanes lanes, EncodingAt& at) noexcept
{
#if VELMO_TEXT_FILE_AVX2
    if (lanes == Lanes::avx2)
    {
        encodeBlocksAvx2(at);
        return;
    }
#endif
    (void)lanes;
    encodeBlocksSse2(at);
}
}  // namespace

Lanes widestLanes() noexcept
{
#if VELMO_TEXT_FILE_AVX2
    // The processor's answer, which also says whether the system keeps the
    // AVX registers, asked once.
    static const Lanes widest = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") ? Lanes::avx2 : Lanes::sse2;
    }();
    return widest;
#else
    return Lanes::sse2;
#endif
}

TextDecoder::TextDecoder(Lanes wanted) noexcept
    : lanes(lanesHad(wanted))
{
}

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
    const std::size_t start = text.size();
    // One more than the bytes: a CR held from the previous block may be written
    // before them. Every unit is then written at most one place after the
    // place of its byte, so that a lane of units written from a lane of bytes
    // inside the block stays inside the text.
    text.resize(start + bytes.size() + 1);
    const auto* const first = reinterpret_cast<const unsigned char*>(bytes.data());
    DecodingAt at{first, first + bytes.size(), text.data() + start, false};

    if (pendingCarriageReturn && at.in != at.end)
    {
        pendingCarriageReturn = false;
        if (*at.in == lineFeed)
        {
            *at.out++ = u'\n';
            ++at.in;
        }
        else
        {
            *at.out++ = u'\r';
        }
    }
    decodeBlocks(lanes, at);
    // Only the bytes before a 0x1A are text: the blocks stop at one among
    // them, and one among the last bytes ends the text here.
    if (!at.endMarkMet)
        endAtMark(at, static_cast<std::size_t>(at.end - at.in));
    if (static_cast<std::size_t>(at.end - at.in) > lane)
        decodeLanes(at.in, at.end - lane, at.out);
    // The last bytes one at a time: a CR at the end waits for the next block.
    while (at.in != at.end)
    {
        const unsigned char byte = *at.in++;
        if (byte != carriageReturn)
            *at.out++ = byte;
        else if (at.in == at.end)
            pendingCarriageReturn = true;
        else if (*at.in == lineFeed)
        {
            ++at.in;
            *at.out++ = u'\n';
        }
        else
            *at.out++ = u'\r';
    }
    // At the end mark no more bytes follow: a CR held is a CR.
    if (at.endMarkMet)
    {
        ended = true;
        if (pendingCarriageReturn)
        {
            pendingCarriageReturn = false;
            *at.out++ = u'\r';
        }
    }
    text.resize(static_cast<std::size_t>(at.out - text.data()));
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

std::size_t encodeText(std::u16string_view text, char* out, Lanes wanted)
{
    EncodingAt at{text.data(), text.data() + text.size(), out};
    encodeBlocks(lanesHad(wanted), at);
    encodeRuns(at.in, at.end, at.end, at.out);
    return static_cast<std::size_t>(at.out - out);
}

}  // namespace velmo::text_file
