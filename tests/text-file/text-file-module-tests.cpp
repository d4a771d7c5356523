// "Velmo-Text File" through the library's export, played by the test host.
#include "boundary/interfaces/factory.h"
#include "boundary/interfaces/module.h"
#include "boundary/utf8.h"
#include "framework/mp-factory.h"
#include "host/library-loader.h"
#include "tests/support/raw-interface.h"
#include "tests/support/test-gui-host.h"
#include "tests/text-file/temp-folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using velmo::text_file_tests::readBytes;
using velmo::text_file_tests::TempFolder;
using velmo::text_file_tests::utf16Of;
using velmo::text_file_tests::utf8Of;
using velmo::text_file_tests::writeBytes;
using velmo::host::TestFileDialog;

namespace
{
constexpr int32_t pinText = 0;
constexpr int32_t pinFileName = 1;
constexpr int32_t pinExtension = 2;
constexpr int32_t pinLoad = 3;
constexpr int32_t pinSave = 4;
constexpr int32_t pinSaved = 5;
constexpr int32_t pinReload = 6;

constexpr int32_t openDialog = 0;
constexpr int32_t saveDialog = 1;

class TextFileModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        library = velmo::host::LoadedLibrary(velmo::host::executableFolder() + "Velmo-File.sem");
        ASSERT_TRUE(library.isLoaded()) << library.error();
        gmpi::IMpUnknown* factory = library.getFactory();
        ASSERT_NE(factory, nullptr) << library.error();
        void* factory2 = nullptr;
        ASSERT_EQ(factory->queryInterface(gmpi::IMpFactory2::iid, &factory2), gmpi::ResultOk);
        void* created = nullptr;
        ASSERT_EQ(static_cast<gmpi::IMpFactory2*>(factory2)->createInstance2(u"Velmo-Text File", gmpi::moduleKindGui, &created),
                  gmpi::ResultOk);
        module = static_cast<gmpi::IMpUserInterface2B*>(created);
        ASSERT_EQ(module->setHost(&host), gmpi::ResultOk);
    }

    void TearDown() override
    {
        if (module != nullptr)
        {
            EXPECT_EQ(module->release(), 0);
        }
        module = nullptr;
        // Every dialog handed out was released exactly once, and so was every
        // reference to the host's dialog interface.
        EXPECT_EQ(host.dialogs.liveDialogs(), 0);
        for (const velmo::host::TestFileDialog* dialog : host.dialogs.dialogs())
            EXPECT_FALSE(dialog->overReleased);
        EXPECT_EQ(host.dialogs.references, 1);
    }

    void notify(int32_t pin)
    {
        EXPECT_EQ(module->notifyPin(pin, 0), gmpi::ResultOk);
    }
    void setText(int32_t pin, std::u16string_view value)
    {
        module->setPin(pin, 0, static_cast<int32_t>(value.size() * 2), value.data());
        notify(pin);
    }
    void setBool(int32_t pin, bool value)
    {
        const uint8_t byte = value ? 1 : 0;
        module->setPin(pin, 0, 1, &byte);
        notify(pin);
    }
    void setInt(int32_t pin, int32_t value)
    {
        module->setPin(pin, 0, 4, &value);
        notify(pin);
    }
    void pressAndRelease(int32_t button)
    {
        setBool(button, true);
        setBool(button, false);
    }
    // The user's next choice in the host's dialogs.
    void choose(const std::string& pathUtf8, int32_t result = gmpi::ResultOk)
    {
        host.dialogs.chosenPath = pathUtf8;
        host.dialogs.result = result;
    }

    std::vector<std::u16string> textsSentOn(int32_t pin) const
    {
        std::vector<std::u16string> texts;
        for (const auto& t : host.sentOn(pin))
            texts.push_back(t.text());
        return texts;
    }
    std::vector<bool> boolsSentOn(int32_t pin) const
    {
        std::vector<bool> values;
        for (const auto& t : host.sentOn(pin))
        {
            EXPECT_EQ(t.size, 1);
            values.push_back(t.boolValue());
        }
        return values;
    }
    TestFileDialog& lastDialog()
    {
        EXPECT_NE(host.dialogs.last(), nullptr);
        return *host.dialogs.last();
    }

    velmo::host::LoadedLibrary library;
    velmo::host::TestGuiHost host;
    gmpi::IMpUserInterface2B* module = nullptr;
    TempFolder folder;
};

using Texts = std::vector<std::u16string>;
using Bools = std::vector<bool>;

TEST_F(TextFileModule, HasSevenPinsWithIdsZeroToSix)
{
    const uint8_t value[4] = {};
    for (int32_t pin = 0; pin <= 6; ++pin)
        EXPECT_EQ(module->setPin(pin, 0, pin == pinReload ? 4 : pin < 3 ? 0 : 1, value), gmpi::ResultOk) << pin;
    EXPECT_EQ(module->setPin(7, 0, 1, value), gmpi::ResultFail);
    EXPECT_EQ(module->setPin(-1, 0, 1, value), gmpi::ResultFail);
    EXPECT_EQ(module->notifyPin(7, 0), gmpi::ResultFail);
    EXPECT_TRUE(host.transmissions.empty());
}

TEST_F(TextFileModule, OnlyTheReleaseOfAButtonOpensADialog)
{
    choose("", 1);
    setBool(pinLoad, true);
    EXPECT_TRUE(host.dialogs.created.empty());
    setBool(pinLoad, false);
    setBool(pinLoad, false);
    ASSERT_EQ(host.dialogs.created.size(), 1u);
    EXPECT_EQ(lastDialog().dialogType, openDialog);
    EXPECT_EQ(lastDialog().showCount, 1);
}

// Both kinds of host: one that completes the dialog inside showAsync, one that
// completes it later from its own message handling.
class DialogCompletion : public TextFileModule, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        TextFileModule::SetUp();
        host.dialogs.completeInsideShow = completesInsideShow();
    }
    bool completesInsideShow() const { return GetParam(); }
    // Completes the last dialog when the host completes later.
    void completeLater()
    {
        if (!completesInsideShow())
        {
            EXPECT_EQ(host.dialogs.liveDialogs(), 1);
            EXPECT_TRUE(lastDialog().complete());
        }
    }
};

TEST_P(DialogCompletion, LoadReleaseLoadsTheChosenFile)
{
    const auto file = folder / "a.txt";
    writeBytes(file, "one\r\ntwo\r\x1Atail");
    setText(pinExtension, u"csv");
    choose(utf8Of(file));

    pressAndRelease(pinLoad);
    if (!completesInsideShow())
    {
        EXPECT_TRUE(host.transmissions.empty());
        setBool(pinSave, true);  // the completion still loads, and only loads
    }
    completeLater();

    ASSERT_EQ(host.dialogs.created.size(), 1u);
    EXPECT_EQ(lastDialog().dialogType, openDialog);
    EXPECT_EQ(textsSentOn(pinFileName), Texts{utf16Of(file)});
    EXPECT_EQ(textsSentOn(pinText), Texts{u"one\ntwo\r"});
    EXPECT_TRUE(host.sentOn(pinSaved).empty());
    EXPECT_TRUE(host.locateRequests.empty()) << "'txt' is not the file type 'csv'";
    for (const auto& t : host.transmissions)
        EXPECT_EQ(t.voice, 0);
}

TEST_P(DialogCompletion, SaveReleaseWritesTheTextAndPulsesSavedOnce)
{
    const auto file = folder / "out.txt";
    writeBytes(file, "an older and much longer content");
    setText(pinText, u"a\nb\u00E9\u0141\U0001D11E");
    choose(utf8Of(file));

    pressAndRelease(pinSave);
    if (!completesInsideShow())
    {
        EXPECT_EQ(readBytes(file), "an older and much longer content");
        EXPECT_TRUE(host.sentOn(pinSaved).empty());
    }
    completeLater();

    ASSERT_EQ(host.dialogs.created.size(), 1u);
    EXPECT_EQ(lastDialog().dialogType, saveDialog);
    EXPECT_EQ(readBytes(file), "a\r\nb\xE9??");
    EXPECT_EQ(textsSentOn(pinFileName), Texts{utf16Of(file)});
    EXPECT_TRUE(host.sentOn(pinText).empty());
    // The pulse follows the file name, once.
    ASSERT_EQ(host.transmissions.size(), 3u);
    EXPECT_EQ(host.transmissions[0].pinId, pinFileName);
    EXPECT_EQ(boolsSentOn(pinSaved), (Bools{true, false}));

    // A later release, cancelled, owes no further pulse.
    choose(utf8Of(file), 1);
    pressAndRelease(pinSave);
    completeLater();
    EXPECT_EQ(boolsSentOn(pinSaved), (Bools{true, false}));
}

TEST_P(DialogCompletion, CancelledDialogChangesNothing)
{
    const auto file = folder / "kept.txt";
    writeBytes(file, "kept");
    setText(pinText, u"text");
    module->setPin(pinFileName, 0, 4, u"ab");
    choose(utf8Of(file), 1);

    for (const int32_t button : {pinSave, pinLoad})
    {
        pressAndRelease(button);
        completeLater();
    }
    EXPECT_EQ(host.dialogs.created.size(), 2u);
    EXPECT_TRUE(host.transmissions.empty());
    EXPECT_EQ(readBytes(file), "kept");
}

TEST_P(DialogCompletion, ChosenPathThatIsNotUtf8ChangesNothing)
{
    setText(pinText, u"text");
    setText(pinExtension, u"txt");
    choose(utf8Of(folder.path()) + "/bad-\xC3(.txt");
    for (const int32_t button : {pinLoad, pinSave})
    {
        pressAndRelease(button);
        completeLater();
    }
    EXPECT_TRUE(host.transmissions.empty());
    EXPECT_TRUE(host.locateRequests.empty());
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

using Requests = std::vector<std::pair<std::string, std::string>>;

// One dialog, from opening to completion, asks the host where it finds a name
// once: the dialog's folder, the shortening of the chosen path and the files
// opened share the answer. Another name is another question.
TEST_P(DialogCompletion, HostIsAskedEachNameOnceADialog)
{
    const auto file = folder / "a.txt";
    writeBytes(file, "from a");
    host.locateAnswers[{"a.txt", "txt"}] = utf8Of(file);
    host.locateAnswers[{"old.txt", "txt"}] = utf8Of(folder / "old.txt");
    setText(pinText, u"from a");
    setText(pinExtension, u"txt");
    choose(utf8Of(file));
    struct Step
    {
        std::u16string fileName;  // on the file-name pin when the dialog opens
        int32_t button;
        Requests asked;
    };
    const Step steps[] = {{u"a.txt", pinLoad, {{"a.txt", "txt"}}},
                          {u"a.txt", pinSave, {{"a.txt", "txt"}}},
                          {u"old.txt", pinLoad, {{"old.txt", "txt"}, {"a.txt", "txt"}}},
                          {u"old.txt", pinSave, {{"old.txt", "txt"}, {"a.txt", "txt"}}}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(gmpi::utf16ToUtf8(step.fileName) + (step.button == pinSave ? " saved" : " loaded"));
        host.locateRequests.clear();
        host.transmissions.clear();
        module->setPin(pinFileName, 0, static_cast<int32_t>(step.fileName.size() * 2), step.fileName.data());
        pressAndRelease(step.button);
        completeLater();
        EXPECT_EQ(host.locateRequests, step.asked);
        EXPECT_EQ(lastDialog().initialFolder, utf8Of(folder.path()));
        EXPECT_EQ(boolsSentOn(pinSaved), (step.button == pinSave ? Bools{true, false} : Bools{}));
    }
    EXPECT_EQ(readBytes(file), "from a");
    host.locateRequests.clear();
    setInt(pinReload, 1);
    EXPECT_EQ(host.locateRequests, (Requests{{"a.txt", "txt"}}));
}

INSTANTIATE_TEST_SUITE_P(Hosts, DialogCompletion, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "InsideShowAsync" : "Later"; });

struct ExtensionCase
{
    std::u16string extensionPin;
    std::vector<std::string> extensions;
};

void PrintTo(const ExtensionCase& c, std::ostream* out)
{
    *out << "extension pin '" << gmpi::utf16ToUtf8(c.extensionPin) << "'";
}

class DialogExtensions : public TextFileModule, public ::testing::WithParamInterface<ExtensionCase>
{
};

TEST_P(DialogExtensions, AreTheItemsOfTheExtensionPin)
{
    setText(pinExtension, GetParam().extensionPin);
    choose("", 1);
    pressAndRelease(pinLoad);
    std::vector<std::string> extensions;
    for (const auto& [extension, description] : lastDialog().extensions)
    {
        extensions.push_back(extension);
        EXPECT_EQ(description, "");
    }
    EXPECT_EQ(extensions, GetParam().extensions);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, DialogExtensions,
    ::testing::Values(ExtensionCase{u"", {"*"}}, ExtensionCase{u"txt", {"txt"}},
                      ExtensionCase{u" txt , csv ", {"txt", "csv"}}, ExtensionCase{u"a=5,b", {"a", "b"}},
                      ExtensionCase{u"txt,", {"txt"}}, ExtensionCase{u",txt", {"", "txt"}},
                      ExtensionCase{u" ", {""}}, ExtensionCase{u"t\u00E9xt", {"t\xC3\xA9xt"}},
                      ExtensionCase{u"range 2,4", {"2", "3", "4"}}, ExtensionCase{u"range 4,2", {}},
                      ExtensionCase{u"range 10", {"10"}}, ExtensionCase{u"range", {"*"}}));

// The dialog starts at the file-name part of the file-name pin, in its folder
// part; a bare name is not a folder, so the dialog starts in the folder where
// the host locates it (file type: the extension pin), or in none.
TEST_F(TextFileModule, DialogStartsAtTheFileNameAndItsFolder)
{
    struct Case
    {
        std::u16string fileName;
        const char* located;  // the host's locateFile answer; null: it writes nothing
        std::string initialName;
        std::string initialFolder;
    };
    const Case cases[] = {{u"C:\\texts\\notes.txt", "D:\\docs\\notes.txt", "notes.txt", "C:\\texts"},
                          {u"/home/\u00E9/a.txt", nullptr, "a.txt", "/home/\xC3\xA9"},
                          {u"", nullptr, "", ""},
                          {u"notes.txt", "D:\\docs\\notes.txt", "notes.txt", "D:\\docs"},
                          {u"notes.txt", "/home/u/texts/notes.txt", "notes.txt", "/home/u/texts"},
                          {u"notes.txt", nullptr, "notes.txt", ""},
                          {u"notes.txt", "", "notes.txt", ""},
                          {u"notes.txt", "notes.txt", "notes.txt", ""},
                          {u"notes.txt", "D:\\bad\xFF\\notes.txt", "notes.txt", ""},
                          // Above U+FFFF: a path and a name as the dialog gives them back.
                          {u"C:\\t\U0001F600\\n\U0001F600.txt", nullptr, "n\xF0\x9F\x98\x80.txt",
                           "C:\\t\xF0\x9F\x98\x80"},
                          {u"n\U0001F600.txt", "D:\\\xF0\x9F\x98\x80\\n\xF0\x9F\x98\x80.txt",
                           "n\xF0\x9F\x98\x80.txt", "D:\\\xF0\x9F\x98\x80"}};
    setText(pinExtension, u"txt");
    choose("", 1);
    for (const Case& c : cases)
    {
        const std::string name = gmpi::utf16ToUtf8JoiningPairs(c.fileName);
        SCOPED_TRACE(name + " located as " + (c.located != nullptr ? c.located : "<nothing>"));
        host.locateAnswers.clear();
        host.locateRequests.clear();
        if (c.located != nullptr)
            host.locateAnswers[{name, "txt"}] = c.located;
        module->setPin(pinFileName, 0, static_cast<int32_t>(c.fileName.size() * 2), c.fileName.data());
        pressAndRelease(pinLoad);
        EXPECT_EQ(lastDialog().initialFileName, c.initialName);
        EXPECT_EQ(lastDialog().initialFolder, c.initialFolder);
        const bool bare = !c.fileName.empty() && c.fileName.find_first_of(u"/\\") == std::u16string::npos;
        EXPECT_EQ(host.locateRequests.size(), bare ? 1u : 0u);
    }
}

// Changes the process's current folder for one test.
class CurrentFolder
{
public:
    explicit CurrentFolder(const std::filesystem::path& folder) : previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~CurrentFolder() { std::filesystem::current_path(previous); }

private:
    std::filesystem::path previous;
};

// The host finds the chosen file by its bare name: the name alone goes on the
// file-name pin, and loading, reloading and saving still reach that file,
// wherever the process's current folder is. The host is asked in real UTF-8,
// a character above U+FFFF as one four-byte sequence, as the dialog gives it.
class BareNames : public TextFileModule, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(BareNames, FileTheHostLocatesIsKeptAsBareNameAndStillOpened)
{
    const std::string name = GetParam();
    const TempFolder elsewhere;
    const CurrentFolder inElsewhere(elsewhere.path());
    const auto file = folder / name;
    writeBytes(file, "first");
    host.locateAnswers[{name, "txt"}] = utf8Of(file);
    setText(pinExtension, u"txt");
    choose(utf8Of(file));

    pressAndRelease(pinLoad);
    EXPECT_EQ(textsSentOn(pinFileName), Texts{gmpi::utf8ToUtf16(name)});
    EXPECT_EQ(textsSentOn(pinText), Texts{u"first"});

    writeBytes(file, "second");
    setInt(pinReload, 1);
    EXPECT_EQ(textsSentOn(pinText), (Texts{u"first", u"second"}));

    setText(pinText, u"third");
    pressAndRelease(pinSave);
    EXPECT_EQ(readBytes(file), "third");
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
    EXPECT_EQ(boolsSentOn(pinSaved), (Bools{true, false}));

    // The dialog opens at that name, in the folder the host finds it in.
    EXPECT_EQ(lastDialog().initialFileName, name);
    EXPECT_EQ(lastDialog().initialFolder, utf8Of(folder.path()));
    for (const auto& request : host.locateRequests)
        EXPECT_EQ(request, (std::pair<std::string, std::string>{name, "txt"}));
}

INSTANTIATE_TEST_SUITE_P(Names, BareNames, ::testing::Values("a.txt", "x\xF0\x9F\x98\x80.txt" /* x😀.txt */));

TEST_F(TextFileModule, FullPathIsKeptWhenTheHostLocatesTheNameElsewhere)
{
    const auto file = folder / "a.txt";
    writeBytes(file, "content");
    host.locateAnswers[{"a.txt", "txt"}] = utf8Of(folder / "other" / "a.txt");
    setText(pinExtension, u"txt");
    choose(utf8Of(file));

    pressAndRelease(pinLoad);
    EXPECT_EQ(textsSentOn(pinFileName), Texts{utf16Of(file)});
    EXPECT_EQ(textsSentOn(pinText), Texts{u"content"});
    EXPECT_EQ(host.locateRequests, (std::vector<std::pair<std::string, std::string>>{{"a.txt", "txt"}}));
}

// The extension is compared byte for byte: one that differs only in letter
// case keeps the full path and asks the host nothing.
TEST_F(TextFileModule, ExtensionDifferingOnlyInCaseKeepsTheFullPath)
{
    const auto file = folder / "A.TXT";
    writeBytes(file, "upper");
    host.locateAnswers[{"A.TXT", "txt"}] = utf8Of(file);
    setText(pinExtension, u"txt");
    choose(utf8Of(file));
    pressAndRelease(pinLoad);
    EXPECT_EQ(textsSentOn(pinFileName), Texts{utf16Of(file)});
    EXPECT_EQ(textsSentOn(pinText), Texts{u"upper"});
    EXPECT_TRUE(host.locateRequests.empty());
}

// Save released while Load is still held: a save dialog, and the chosen file
// is loaded and then saved, with one pulse.
TEST_F(TextFileModule, SaveReleasedWhileLoadIsHeldLoadsThenSaves)
{
    writeBytes(folder / "a.txt", "x\r\ny");
    setText(pinText, u"before");
    choose(utf8Of(folder / "a.txt"));
    setBool(pinLoad, true);
    setBool(pinSave, true);
    setBool(pinSave, false);
    ASSERT_EQ(host.dialogs.created.size(), 1u);
    EXPECT_EQ(lastDialog().dialogType, saveDialog);
    EXPECT_EQ(textsSentOn(pinText), Texts{u"x\ny"});
    EXPECT_EQ(readBytes(folder / "a.txt"), "x\r\ny");
    EXPECT_EQ(boolsSentOn(pinSaved), (Bools{true, false}));
}

// A save writes the text as of the Text pin's last notification: a value the
// host has stored but not yet notified is not the module's text.
TEST_F(TextFileModule, SaveWritesTheTextAsLastNotified)
{
    const auto file = folder / "notified.txt";
    setText(pinText, u"notified");
    const std::u16string_view storedOnly = u"stored only";
    module->setPin(pinText, 0, static_cast<int32_t>(storedOnly.size() * 2), storedOnly.data());
    choose(utf8Of(file));
    pressAndRelease(pinSave);
    EXPECT_EQ(readBytes(file), "notified");

    notify(pinText);
    pressAndRelease(pinSave);
    EXPECT_EQ(readBytes(file), "stored only");
    EXPECT_EQ(boolsSentOn(pinSaved), (Bools{true, false, true, false}));
}

// A path without an extension is located with the empty file type when the
// extension pin is empty too.
// A file type changed while the dialog is open makes the same name another
// question: the host is asked again, with the new type.
TEST_F(TextFileModule, FileTypeChangedWhileTheDialogIsOpenIsAskedAgain)
{
    host.dialogs.completeInsideShow = false;
    const auto file = folder / "a";
    writeBytes(file, "no type");
    host.locateAnswers[{"a", ""}] = utf8Of(file);
    setText(pinExtension, u"txt");
    module->setPin(pinFileName, 0, 2, u"a");
    choose(utf8Of(file));
    pressAndRelease(pinLoad);
    setText(pinExtension, u"");
    EXPECT_TRUE(lastDialog().complete());
    EXPECT_EQ(host.locateRequests, (Requests{{"a", "txt"}, {"a", ""}}));
    EXPECT_TRUE(textsSentOn(pinFileName).empty()) << "the host finds the chosen file as 'a'";
    EXPECT_EQ(textsSentOn(pinText), Texts{u"no type"});
}

TEST_F(TextFileModule, PathWithoutExtensionIsLocatedWithTheEmptyType)
{
    const auto file = folder / "dir.v2" / "file";
    std::filesystem::create_directory(folder / "dir.v2");
    writeBytes(file, "x");
    choose(utf8Of(file));
    pressAndRelease(pinLoad);
    EXPECT_EQ(host.locateRequests, (std::vector<std::pair<std::string, std::string>>{{"file", ""}}));
    EXPECT_EQ(textsSentOn(pinText), Texts{u"x"});
}

TEST_F(TextFileModule, BareNameTheHostCannotLocateOpensInTheCurrentFolder)
{
    writeBytes(folder / "b.txt", "here");
    const CurrentFolder inFolder(folder.path());
    module->setPin(pinFileName, 0, 10, u"b.txt");
    setInt(pinReload, 3);
    EXPECT_EQ(host.locateRequests, (std::vector<std::pair<std::string, std::string>>{{"b.txt", ""}}));
    EXPECT_EQ(textsSentOn(pinText), Texts{u"here"});
}

TEST_F(TextFileModule, ReloadLoadsOnEveryChangeOfTheCounter)
{
    const auto file = folder / "r.txt";
    const std::u16string path = utf16Of(file);
    module->setPin(pinFileName, 0, static_cast<int32_t>(path.size() * 2), path.data());
    struct Step
    {
        int32_t counter;
        bool loads;
    };
    const Step steps[] = {{0, false}, {5, true}, {5, false}, {6, true}, {0, true}};
    Texts expected;
    for (std::size_t i = 0; i < std::size(steps); ++i)
    {
        const std::string content = "content " + std::to_string(i);
        writeBytes(file, content);
        setInt(pinReload, steps[i].counter);
        if (steps[i].loads)
            expected.emplace_back(content.begin(), content.end());
        EXPECT_EQ(textsSentOn(pinText), expected) << "step " << i;
    }
    EXPECT_TRUE(host.dialogs.created.empty());
}

// A save that fails (here: its folder does not exist) owes no pulse, with
// either completion timing; the next save that succeeds pulses once.
TEST_P(DialogCompletion, FailedSaveSendsNothingOnSaved)
{
    setText(pinText, u"text");
    choose(utf8Of(folder / "no such folder" / "a.txt"));
    pressAndRelease(pinSave);
    completeLater();
    pressAndRelease(pinSave);
    completeLater();
    EXPECT_FALSE(std::filesystem::exists(folder / "no such folder"));
    EXPECT_TRUE(host.sentOn(pinSaved).empty());

    choose(utf8Of(folder / "a.txt"));
    pressAndRelease(pinSave);
    completeLater();
    EXPECT_EQ(readBytes(folder / "a.txt"), "text");
    choose(utf8Of(folder / "a.txt"), 1);  // a cancelled dialog after it
    pressAndRelease(pinSave);
    completeLater();
    EXPECT_EQ(boolsSentOn(pinSaved), (Bools{true, false}));
}

// Hosts that release their reference to the completion object at once, and
// hosts that keep it past onComplete and release it only after the next
// dialog has been shown: the module's object is never released to zero, and
// every dialog's result still reaches the module.
TEST_P(DialogCompletion, CompletionObjectOutlivesLateReleases)
{
    for (const bool keeps : {false, true})
    {
        SCOPED_TRACE(keeps ? "released late" : "released at once");
        host.dialogs.keepsCompletions = keeps;
        const auto file = folder / (keeps ? "late.txt" : "soon.txt");
        for (int round = 0; round < 3; ++round)
        {
            writeBytes(file, "round " + std::to_string(round));
            choose(utf8Of(file));
            pressAndRelease(pinLoad);
            completeLater();
            EXPECT_EQ(textsSentOn(pinText).back(), u"round " + std::u16string(1, char16_t(u'0' + round)));
        }
        host.dialogs.releaseKeptCompletions();
    }
    ASSERT_EQ(host.dialogs.created.size(), 6u);
    for (const velmo::host::TestFileDialog* dialog : host.dialogs.dialogs())
    {
        ASSERT_EQ(dialog->completionReleaseCounts.size(), 1u);
        EXPECT_GE(dialog->completionReleaseCounts[0], 1) << "the module's own reference was released";
    }
}

TEST_F(TextFileModule, LoadThatCannotOpenItsFileKeepsTheText)
{
    setText(pinText, u"kept");
    choose(utf8Of(folder / "missing.txt"));
    pressAndRelease(pinLoad);
    EXPECT_EQ(textsSentOn(pinFileName), Texts{utf16Of(folder / "missing.txt")});
    setInt(pinReload, 1);
    module->setPin(pinFileName, 0, 0, nullptr);
    setInt(pinReload, 2);
    const std::u16string folderPath = utf16Of(folder.path());
    module->setPin(pinFileName, 0, static_cast<int32_t>(folderPath.size() * 2), folderPath.data());
    setInt(pinReload, 3);
    EXPECT_TRUE(host.sentOn(pinText).empty());

    // The module's text is still the one set: a save writes it.
    const auto out = folder / "out.txt";
    choose(utf8Of(out));
    pressAndRelease(pinSave);
    EXPECT_EQ(readBytes(out), "kept");
}

TEST_F(TextFileModule, EmptyFileLoadsAsEmptyText)
{
    writeBytes(folder / "empty.txt", "");
    setText(pinText, u"something");
    choose(utf8Of(folder / "empty.txt"));
    pressAndRelease(pinLoad);
    EXPECT_EQ(textsSentOn(pinText), Texts{u""});
}

TEST_F(TextFileModule, WithoutHostDialogsReleasesDoNothing)
{
    host.offersFileDialogHost = false;
    pressAndRelease(pinSave);
    host.offersFileDialogHost = true;
    host.dialogs.createsDialogs = false;
    pressAndRelease(pinSave);
    pressAndRelease(pinLoad);
    EXPECT_TRUE(host.dialogs.created.empty());
    EXPECT_TRUE(host.transmissions.empty());
}

// While a dialog is open, further releases open no second one; the open
// dialog's completion does what that dialog was opened for.
TEST_F(TextFileModule, ReleasesWhileADialogIsOpenOpenNoOther)
{
    host.dialogs.completeInsideShow = false;
    writeBytes(folder / "a.txt", "loaded");
    choose(utf8Of(folder / "a.txt"));
    pressAndRelease(pinLoad);
    pressAndRelease(pinSave);
    pressAndRelease(pinLoad);
    ASSERT_EQ(host.dialogs.created.size(), 1u);

    EXPECT_TRUE(lastDialog().complete());
    EXPECT_EQ(textsSentOn(pinText), Texts{u"loaded"});
    EXPECT_EQ(readBytes(folder / "a.txt"), "loaded");
    EXPECT_TRUE(host.sentOn(pinSaved).empty());

    pressAndRelease(pinSave);
    ASSERT_EQ(host.dialogs.created.size(), 2u);
    EXPECT_EQ(lastDialog().dialogType, saveDialog);
    EXPECT_TRUE(lastDialog().complete());
    EXPECT_EQ(boolsSentOn(pinSaved), (Bools{true, false}));
}

// Both buttons released in one notification: a save dialog that loads the
// chosen file and then saves the text into it.
TEST_F(TextFileModule, BothButtonsReleasedLoadThenSave)
{
    writeBytes(folder / "a.txt", "x\r\ny");
    choose(utf8Of(folder / "a.txt"));
    setBool(pinLoad, true);
    setBool(pinSave, true);
    const uint8_t released = 0;
    module->setPin(pinLoad, 0, 1, &released);
    module->setPin(pinSave, 0, 1, &released);
    notify(pinSave);
    ASSERT_EQ(host.dialogs.created.size(), 1u);
    EXPECT_EQ(lastDialog().dialogType, saveDialog);
    EXPECT_EQ(textsSentOn(pinText), Texts{u"x\ny"});
    EXPECT_EQ(readBytes(folder / "a.txt"), "x\r\ny");
    EXPECT_EQ(boolsSentOn(pinSaved), (Bools{true, false}));
}

// The module goes while its dialog is open; the host completes the dialog as
// the module releases it. No module code runs and the dialog is released once.
TEST_F(TextFileModule, ReleasingTheModuleReleasesAnOpenDialogOnce)
{
    host.dialogs.completeInsideShow = false;
    host.dialogs.completesWhenReleased = true;
    writeBytes(folder / "a.txt", "x");
    choose(utf8Of(folder / "a.txt"));
    pressAndRelease(pinLoad);
    ASSERT_EQ(host.dialogs.liveDialogs(), 1);

    EXPECT_EQ(module->release(), 0);
    module = nullptr;
    EXPECT_TRUE(lastDialog().completed);
    EXPECT_TRUE(host.transmissions.empty());
}

// The module is released while its dialog still waits; the host completes the
// dialog afterwards, and lets go of the completion object at once or keeps it
// and calls it once more before its last release. Nothing of the gone module
// runs: nothing is sent, no file is written, and the object lives until the
// host's last release, which frees it (the sanitizer flags any use after it).
struct LateHostCase
{
    int32_t button;
    bool hostKeepsReference;
};

void PrintTo(const LateHostCase& c, std::ostream* out)
{
    *out << (c.button == pinSave ? "save" : "load") << (c.hostKeepsReference ? ", reference kept" : "");
}

class ModuleGoneBeforeItsDialog : public TextFileModule, public ::testing::WithParamInterface<LateHostCase>
{
};

TEST_P(ModuleGoneBeforeItsDialog, CompletionRunsNothingAndTheHostsLastReleaseFreesIt)
{
    const auto file = folder / "chosen.txt";
    if (GetParam().button == pinLoad)
        writeBytes(file, "on disk");
    setText(pinText, u"text");
    host.dialogs.completeInsideShow = false;
    host.dialogs.keepsCompletions = GetParam().hostKeepsReference;
    choose(utf8Of(file));
    pressAndRelease(GetParam().button);

    EXPECT_EQ(module->release(), 0);
    module = nullptr;
    TestFileDialog& dialog = lastDialog();
    EXPECT_TRUE(dialog.destroyed);
    ASSERT_TRUE(dialog.complete());
    if (GetParam().hostKeepsReference)
    {
        void* kept = dialog.keptCompletion;
        ASSERT_NE(kept, nullptr);
        velmo::test::raw::onComplete(kept, gmpi::ResultOk);
        EXPECT_EQ(velmo::test::raw::addRef(kept), 2);
        EXPECT_EQ(velmo::test::raw::release(kept), 1);
        host.dialogs.releaseKeptCompletions();
    }
    EXPECT_EQ(dialog.completionReleaseCounts, std::vector<int32_t>{0});
    EXPECT_TRUE(host.transmissions.empty());
    if (GetParam().button == pinSave)
        EXPECT_FALSE(std::filesystem::exists(file));
    else
        EXPECT_EQ(readBytes(file), "on disk");
}

INSTANTIATE_TEST_SUITE_P(Hosts, ModuleGoneBeforeItsDialog,
                         ::testing::Values(LateHostCase{pinSave, false}, LateHostCase{pinSave, true},
                                           LateHostCase{pinLoad, true}));

// Names outside the ANSI code page and the BMP, chosen in the dialog (UTF-8)
// and held on the file-name pin (UTF-16), open the file of that very name.
TEST_F(TextFileModule, UnicodeFileNames)
{
    const auto in = folder / "\xC3\xA9-\xC5\x81-\xF0\x9D\x84\x9E.txt";  // é-Ł-𝄞
    writeBytes(in, "caf\xE9");
    choose(utf8Of(in));
    pressAndRelease(pinLoad);
    EXPECT_EQ(textsSentOn(pinFileName), Texts{utf16Of(in)});
    EXPECT_EQ(textsSentOn(pinText), Texts{u"caf\u00E9"});

    writeBytes(in, "again");
    setInt(pinReload, 1);
    EXPECT_EQ(textsSentOn(pinText), (Texts{u"caf\u00E9", u"again"}));

    const auto out = folder / "\xC3\xBC-\xF0\x9F\x98\x80.txt";  // ü-😀
    choose(utf8Of(out));
    pressAndRelease(pinSave);
    EXPECT_EQ(readBytes(out), "again");
    std::vector<std::filesystem::path> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(entry.path().filename());
    EXPECT_EQ(names.size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(out));
}

}  // namespace
