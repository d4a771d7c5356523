// The host's file dialogs as a test sets them up: a scripted dialog that also
// records how the module released it and its callback, and can behave as
// hosts that complete a dialog when it is released or keep their reference to
// the callback past onComplete.
#pragma once

#include "host/scripted-file-dialog.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace velmo::host
{

class TestFileDialogHost;

class TestFileDialog final : public ScriptedFileDialog
{
public:
    using ScriptedFileDialog::ScriptedFileDialog;

    // At 0 the dialog counts as destroyed; a release past 0 counts as
    // overReleased.
    int32_t release() noexcept override;

    bool destroyed = false;
    bool overReleased = false;
    // A dialog still showing when its last reference goes completes then, as
    // a host that closes a released dialog would.
    bool completesWhenReleased = false;
    // Keeps its reference to the callback past onComplete, as a host whose
    // dialog object outlives the dialog; the host releases it once the next
    // dialog has been shown (see TestFileDialogHost::keepsCompletions).
    bool keepsCompletion = false;
    TestFileDialogHost* owner = nullptr;
    gmpi_gui::ICompletionCallback* keptCompletion = nullptr;
    // What each release of the callback answered.
    std::vector<int32_t> completionReleaseCounts;

private:
    void shown() noexcept override;
    void letGoOfCompletion(gmpi_gui::ICompletionCallback& completion) noexcept override;
};

class TestFileDialogHost final : public ScriptedFileDialogHost
{
public:
    int32_t createFileDialog(int32_t dialogType, gmpi_gui::IFileDialog** returnDialog) noexcept override;

    // The answer the next dialogs give, beyond the scripted one.
    bool createsDialogs = true;
    bool completesWhenReleased = false;
    // The next dialogs keep the callback reference past onComplete; it is
    // released once the next dialog's showAsync has taken its own reference
    // (before that dialog completes), or by releaseKeptCompletions.
    bool keepsCompletions = false;

    // Releases every callback reference a dialog kept.
    void releaseKeptCompletions() noexcept;

    // The dialogs created, oldest first, as this host made them.
    std::vector<TestFileDialog*> dialogs() const;
    TestFileDialog* last() const { return created.empty() ? nullptr : &dialog(created.size() - 1); }
    TestFileDialog& dialog(size_t index) const { return static_cast<TestFileDialog&>(*created[index]); }

private:
    std::unique_ptr<ScriptedFileDialog> newDialog(int32_t dialogType) override;
};

}  // namespace velmo::host
