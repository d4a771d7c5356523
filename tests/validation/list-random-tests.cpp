// The list modules under 10,000 seeded random host events each: items and
// lists set with any id and size, notifications, message-loop runs, dialog
// answers (which a list module never uses). After each event: the sends fit
// the event (an item set sends at most the list; a cut sends every item once,
// in order, then at most the list; a run sends at most the one late list), and
// wherever the rules make it so, the list is the join of the items as the host
// knows them. Run once more with the process in a comma-decimal locale.
#include "tests/lists/comma-locale.h"
#include "tests/validation/list-host-view.h"
#include "tests/validation/random-run.h"
#include "tests/validation/validated-library.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <locale>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace velmo::validation
{
namespace
{
struct ListModule
{
    const char* id;
    const char16_t* separator;
    bool numbers;
    uint32_t seed;
};

const ListModule listModules[] = {
    {"Velmo-Animations to List", u", ", true, 41},
    {"Velmo-List of Lists", u"; ", false, 42},
    {"Velmo-Texts to List", u", ", false, 43},
};

void PrintTo(const ListModule& module, std::ostream* out)
{
    *out << module.id;
}

class ListRandomEvents : public ::testing::TestWithParam<ListModule>
{
protected:
    void SetUp() override
    {
        // VELMO_VALIDATION_LOCALE=comma: the host runs in a comma-decimal locale.
        const char* locale = std::getenv("VELMO_VALIDATION_LOCALE");
        if (locale != nullptr && std::string(locale) == "comma")
        {
            const std::string name = velmo::test::setCommaLocale();
            ASSERT_FALSE(name.empty()) << "no comma-decimal locale on this machine";
            try
            {
                // glibc keeps a few bytes of a named locale loaded through
                // $LOCPATH for good; that is not the modules' to answer for.
#if defined(__SANITIZE_ADDRESS__)
                __lsan_disable();
#endif
                const std::locale named(name);
#if defined(__SANITIZE_ADDRESS__)
                __lsan_enable();
#endif
                std::locale::global(named);
            }
            catch (const std::runtime_error&)
            {
#if defined(__SANITIZE_ADDRESS__)
                __lsan_enable();
#endif
                // The C++ library knows only the "C" locale here; the C one is set.
            }
            RecordProperty("locale", name);
            std::cout << "process locale: " << name << "\n";
        }
    }
    void TearDown() override { std::locale::global(std::locale::classic()); }

    velmo::test::CLocaleAtExit resetLocale;
};

std::vector<uint8_t> randomItem(RandomRun& run, bool numbers)
{
    if (numbers)
    {
        static const float values[] = {0.5f, -1.25f, 0.00001f, -0.00001f, 12345.678f, 3e38f, -0.0f, 1.0f, 0.1f, 7.0f};
        float value = values[run.pick(0, 9)];
        if (run.chance(10))
            value = static_cast<float>(run.pick(-100000, 100000)) / 64.0f;
        std::vector<uint8_t> bytes(4);
        if (run.chance(3))
            for (uint8_t& b : bytes)
                b = static_cast<uint8_t>(run.pick(0, 255));  // any bit pattern, NaN and infinity included
        else
            std::memcpy(bytes.data(), &value, 4);
        return bytes;
    }
    static const char16_t* const pieces[] = {u"a", u"b", u"x, y", u"p; q", u",", u";", u" ", u", ", u"; ", u"\u00e9",
                                             u"\u20ac", u"\xD800", u"", u"long text"};
    std::u16string text;
    const int count = run.chance(1) ? run.pick(100, 600) : run.pick(0, 4);
    for (int i = 0; i < count; ++i)
        text += pieces[run.pick(0, 13)];
    return textBytes(text);
}

std::vector<uint8_t> randomList(RandomRun& run, const ListModule& module, size_t items)
{
    static const char16_t* const numbers[] = {u"0.5", u" 7.5e-1 ", u"abc", u"1e400", u"nan", u"-inf", u"0x1p3",
                                              u"", u"0.25 left", u"-0", u"1,2", u"12345.678"};
    std::u16string list;
    const int count = run.pick(0, static_cast<int>(items) + 2);
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            list += run.chance(85) ? module.separator : (run.chance(50) ? u"," : u";");
        if (module.numbers)
            list += numbers[run.pick(0, 11)];
        else
        {
            const std::vector<uint8_t> item = randomItem(run, false);
            list.append(reinterpret_cast<const char16_t*>(item.data()), item.size() / 2);
        }
    }
    return textBytes(list);
}

// A size for bytes: mostly theirs; sometimes 0, odd, negative or beyond the
// type's own (the bytes then hold that many).
int32_t randomSize(RandomRun& run, std::vector<uint8_t>& bytes)
{
    const int kind = run.pick(0, 19);
    if (kind == 0)
        return 0;
    if (kind == 1)  // odd, within the bytes
    {
        const auto n = static_cast<int32_t>(bytes.size());
        return n == 0 ? 0 : (n % 2 == 1 ? n : n - 1);
    }
    if (kind == 2)
    {
        static const int32_t negative[] = {-1, -2, -4, -1000, INT32_MIN};
        return negative[run.pick(0, 4)];
    }
    if (kind == 3)
        bytes.resize(bytes.size() + static_cast<size_t>(run.pick(1, 9)), 0x41);
    return static_cast<int32_t>(bytes.size());
}

TEST_P(ListRandomEvents, TenThousandEventsKeepTheListAndTheItemsInStep)
{
    const ListModule& listModule = GetParam();
    ValidatedLibrary library("Velmo-ToList.sem");
    RandomRun run(library, listModule.id, validationSeed(listModule.seed));
    ListHostView view(listModule.separator, listModule.numbers);
    bool latePending = false;
    int lateSends = 0;

    for (int i = 0; i < eventsPerModule; ++i)
    {
        const int what = run.pick(0, 99);
        velmo::host::ScriptEvent event;
        enum class Expect { Item, Cut, Run, Nothing } expect = Expect::Nothing;
        if (what < 35)
        {
            int32_t pinId = run.pick(1, 8);
            if (run.chance(10))
                pinId = run.pick(9, 40);
            else if (run.chance(1))
                pinId = run.chance(30) ? 200 : INT32_MAX;
            std::vector<uint8_t> bytes = randomItem(run, listModule.numbers);
            const int32_t size = run.chance(2) ? 0 : randomSize(run, bytes);
            if (size == 0 && run.chance(50))
                bytes.clear();  // an empty value, passed as a null pointer
            event = setPinEvent(pinId, bytes, size);
            // A list that could not be sent (INT32_MAX items) is refused whole.
            if (size >= 0 && pinId != INT32_MAX)
            {
                view.itemSet(pinId, bytes, size);
                expect = Expect::Item;
            }
        }
        else if (what < 47)
        {
            std::vector<uint8_t> bytes = randomList(run, listModule, view.itemCount());
            const int32_t size = randomSize(run, bytes);
            event = setPinEvent(0, bytes, size);
            if (size >= 0)
            {
                std::u16string text(static_cast<size_t>(size) / 2, u'\0');
                if (!text.empty())
                    std::memcpy(text.data(), bytes.data(), text.size() * 2);
                view.listSet(std::move(text));
            }
        }
        else if (what < 75)
        {
            const int32_t pinId = run.chance(75) ? 0 : (run.chance(70) ? run.pick(1, 10) : run.pick(-3, -1));
            event = notifyPinEvent(pinId);
            expect = pinId == 0 ? Expect::Cut : Expect::Nothing;
        }
        else if (what < 88)
        {
            event = runLoopEvent(run.pick(0, 2));
            expect = Expect::Run;
        }
        else if (what < 93)
        {
            static const int32_t strange[] = {-1, -2, INT32_MIN, 0};
            std::vector<uint8_t> bytes = randomItem(run, false);
            event = setPinEvent(strange[run.pick(0, 3)], bytes, run.chance(50) ? -1 : 0);
            if (event.pinId == 0 && event.size == 0)
                view.listSet(u"");
        }
        else if (what < 96)
            event = dialogEvent("list.txt", run.chance(50), run.chance(50));
        else if (what < 98)
            event = completeEvent();
        else
            event = locateEvent("a.txt", "txt", "/x/a.txt");

        const std::u16string listBefore = view.list();
        if (!run.play(event))
            break;
        const std::vector<velmo::host::Transmission> sent = run.lastSent();
        std::string fault;
        switch (expect)
        {
        case Expect::Item:
            if (sent.size() > 1 || (sent.size() == 1 && sent[0].pinId != 0))
                fault = "an item set sent more than the list";
            break;
        case Expect::Cut:
        {
            const size_t n = view.itemCount();
            if (sent.size() < n || sent.size() > n + 1)
                fault = "a cut of " + std::to_string(n) + " items sent " + std::to_string(sent.size()) + " values";
            for (size_t k = 0; fault.empty() && k < n; ++k)
                if (sent[k].pinId != static_cast<int32_t>(k + 1))
                    fault = "a cut sent pin " + std::to_string(sent[k].pinId) + " where item " + std::to_string(k + 1) +
                            " was due";
            if (fault.empty() && sent.size() == n + 1 && sent[n].pinId != 0)
                fault = "a cut ended with pin " + std::to_string(sent[n].pinId) + ", not the list";
            latePending = true;
            break;
        }
        case Expect::Run:
            if (sent.size() > (latePending ? 1u : 0u))
                fault = "a message-loop run sent " + std::to_string(sent.size()) + " values" +
                        (latePending ? "" : " with no late send due");
            else if (sent.size() == 1 && (sent[0].pinId != 0 || sent[0].text() != listBefore))
                fault = "the late send was not the list as it stood";
            if (sent.size() == 1)
            {
                latePending = false;
                ++lateSends;
            }
            break;
        case Expect::Nothing:
            if (!sent.empty())
                fault = "sent " + std::to_string(sent.size()) + " values on an event that calls for none";
            break;
        }
        for (const velmo::host::Transmission& t : sent)
            view.sent(t);
        if (expect == Expect::Cut)
            view.cutDone();
        // Other events that sent nothing changed neither side.
        const bool mayChange = expect == Expect::Item || expect == Expect::Cut || !sent.empty();
        std::string why;
        if (fault.empty() && mayChange && view.mustMatch() && !view.listMatchesItems(why))
            fault = why;
        if (!fault.empty())
        {
            run.fault(fault);
            break;
        }
    }

    // The late send still due comes with the next ticks.
    if (!HasFailure() && latePending)
    {
        const size_t before = run.session().host.transmissions.size();
        for (int wait = 0; wait < 50 && run.session().host.transmissions.size() == before; ++wait)
            run.play(runLoopEvent(10));
        const auto& all = run.session().host.transmissions;
        EXPECT_EQ(all.size(), before + 1) << "the late send due at the end never came (or came twice)";
        if (all.size() == before + 1)
        {
            EXPECT_EQ(all.back().text(), view.list());
        }
        run.play(runLoopEvent(30));
        EXPECT_EQ(all.size(), before + 1) << "a second late send for one cut";
    }
    run.finish();
    RecordProperty("events", std::to_string(run.eventsPlayed()));  // as text: no digit grouping in any locale
    RecordProperty("lateSends", std::to_string(lateSends));
    std::cout << listModule.id << ": " << run.eventsPlayed() << " random events played, " << lateSends
              << " late sends seen\n";
}

INSTANTIATE_TEST_SUITE_P(VelmoToList, ListRandomEvents, ::testing::ValuesIn(listModules),
                         [](const auto& info) { return moduleTestName(info.param.id); });

}  // namespace
}  // namespace velmo::validation
