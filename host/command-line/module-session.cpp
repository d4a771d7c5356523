/*
 * Creates one module through the factory, plays script events into it and turns what the module
 * did to the host into text lines. The host object records dialogs, locate requests and
 * transmissions in growing lists; a counter for each remembers how far it has been reported, and
 * report() sends the rest to the sink. play() ends with report(), so the lines of an event
 * directly follow it. When creation or binding fails, the interface pointer stays null and later
 * events skip the module.
 */
#include "host/command-line/module-session.h"

#include "framework/query-interface.h"
#include "framework/utf8.h"
#include "host/command-line/pin-value.h"
#include "host/command-line/text-concat.h"
#include "host/message-loop.h"

namespace velmo_host
{

// As with the module below, the query takes a reference of its own, which passes to the caller.
gmpi::IMpFactory2* factoryInterface(gmpi::IMpUnknown* factory)
{
    return gmpi::queryAs<gmpi::IMpFactory2>(factory);
}

ModuleSession::ModuleSession(gmpi::IMpFactory2& factory, const ModuleDescription& description, LineSink sink)
    : description(description), sink(std::move(sink))
{
    const std::u16string id = description.id16();
    void* created = nullptr;
    const int32_t result = factory.createInstance2(id.c_str(), description.kind, &created);
    // A success code with a null pointer counts as a failure too, because the next steps call
    // through the pointer.
    if (result != gmpi::ResultOk || created == nullptr)
    {
        lastError = "the factory did not create \"" + description.id + "\" (result " + std::to_string(result) + ")";
        return;
    }
    auto* unknown = static_cast<gmpi::IMpUnknown*>(created);
    ui = gmpi::queryAs<gmpi::IMpUserInterface2B>(unknown);
    if (ui == nullptr)
    {
        // The failed query gave no reference, so the creation reference is the only one to give
        // back.
        unknown->release();
        lastError = "\"" + description.id + "\" does not answer IMpUserInterface2B";
        return;
    }
    ui->release();  // the queryInterface reference; the creation reference stays ours
    const int32_t bound = ui->setHost(&host);
    if (bound != gmpi::ResultOk)
    {
        lastError = "\"" + description.id + "\" refused the host (setHost answered " + std::to_string(bound) + ")";
        ui->release();
        // Cleared so that the destructor does not release the module a second time.
        ui = nullptr;
        return;
    }
    // The host must be bound first. What the module sends from here on is recorded by the host and
    // printed by the next report().
    ui->initialize();
}

ModuleSession::~ModuleSession()
{
    // This may still print lines, and report() reads the description through a reference, so the
    // description must outlive the session.
    release();
}

int32_t ModuleSession::release()
{
    if (ui == nullptr)
        return 0;
    const int32_t count = ui->release();
    ui = nullptr;
    // Reported after the last release, so that whatever the module sends while it is being
    // destroyed is printed as well.
    report();
    return count;
}

void ModuleSession::play(const ScriptEvent& event)
{
    switch (event.kind)
    {
    case ScriptEvent::Kind::Set:
        // An empty value goes out as a null pointer, while the size is always the one the event
        // names.
        if (ui != nullptr)
            ui->setPin(event.pinId, 0, event.size, event.bytes.empty() ? nullptr : event.bytes.data());
        break;
    case ScriptEvent::Kind::Notify:
        if (ui != nullptr)
            ui->notifyPin(event.pinId, 0);
        break;
    case ScriptEvent::Kind::Run:
        runMessageLoop(event.milliseconds);
        break;
    case ScriptEvent::Kind::Dialog:
        host.dialogs.chosenPath = event.path;
        host.dialogs.result = event.cancel ? gmpi::ResultFail : gmpi::ResultOk;
        host.dialogs.completeInsideShow = !event.later;
        break;
    case ScriptEvent::Kind::Complete:
        completePendingDialogs();
        break;
    case ScriptEvent::Kind::Locate:
        host.locateAnswers[{event.fileName, event.fileType}] = event.path;
        break;
    }
    report();
}

void ModuleSession::completePendingDialogs()
{
    // A completion may open a further dialog; that one waits for the next complete.
    const size_t known = host.dialogs.created.size();
    // The index stays usable when a completion appends to the list. With two dialogs known and the
    // first opening a third, the loop ends after the second.
    for (size_t i = 0; i < known; ++i)
        host.dialogs.created[i]->complete();
}

void ModuleSession::report()
{
    if (!sink)  // nobody reads the lines: only note how far the records go
    {
        reportedDialogs = host.dialogs.created.size();
        reportedLocates = host.locateRequests.size();
        reportedTransmissions = host.transmissions.size();
        return;
    }
    auto text = [](const std::string& utf8) {
        try
        {
            return quoteText(gmpi::utf8ToUtf16(utf8));
        }
        catch (const std::exception&)
        {
            // Malformed text is widened one byte to one unit, so a bad name still gives a line
            // instead of ending the report.
            return quoteText(std::u16string(utf8.begin(), utf8.end())) + " (not UTF-8)";
        }
    };
    // Lines are grouped by kind (dialogs, locates, then pins), not in the order the module acted.
    // Numbering runs through the whole session: counter 0 prints as dialog 1.
    for (; reportedDialogs < host.dialogs.created.size(); ++reportedDialogs)
    {
        const TestFileDialog& dialog = *host.dialogs.created[reportedDialogs];
        std::string line = concat("dialog ", std::to_string(reportedDialogs + 1),
                                  dialog.dialogType == 1 ? " save" : " open", ": file ", text(dialog.initialFileName),
                                  ", folder ", text(dialog.initialFolder), ", types");
        if (dialog.extensions.empty())
            line += " (none)";
        for (const auto& [extension, what] : dialog.extensions)
            line += concat(" ", text(extension), "=", text(what));
        line += dialog.completeInsideShow ? "" : " (completes later)";
        sink(line);
    }
    for (; reportedLocates < host.locateRequests.size(); ++reportedLocates)
    {
        const auto& [name, type] = host.locateRequests[reportedLocates];
        sink(concat("locate ", text(name), " ", text(type)));
    }
    for (; reportedTransmissions < host.transmissions.size(); ++reportedTransmissions)
    {
        const Transmission& sent = host.transmissions[reportedTransmissions];
        // The pin's declared type decides how the value is written; an id the description does not
        // know falls back to the raw bytes in hex.
        const PinDescription* pin = description.findPin(sent.pinId);
        std::string value = pin != nullptr
                                ? describePinValue(pin->type, sent.bytes.data(), sent.size)
                                : concat("bytes [", hexBytes(sent.bytes.data(), sent.bytes.size()), "]");
        std::string line = concat("pin ", std::to_string(sent.pinId), " ", description.pinName(sent.pinId), ": ", value);
        if (sent.voice != 0)
            line += concat(" (voice ", std::to_string(sent.voice), ")");
        sink(line);
    }
}

}  // namespace velmo_host
