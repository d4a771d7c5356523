// Each figure is measured twice in one run: "<Figure>/Baseline", plain code
// doing the work, and "<Figure>/Velmo", the module doing it in one host call.
// scripts/bench prints Velmo / Baseline.
#include "lists/animations-to-list-gui.h"
#include "lists/list-of-lists-gui.h"
#include "lists/texts-to-list-gui.h"
#include "tests/support/counting-gui-host.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace
{
using velmo::lists::AnimationsToListGui;
using velmo::lists::ListOfListsGui;
using velmo::lists::TextsToListGui;
constexpr size_t itemCount = 2000;
constexpr size_t itemUnits = 16;
constexpr std::u16string_view separator = u", ";
// List of Lists joins its items with its own separator.
constexpr std::u16string_view listsSeparator = u"; ";

velmo::host::CountingGuiHost host;

// 2,000 texts of 16 code units: "item 0000 ......" with the number in them.
std::vector<std::u16string> makeItems()
{
    std::vector<std::u16string> items;
    for (size_t i = 0; i < itemCount; ++i)
    {
        std::u16string item = u"item ";
        const std::string digits = std::to_string(10000 + i).substr(1);
        item.append(digits.begin(), digits.end());
        item.resize(itemUnits, u'.');
        items.push_back(item);
    }
    return items;
}

std::vector<float> makeNumbers()
{
    std::vector<float> numbers;
    for (size_t i = 0; i < itemCount; ++i)
        numbers.push_back(static_cast<float>(i) * 0.37f - 100.0f);
    return numbers;
}

std::u16string joined(const std::vector<std::u16string>& items, std::u16string_view separator = ::separator)
{
    std::u16string text;
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (i > 0)
            text.append(separator);
        text.append(items[i]);
    }
    return text;
}

int32_t setText(gmpi::IMpUserInterface2& module, int32_t pinId, const std::u16string& text)
{
    return module.setPin(pinId, 0, static_cast<int32_t>(text.size() * 2), text.data());
}

// --- Texts to List: one item set, the whole list rebuilt.

// A plain loop doing the module's work in one pass: the item's code units
// copied into its storage, then the items joined into a buffer unit by unit,
// each unit compared with the previous list's at the same place until a piece
// differs; the buffers are swapped when the list changed.
template <const std::u16string_view& separator>
void textsSetItemBaseline(benchmark::State& state)
{
    std::vector<std::u16string> items = makeItems();
    std::u16string variants[2] = {items[1000], items[1000]};
    variants[0][0] = u'I';
    std::u16string list = joined(items, separator);
    std::u16string scratch = list;
    size_t round = 0;
    for (auto _ : state)
    {
        items[1000].assign(variants[round++ & 1]);  // changes the list every time
        size_t units = (items.size() - 1) * separator.size();
        for (const std::u16string& item : items)
            units += item.size();
        scratch.resize(units);
        char16_t* out = scratch.data();
        const char16_t* previous = list.data();
        bool same = units == list.size();
        for (size_t i = 0; i < items.size(); ++i)
        {
            const char16_t* const from = items[i].data();
            const size_t n = items[i].size();
            if (i > 0)
            {
                *out++ = separator[0];
                *out++ = separator[1];
            }
            if (same)
            {
                unsigned difference = 0;
                if (i > 0)
                {
                    difference = static_cast<unsigned>((separator[0] ^ previous[0]) | (separator[1] ^ previous[1]));
                    previous += 2;
                }
                for (size_t j = 0; j < n; ++j)
                {
                    out[j] = from[j];
                    difference |= static_cast<unsigned>(from[j] ^ previous[j]);
                }
                previous += n;
                same = difference == 0;
            }
            else
            {
                for (size_t j = 0; j < n; ++j)
                    out[j] = from[j];
            }
            out += n;
        }
        if (!same)
            list.swap(scratch);
        benchmark::DoNotOptimize(list.data());
        benchmark::ClobberMemory();
    }
}

template <class Module>
void textsSetItemVelmo(benchmark::State& state)
{
    const std::vector<std::u16string> items = makeItems();
    auto* module = new Module();
    module->setHost(&host);
    for (size_t i = 0; i < items.size(); ++i)
        setText(*module, static_cast<int32_t>(i + 1), items[i]);
    std::u16string variants[2] = {items[1000], items[1000]};
    variants[0][0] = u'I';
    size_t round = 0;
    for (auto _ : state)
        setText(*module, 1001, variants[round++ & 1]);  // changes the list every time
    module->release();
}

// --- Animations to List: one input set, every number written anew.

void animationsSetInputBaseline(benchmark::State& state)
{
    std::vector<float> numbers = makeNumbers();
    std::vector<char> buffer(itemCount * 64);
    size_t round = 0;
    for (auto _ : state)
    {
        numbers[1000] = (round++ & 1) != 0 ? 1.5f : 2.5f;
        char* out = buffer.data();
        char* const end = buffer.data() + buffer.size();
        for (size_t i = 0; i < numbers.size(); ++i)
        {
            if (i > 0)
            {
                *out++ = ',';
                *out++ = ' ';
            }
            out = std::to_chars(out, end, static_cast<double>(numbers[i]), std::chars_format::fixed, 4).ptr;
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}

void animationsSetInputVelmo(benchmark::State& state)
{
    const std::vector<float> numbers = makeNumbers();
    auto* module = new AnimationsToListGui();
    module->setHost(&host);
    for (size_t i = 0; i < numbers.size(); ++i)
        module->setPin(static_cast<int32_t>(i + 1), 0, sizeof(float), &numbers[i]);
    const float variants[2] = {1.5f, 2.5f};
    size_t round = 0;
    for (auto _ : state)
        module->setPin(1001, 0, sizeof(float), &variants[round++ & 1]);
    module->release();
}

// The same numbers joined the C way, with snprintf("%.4f") into one buffer.
void animationsSetInputSnprintfBaseline(benchmark::State& state)
{
    std::vector<float> numbers = makeNumbers();
    std::vector<char> buffer(itemCount * 64);
    size_t round = 0;
    for (auto _ : state)
    {
        numbers[1000] = (round++ & 1) != 0 ? 1.5f : 2.5f;
        char* out = buffer.data();
        char* const end = buffer.data() + buffer.size();
        for (size_t i = 0; i < numbers.size(); ++i)
        {
            const int n = std::snprintf(out, static_cast<size_t>(end - out), i > 0 ? ", %.4f" : "%.4f",
                                        static_cast<double>(numbers[i]));
            out += n;
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}

// --- Texts to List: the list notified and cut into the items.

template <const std::u16string_view& separator>
void textsCutBaseline(benchmark::State& state)
{
    const std::u16string text = joined(makeItems(), separator);
    std::vector<std::u16string> pieces(itemCount);
    for (auto _ : state)
    {
        std::u16string_view rest = text;
        for (std::u16string& piece : pieces)
        {
            const size_t at = rest.find(separator);
            piece.assign(rest.substr(0, at));
            rest.remove_prefix(at == std::u16string_view::npos ? rest.size() : at + separator.size());
        }
        benchmark::DoNotOptimize(pieces.data());
        benchmark::ClobberMemory();
    }
}

template <class Module, const std::u16string_view& separator>
void textsCutVelmo(benchmark::State& state)
{
    const std::vector<std::u16string> items = makeItems();
    auto* module = new Module();
    module->setHost(&host);
    for (size_t i = 0; i < items.size(); ++i)
        setText(*module, static_cast<int32_t>(i + 1), items[i]);
    setText(*module, 0, joined(items, separator));
    for (auto _ : state)
        module->notifyPin(0, 0);
    module->release();
}

// --- Animations to List: the list notified and cut into the numbers.

// A search-and-read cut of the same list: each piece narrowed and read with
// std::from_chars into a preallocated float.
void animationsCutBaseline(benchmark::State& state)
{
    const std::vector<float> numbers = makeNumbers();
    std::u16string text;
    for (size_t i = 0; i < numbers.size(); ++i)
    {
        char digits[64];
        const char* const end = std::to_chars(digits, digits + sizeof digits, static_cast<double>(numbers[i]),
                                              std::chars_format::fixed, 4).ptr;
        if (i > 0)
            text.append(separator);
        text.append(static_cast<const char*>(digits), end);
    }
    std::vector<float> read(itemCount);
    for (auto _ : state)
    {
        std::u16string_view rest = text;
        for (float& number : read)
        {
            const size_t at = rest.find(separator);
            const std::u16string_view piece = rest.substr(0, at);
            char narrow[64];
            const size_t length = std::min(piece.size(), sizeof narrow);
            for (size_t j = 0; j < length; ++j)
                narrow[j] = static_cast<char>(piece[j]);
            double value = 0.0;
            std::from_chars(narrow, narrow + length, value);
            number = static_cast<float>(value);
            rest.remove_prefix(at == std::u16string_view::npos ? rest.size() : at + separator.size());
        }
        benchmark::DoNotOptimize(read.data());
        benchmark::ClobberMemory();
    }
}

void animationsCutVelmo(benchmark::State& state)
{
    const std::vector<float> numbers = makeNumbers();
    auto* module = new AnimationsToListGui();
    module->setHost(&host);
    for (size_t i = 0; i < numbers.size(); ++i)
        module->setPin(static_cast<int32_t>(i + 1), 0, sizeof(float), &numbers[i]);
    for (auto _ : state)
        module->notifyPin(0, 0);
    module->release();
}

// --- Animations to List: a list without a single separator, cut into 100
// inputs. After the one search that finds no ", ", every input takes the rest.

constexpr size_t commaCount = 1000000;
constexpr size_t commaInputs = 100;

void listCutWithoutSeparatorsBaseline(benchmark::State& state)
{
    const std::u16string commas(commaCount, u',');
    for (auto _ : state)
    {
        const std::u16string_view list = commas;
        benchmark::DoNotOptimize(list.find(separator));
        benchmark::ClobberMemory();
    }
}

void listCutWithoutSeparatorsVelmo(benchmark::State& state)
{
    const std::u16string commas(commaCount, u',');
    auto* module = new AnimationsToListGui();
    module->setHost(&host);
    const float zero = 0.0f;
    for (size_t i = 0; i < commaInputs; ++i)
        module->setPin(static_cast<int32_t>(i + 1), 0, sizeof zero, &zero);
    for (auto _ : state)
    {
        // The cut rewrites pin 0 as the inputs' list: the commas are set anew
        // (one copy) before each notification, as the host does.
        setText(*module, 0, commas);
        module->notifyPin(0, 0);
    }
    module->release();
}

const bool registered = [] {
    const std::pair<const char*, void (*)(benchmark::State&)> benchmarks[] = {
        {"TextsToListSetItem/Baseline", textsSetItemBaseline<separator>},
        {"TextsToListSetItem/Velmo", textsSetItemVelmo<TextsToListGui>},
        {"ListOfListsSetItem/Baseline", textsSetItemBaseline<listsSeparator>},
        {"ListOfListsSetItem/Velmo", textsSetItemVelmo<ListOfListsGui>},
        {"AnimationsToListSetInput/Baseline", animationsSetInputBaseline},
        {"AnimationsToListSetInput/Velmo", animationsSetInputVelmo},
        {"AnimationsToListSetInputSnprintf/Baseline", animationsSetInputSnprintfBaseline},
        {"AnimationsToListSetInputSnprintf/Velmo", animationsSetInputVelmo},
        {"TextsToListCut/Baseline", textsCutBaseline<separator>},
        {"TextsToListCut/Velmo", textsCutVelmo<TextsToListGui, separator>},
        {"ListOfListsCut/Baseline", textsCutBaseline<listsSeparator>},
        {"ListOfListsCut/Velmo", textsCutVelmo<ListOfListsGui, listsSeparator>},
        {"AnimationsToListCut/Baseline", animationsCutBaseline},
        {"AnimationsToListCut/Velmo", animationsCutVelmo},
        {"ListCutWithoutSeparators/Baseline", listCutWithoutSeparatorsBaseline},
        {"ListCutWithoutSeparators/Velmo", listCutWithoutSeparatorsVelmo},
    };
    // VELMO_BENCH_ITERATIONS=n runs every benchmark for exactly n iterations,
    // for instruction counts (valgrind --tool=callgrind): the difference of
    // two counts over the difference of their n is one iteration's.
    const char* const fixed = std::getenv("VELMO_BENCH_ITERATIONS");
    for (const auto& [name, function] : benchmarks)
    {
        benchmark::internal::Benchmark* const registered = benchmark::RegisterBenchmark(name, function);
        if (fixed != nullptr)
            registered->Iterations(std::strtoll(fixed, nullptr, 10));
    }
    return true;
}();

}  // namespace
