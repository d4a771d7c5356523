#include "velmo-host/streaming-gui-host.h"

#include "framework/query-interface.h"
#include "velmo-host/module-session.h"
#include "velmo-host/text-concat.h"

#include <new>

namespace velmo_host
{

StreamingGuiHost::StreamingGuiHost(const ModuleDescription& description, LineSink out, LineSink note)
    : description(description), out(std::move(out)), note(std::move(note))
{
    dialogs.result = gmpi::ResultFail;  // cancelled until a dialog line says otherwise
}

int32_t StreamingGuiHost::queryInterface(const gmpi::InterfaceId& iid, void** returnInterface) noexcept
{
    // The dialog host is a second object: it answers with its own pointer.
    if (iid == gmpi_gui::IFileDialogHost::iid)
        return dialogs.queryInterface(iid, returnInterface);
    return gmpi::answerQueryInterface<gmpi::IMpGuiHost>(this, iid, returnInterface);
}

int32_t StreamingGuiHost::transmitPin(int32_t pinId, int32_t size, const void* data, int32_t voice) noexcept
{
    try
    {
        reportDialogs();  // a dialog that led to this value is printed before it
        out(sentLine(description, pinId, static_cast<const uint8_t*>(data), size, voice));
        return gmpi::ResultOk;
    }
    catch (const std::bad_alloc&)
    {
        outOfMemory = true;
        return gmpi::ResultFail;
    }
    catch (...)
    {
        return gmpi::ResultFail;
    }
}

int32_t StreamingGuiHost::locateFile(const char* fileName, const char* fileType, gmpi::IString* returnFullPath) noexcept
{
    try
    {
        reportDialogs();
        std::pair<std::string, std::string> key{fileName != nullptr ? fileName : "", fileType != nullptr ? fileType : ""};
        out(locateLine(key.first, key.second));
        auto found = locateAnswers.find(key);
        if (found != locateAnswers.end() && returnFullPath != nullptr)
            return returnFullPath->setData(found->second.data(), static_cast<int32_t>(found->second.size()));
        return gmpi::ResultOk;
    }
    catch (const std::bad_alloc&)
    {
        outOfMemory = true;
        return gmpi::ResultFail;
    }
    catch (...)
    {
        return gmpi::ResultFail;
    }
}

void StreamingGuiHost::reportDialogs()
{
    for (; reportedDialogs < dialogs.created.size(); ++reportedDialogs)
    {
        out(dialogLine(*dialogs.created[reportedDialogs], reportedDialogs + 1));
        if (!dialogAnswerGiven)
            note(concat("note: no dialog line came before dialog ", std::to_string(reportedDialogs + 1),
                        ": it is cancelled"));
    }
}

int StreamingGuiHost::waitingDialogs() const
{
    int waiting = 0;
    for (const auto& dialog : dialogs.created)
        waiting += dialog->showCount > 0 && !dialog->completeInsideShow && !dialog->completed ? 1 : 0;
    return waiting;
}

}  // namespace velmo_host
