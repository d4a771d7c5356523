/*
 * Records what a module does with a file dialog and plays back the answer a test chose.
 * TestFileDialogHost creates each dialog from its current settings and keeps owning it, so a
 * dialog whose count reaches 0 is only marked destroyed and can still be inspected. showAsync
 * takes a reference to the callback; complete, reached from showAsync, from the last release or
 * from the test, reports the result and then drops or keeps that reference. A kept one goes when a
 * later dialog is shown or releaseKeptCompletions is called.
 */
#include "host/test-file-dialog.h"

#include "boundary/query-interface.h"

#include <cstring>
#include <utility>

namespace velmo_host
{

TestFileDialog::TestFileDialog(int32_t dialogType, std::string chosenPath, int32_t result, bool completeInsideShow)
    : dialogType(dialogType), chosenPath(std::move(chosenPath)), result(result), completeInsideShow(completeInsideShow)
{
}

int32_t TestFileDialog::queryInterface(const gmpi::InterfaceId& iid, void** returnInterface) noexcept
{
    return gmpi::answerQueryInterface<gmpi::IMpUnknown>(this, iid, returnInterface);
}

int32_t TestFileDialog::addRef() noexcept
{
    return ++references;
}

int32_t TestFileDialog::release() noexcept
{
    if (references <= 0)
    {
        // The count stays put here: the first release takes it from 1 to 0, a second sets
        // overReleased and answers 0.
        overReleased = true;
        return 0;
    }
    if (--references == 0)
    {
        destroyed = true;
        if (completesWhenReleased)
            complete();
    }
    return references;
}

int32_t TestFileDialog::addExtension(const char* extension, const char* description) noexcept
{
    extensions.emplace_back(extension != nullptr ? extension : "<null>", description != nullptr ? description : "<null>");
    return gmpi::ResultOk;
}

int32_t TestFileDialog::setInitialFileName(const char* fileName) noexcept
{
    initialFileName = fileName != nullptr ? fileName : "<null>";
    return gmpi::ResultOk;
}

int32_t TestFileDialog::setInitialFolder(const char* folder) noexcept
{
    initialFolder = folder != nullptr ? folder : "<null>";
    return gmpi::ResultOk;
}

int32_t TestFileDialog::showAsync(gmpi_gui::ICompletionCallback* completion) noexcept
{
    // Counts a show even when it is refused for a null callback.
    ++showCount;
    if (completion == nullptr)
        return gmpi::ResultFail;
    completion->addRef();
    pendingCompletion = completion;
    // A reference an earlier dialog kept goes now, with this one still held.
    if (owner != nullptr)
        owner->releaseKeptCompletions();
    if (completeInsideShow)
        complete();
    return gmpi::ResultOk;
}

bool TestFileDialog::complete()
{
    gmpi_gui::ICompletionCallback* completion = pendingCompletion;
    if (completion == nullptr)
        return false;
    // Cleared before onComplete, so that a release or another complete from inside the callback
    // finds nothing pending and cannot report twice.
    pendingCompletion = nullptr;
    completed = true;
    completion->onComplete(result);
    if (keepsCompletion)
        keptCompletion = completion;
    else
        completionReleaseCounts.push_back(completion->release());
    return true;
}

int32_t TestFileDialog::getSelectedPath(gmpi::IString* returnPath) noexcept
{
    if (returnPath != nullptr)
        returnPath->setData(chosenPath.data(), static_cast<int32_t>(chosenPath.size()));
    return gmpi::ResultOk;
}

int32_t TestFileDialogHost::queryInterface(const gmpi::InterfaceId& iid, void** returnInterface) noexcept
{
    return gmpi::answerQueryInterface<gmpi_gui::IFileDialogHost>(this, iid, returnInterface);
}

int32_t TestFileDialogHost::createFileDialog(int32_t dialogType, gmpi_gui::IFileDialog** returnDialog) noexcept
{
    if (returnDialog == nullptr || !createsDialogs)
        return gmpi::ResultFail;
    try
    {
        // The dialog starts with one reference, which passes to the caller, so no addRef follows.
        // Its address stays valid while the vector grows.
        created.push_back(std::make_unique<TestFileDialog>(dialogType, chosenPath, result, completeInsideShow));
        created.back()->completesWhenReleased = completesWhenReleased;
        created.back()->keepsCompletion = keepsCompletions;
        created.back()->owner = this;
    }
    catch (...)
    {
        return gmpi::ResultFail;
    }
    *returnDialog = created.back().get();
    return gmpi::ResultOk;
}

void TestFileDialogHost::releaseKeptCompletions()
{
    // Each pointer is nulled before its release, so a repeated call cannot release it again.
    for (const auto& dialog : created)
        if (gmpi_gui::ICompletionCallback* kept = std::exchange(dialog->keptCompletion, nullptr))
            dialog->completionReleaseCounts.push_back(kept->release());
}

int TestFileDialogHost::liveDialogs() const
{
    int live = 0;
    for (const auto& dialog : created)
        live += dialog->destroyed ? 0 : 1;
    return live;
}

}  // namespace velmo_host
