/*
 * Plays the user's part in file dialogs. The host creates a dialog carrying the current answer,
 * the module fills it in and calls showAsync, and the completion follows inside that call or later
 * through complete(). Until then the dialog holds a reference to the module's callback, which
 * complete() and close() both take out before letting it go. The host owns the dialogs, so their
 * reference counts only record what the module holds and destroy nothing.
 */
#include "host/scripted-file-dialog.h"

#include "boundary/boundary-guard.h"
#include "boundary/query-interface.h"

#include <utility>

namespace velmo::host
{

ScriptedFileDialog::ScriptedFileDialog(int32_t dialogType, std::string chosenPath, int32_t result,
                                       bool completeInsideShow)
    : dialogType(dialogType), chosenPath(std::move(chosenPath)), result(result), completeInsideShow(completeInsideShow)
{
}

int32_t ScriptedFileDialog::queryInterface(const gmpi::InterfaceId& iid, void** returnInterface) noexcept
{
    return gmpi::answerQueryInterface<gmpi::IMpUnknown>(this, iid, returnInterface);
}

int32_t ScriptedFileDialog::addRef() noexcept
{
    return ++references;
}

int32_t ScriptedFileDialog::release() noexcept
{
    if (references > 0)
        --references;
    return references;
}

int32_t ScriptedFileDialog::addExtension(const char* extension, const char* description) noexcept
{
    // Storing the strings can throw while this method is noexcept, so the work runs inside
    // guardResult. A null text is kept as "<null>", which tells it apart from an empty one.
    return gmpi::guardResult([&] {
        extensions.emplace_back(extension != nullptr ? extension : "<null>",
                                description != nullptr ? description : "<null>");
        return gmpi::ResultOk;
    });
}

int32_t ScriptedFileDialog::setInitialFileName(const char* fileName) noexcept
{
    return gmpi::guardResult([&] {
        initialFileName = fileName != nullptr ? fileName : "<null>";
        return gmpi::ResultOk;
    });
}

int32_t ScriptedFileDialog::setInitialFolder(const char* folder) noexcept
{
    return gmpi::guardResult([&] {
        initialFolder = folder != nullptr ? folder : "<null>";
        return gmpi::ResultOk;
    });
}

int32_t ScriptedFileDialog::showAsync(gmpi_gui::ICompletionCallback* completion) noexcept
{
    ++showCount;
    if (completion == nullptr)
        return gmpi::ResultFail;
    // The dialog's own reference keeps the callback alive even if the module releases its own
    // before a later completion.
    completion->addRef();
    pendingCompletion = completion;
    shown();
    // In this case onComplete has already run when showAsync returns to the module.
    if (completeInsideShow)
        complete();
    return gmpi::ResultOk;
}

bool ScriptedFileDialog::complete() noexcept
{
    // Emptied before onComplete runs, so a complete() or close() called from inside the callback
    // finds nothing and cannot release it twice.
    gmpi_gui::ICompletionCallback* completion = std::exchange(pendingCompletion, nullptr);
    if (completion == nullptr)
        return false;
    completed = true;
    completion->onComplete(result);
    letGoOfCompletion(*completion);
    return true;
}

void ScriptedFileDialog::close() noexcept
{
    if (gmpi_gui::ICompletionCallback* completion = std::exchange(pendingCompletion, nullptr))
        letGoOfCompletion(*completion);
}

int32_t ScriptedFileDialog::getSelectedPath(gmpi::IString* returnPath) noexcept
{
    if (returnPath != nullptr)
        returnPath->setData(chosenPath.data(), static_cast<int32_t>(chosenPath.size()));
    return gmpi::ResultOk;
}

int32_t ScriptedFileDialogHost::queryInterface(const gmpi::InterfaceId& iid, void** returnInterface) noexcept
{
    return gmpi::answerQueryInterface<gmpi_gui::IFileDialogHost>(this, iid, returnInterface);
}

int32_t ScriptedFileDialogHost::createFileDialog(int32_t dialogType, gmpi_gui::IFileDialog** returnDialog) noexcept
{
    if (returnDialog == nullptr)
        return gmpi::ResultFail;
    return gmpi::guardResult([&] {
        // The list keeps ownership and the module gets a bare pointer, already counted as one
        // reference. Each dialog is allocated separately, so its address holds when the list
        // grows.
        created.push_back(newDialog(dialogType));
        *returnDialog = created.back().get();
        return gmpi::ResultOk;
    });
}

std::unique_ptr<ScriptedFileDialog> ScriptedFileDialogHost::newDialog(int32_t dialogType)
{
    return std::make_unique<ScriptedFileDialog>(dialogType, chosenPath, result, completeInsideShow);
}

int ScriptedFileDialogHost::liveDialogs() const
{
    int live = 0;
    for (const auto& dialog : created)
        live += dialog->references > 0 ? 1 : 0;
    return live;
}

void ScriptedFileDialogHost::completeWaitingDialogs() noexcept
{
    // The count is fixed before the loop because a completion may create dialogs; the index also
    // survives the list moving its storage.
    const size_t known = created.size();
    for (size_t i = 0; i < known; ++i)
        created[i]->complete();
}

void ScriptedFileDialogHost::closeWaitingDialogs() noexcept
{
    for (const auto& dialog : created)
        dialog->close();
}

}  // namespace velmo::host
