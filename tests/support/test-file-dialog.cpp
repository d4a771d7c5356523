/*
 * Scripts how file dialogs end and records each release. The host stamps its current settings and
 * itself as owner on every dialog it makes. A dialog told to keep its callback parks the pointer
 * in keptCompletion, and the next one shown has the owner release what is parked.
 */
#include "tests/support/test-file-dialog.h"

#include <utility>

namespace velmo::host
{

int32_t TestFileDialog::release() noexcept
{
    // Returning here keeps the count from going negative and the completion below from running
    // again.
    if (references <= 0)
    {
        overReleased = true;
        return 0;
    }
    if (ScriptedFileDialog::release() == 0)
    {
        destroyed = true;
        if (completesWhenReleased)
            complete();
    }
    return references;
}

void TestFileDialog::shown() noexcept
{
    // A reference an earlier dialog kept goes now, with this one still held.
    if (owner != nullptr)
        owner->releaseKeptCompletions();
}

void TestFileDialog::letGoOfCompletion(gmpi_gui::ICompletionCallback& completion) noexcept
{
    // The dialog's reference moves to keptCompletion without a new addRef, so exactly one release
    // is still owed.
    if (keepsCompletion)
        keptCompletion = &completion;
    else
        completionReleaseCounts.push_back(completion.release());
}

int32_t TestFileDialogHost::createFileDialog(int32_t dialogType, gmpi_gui::IFileDialog** returnDialog) noexcept
{
    if (!createsDialogs)
        return gmpi::ResultFail;
    return ScriptedFileDialogHost::createFileDialog(dialogType, returnDialog);
}

std::unique_ptr<ScriptedFileDialog> TestFileDialogHost::newDialog(int32_t dialogType)
{
    // Settings are copied now; changing the host's fields later affects only dialogs made
    // afterwards.
    auto made = std::make_unique<TestFileDialog>(dialogType, chosenPath, result, completeInsideShow);
    made->completesWhenReleased = completesWhenReleased;
    made->keepsCompletion = keepsCompletions;
    made->owner = this;
    return made;
}

void TestFileDialogHost::releaseKeptCompletions() noexcept
{
    // The slot is emptied before the release, so a repeated call finds null and cannot release the
    // same reference twice.
    for (size_t i = 0; i < created.size(); ++i)
        if (gmpi_gui::ICompletionCallback* kept = std::exchange(dialog(i).keptCompletion, nullptr))
            dialog(i).completionReleaseCounts.push_back(kept->release());
}

std::vector<TestFileDialog*> TestFileDialogHost::dialogs() const
{
    std::vector<TestFileDialog*> out;
    for (size_t i = 0; i < created.size(); ++i)
        out.push_back(&dialog(i));
    return out;
}

}  // namespace velmo::host
