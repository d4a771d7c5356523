#include "velmo-host/module-session.h"

#include "framework/query-interface.h"
#include "framework/utf8.h"
#include "host/message-loop.h"
#include "velmo-host/pin-value.h"
#include "velmo-host/text-concat.h"

#include <stdexcept>

namespace velmo_host
{

gmpi::IMpFactory2* factoryInterface(gmpi::IMpUnknown* factory)
{
    return gmpi::queryAs<gmpi::IMpFactory2>(factory);
}

gmpi::IMpUserInterface2B* createBoundModule(gmpi::IMpFactory2& factory, const ModuleDescription& description,
                                            gmpi::IMpGuiHost& host, std::string& error)
{
    const std::u16string id = description.id16();
    void* created = nullptr;
    const int32_t result = factory.createInstance2(id.c_str(), description.kind, &created);
    if (result != gmpi::ResultOk || created == nullptr)
    {
        error = concat("the factory did not create \"", description.id, "\" (result ", std::to_string(result), ")");
        return nullptr;
    }
    auto* unknown = static_cast<gmpi::IMpUnknown*>(created);
    auto* ui = gmpi::queryAs<gmpi::IMpUserInterface2B>(unknown);
    if (ui == nullptr)
    {
        unknown->release();
        error = concat("\"", description.id, "\" does not answer IMpUserInterface2B");
        return nullptr;
    }
    ui->release();  // the queryInterface reference; the creation reference stays the caller's
    const int32_t bound = ui->setHost(&host);
    if (bound != gmpi::ResultOk)
    {
        error = concat("\"", description.id, "\" refused the host (setHost answered ", std::to_string(bound), ")");
        ui->release();
        return nullptr;
    }
    ui->initialize();
    return ui;
}

int32_t playEvent(gmpi::IMpUserInterface2B* module, const ScriptEvent& event, TestFileDialogHost& dialogs,
                  std::map<std::pair<std::string, std::string>, std::string>& locateAnswers)
{
    switch (event.kind)
    {
    case ScriptEvent::Kind::Set:
        if (module != nullptr)
            return module->setPin(event.pinId, 0, event.size, event.bytes.empty() ? nullptr : event.bytes.data());
        break;
    case ScriptEvent::Kind::Notify:
        if (module != nullptr)
            return module->notifyPin(event.pinId, 0);
        break;
    case ScriptEvent::Kind::Run:
        runMessageLoop(event.milliseconds);
        break;
    case ScriptEvent::Kind::Dialog:
        dialogs.chosenPath = event.path;
        dialogs.result = event.cancel ? gmpi::ResultFail : gmpi::ResultOk;
        dialogs.completeInsideShow = !event.later;
        break;
    case ScriptEvent::Kind::Complete:
    {
        // A completion may open a further dialog; that one waits for the next complete.
        const size_t known = dialogs.created.size();
        for (size_t i = 0; i < known; ++i)
            dialogs.created[i]->complete();
        break;
    }
    case ScriptEvent::Kind::Locate:
        locateAnswers[{event.fileName, event.fileType}] = event.path;
        break;
    }
    return gmpi::ResultOk;
}

std::string quotedUtf8(const std::string& utf8)
{
    if (const std::optional<std::u16string> decoded = gmpi::tryUtf8ToUtf16(utf8))
        return quoteText(*decoded);
    return concat(quoteText(std::u16string(utf8.begin(), utf8.end())), " (not UTF-8)");
}

std::string dialogLine(const TestFileDialog& dialog, size_t number)
{
    std::string line = concat("dialog ", std::to_string(number), dialog.dialogType == 1 ? " save" : " open",
                              ": file ", quotedUtf8(dialog.initialFileName), ", folder ",
                              quotedUtf8(dialog.initialFolder), ", types");
    if (dialog.extensions.empty())
        line += " (none)";
    for (const auto& [extension, what] : dialog.extensions)
        line += concat(" ", quotedUtf8(extension), "=", quotedUtf8(what));
    line += dialog.completeInsideShow ? "" : " (completes later)";
    return line;
}

std::string locateLine(const std::string& fileName, const std::string& fileType)
{
    return concat("locate ", quotedUtf8(fileName), " ", quotedUtf8(fileType));
}

std::string sentLine(const ModuleDescription& description, int32_t pinId, const uint8_t* data, int32_t size,
                     int32_t voice)
{
    const PinDescription* pin = description.findPin(pinId);
    const size_t count = size > 0 && data != nullptr ? static_cast<size_t>(size) : 0;
    std::string line = concat("pin ", std::to_string(pinId), " ", description.pinName(pinId), ": ",
                              pin != nullptr ? describePinValue(pin->type, data, size)
                                             : concat("bytes [", hexBytes(data, count), "]"));
    if (voice != 0)
        line += concat(" (voice ", std::to_string(voice), ")");
    return line;
}

ModuleSession::ModuleSession(gmpi::IMpFactory2& factory, const ModuleDescription& description, LineSink sink)
    : description(description), sink(std::move(sink))
{
    ui = createBoundModule(factory, description, host, lastError);
}

ModuleSession::~ModuleSession()
{
    // Nothing is reported here: a report may allocate, and this may run while
    // an exception (out of memory, say) unwinds.
    if (ui != nullptr)
        ui->release();
}

int32_t ModuleSession::release()
{
    if (ui == nullptr)
        return 0;
    const int32_t count = ui->release();
    ui = nullptr;
    report();
    return count;
}

void ModuleSession::play(const ScriptEvent& event)
{
    playEvent(ui, event, host.dialogs, host.locateAnswers);
    report();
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
    for (; reportedDialogs < host.dialogs.created.size(); ++reportedDialogs)
        sink(dialogLine(*host.dialogs.created[reportedDialogs], reportedDialogs + 1));
    for (; reportedLocates < host.locateRequests.size(); ++reportedLocates)
        sink(locateLine(host.locateRequests[reportedLocates].first, host.locateRequests[reportedLocates].second));
    for (; reportedTransmissions < host.transmissions.size(); ++reportedTransmissions)
    {
        const Transmission& sent = host.transmissions[reportedTransmissions];
        sink(sentLine(description, sent.pinId, sent.bytes.data(), sent.size, sent.voice));
    }
}

}  // namespace velmo_host
