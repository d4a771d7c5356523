#include "lists/animations-to-list-gui.h"

#include "framework/boundary-guard.h"
#include "lists/list-text.h"
#include "lists/number-text.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{
// 'inf' and 'nan' are the shortest numbers written.
constexpr size_t shortestNumberUnits = 3;
// Numbers are written as ASCII in chunks of about this many characters, each
// then widened into the list in one go.
constexpr size_t chunkChars = 4096;

// Writes the count numbers valueAt(0) ... valueAt(count - 1) into out, with
// separator (ASCII) between them. out keeps its storage and is written over
// in place. out is scratch: on std::length_error or std::bad_alloc its content
// is lost.
template <class ValueAt>
void joinNumbers(std::u16string& out, size_t count, std::u16string_view separator, ValueAt&& valueAt)
{
    velmo_lists::requireListFits(count * shortestNumberUnits + (count > 0 ? count - 1 : 0) * separator.size());
    std::array<char, chunkChars + velmo_lists::maxNumberChars + 8> chunk;
    size_t written = 0;
    const auto flush = [&](const char* end) {
        const char* const begin = chunk.data();
        const size_t n = static_cast<size_t>(end - begin);
        velmo_lists::requireListFits(written + n);
        if (written + n > out.size())
            out.resize(written + n);
        std::copy(begin, end, out.begin() + static_cast<std::ptrdiff_t>(written));
        written += n;
    };
    char* at = chunk.data();
    for (size_t i = 0; i < count; ++i)
    {
        if (i > 0)
        {
            for (const char16_t unit : separator)
                *at++ = static_cast<char>(unit);
        }
        at = velmo_lists::writeNumber(at, valueAt(i));
        if (static_cast<size_t>(at - chunk.data()) >= chunkChars)
        {
            flush(at);
            at = chunk.data();
        }
    }
    flush(at);
    out.resize(written);
}
}  // namespace

AnimationsToListGui::AnimationsToListGui() : separator(u", ")
{
    registerPin(pinList, &AnimationsToListGui::onSetList);
}

int32_t AnimationsToListGui::setPin(int32_t pinId, int32_t voice, int32_t size, const void* data) noexcept
{
    const int32_t result = MpGuiBase2::setPin(pinId, voice, size, data);
    if (pinId < 1)
        return result;
    return gmpi::guardResult([&] {
        if (size < 0 || (size > 0 && data == nullptr))
            return gmpi::ResultFail;
        float value = 0.0f;
        if (size > 0)
            std::memcpy(&value, data, std::min<size_t>(static_cast<size_t>(size), sizeof value));
        const size_t k = static_cast<size_t>(pinId) - 1;
        const size_t count = std::max(values.size(), k + 1);
        joinNumbers(joined, count, separator,
                    [&](size_t i) { return i == k ? value : i < values.size() ? values[i] : 0.0f; });

        values.resize(count);  // the last step that can fail
        values[k] = value;
        pinList.exchangeValue(joined);
        return result;
    });
}

void AnimationsToListGui::onSetList()
{
    const size_t count = values.size();
    cutValues.resize(count);
    // Once the separators have run out every further piece is the same rest:
    // it is read once.
    std::u16string_view lastPiece;
    float lastValue = 0.0f;
    bool haveLast = false;
    velmo_lists::cutList(pinList.getValue(), separator, count, [&](size_t i, std::u16string_view piece) {
        if (!haveLast || piece.data() != lastPiece.data() || piece.size() != lastPiece.size())
        {
            lastValue = velmo_lists::toFloat(velmo_lists::readNumber(piece));
            lastPiece = piece;
            haveLast = true;
        }
        cutValues[i] = lastValue;
    });
    joinNumbers(joined, count, separator, [&](size_t i) { return cutValues[i]; });
    joinTimer(1);

    // Nothing below fails.
    values.swap(cutValues);
    if (gmpi::IMpGuiHost* host = getHost())
    {
        for (size_t i = 0; i < count; ++i)
            host->transmitPin(static_cast<int32_t>(i + 1), sizeof(float), &values[i], 0);
    }
    pinList.exchangeValue(joined);
}

bool AnimationsToListGui::onTimer() noexcept
{
    pinList.sendCurrentValue();
    return false;
}
