// The host's file dialogs as a test sets them up: the chosen path and result,
// and whether the dialog completes inside showAsync or later, on demand.
#pragma once

#include "boundary/interfaces/file-dialog.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmo_host
{

class TestFileDialogHost;

class TestFileDialog final : public gmpi_gui::IFileDialog
{
public:
    TestFileDialog(int32_t dialogType, std::string chosenPath, int32_t result, bool completeInsideShow);

    int32_t queryInterface(const gmpi::InterfaceId& iid, void** returnInterface) noexcept override;
    int32_t addRef() noexcept override;
    // At 0 the dialog counts as destroyed; its record stays with the host.
    int32_t release() noexcept override;
    int32_t addExtension(const char* extension, const char* description) noexcept override;
    int32_t setInitialFileName(const char* fileName) noexcept override;
    int32_t setInitialFolder(const char* folder) noexcept override;
    int32_t showAsync(gmpi_gui::ICompletionCallback* completion) noexcept override;
    int32_t getSelectedPath(gmpi::IString* returnPath) noexcept override;

    // Completes a dialog shown with completeInsideShow false: calls onComplete
    // once and releases the host's reference to the callback. False when there
    // is nothing to complete.
    bool complete();

    // What the module did with the dialog.
    const int32_t dialogType;
    std::vector<std::pair<std::string, std::string>> extensions;
    std::string initialFileName;
    std::string initialFolder;
    int showCount = 0;
    int32_t references = 1;  // the reference handed to the module
    bool destroyed = false;
    bool overReleased = false;
    bool completed = false;

    // What the user chose.
    std::string chosenPath;
    int32_t result;
    bool completeInsideShow;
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
    gmpi_gui::ICompletionCallback* pendingCompletion = nullptr;
};

class TestFileDialogHost final : public gmpi_gui::IFileDialogHost
{
public:
    int32_t queryInterface(const gmpi::InterfaceId& iid, void** returnInterface) noexcept override;
    int32_t addRef() noexcept override { return ++references; }
    int32_t release() noexcept override { return --references; }
    int32_t createFileDialog(int32_t dialogType, gmpi_gui::IFileDialog** returnDialog) noexcept override;

    // The answer the next dialogs give.
    bool createsDialogs = true;
    std::string chosenPath;
    int32_t result = 0;
    bool completeInsideShow = true;
    bool completesWhenReleased = false;
    // The next dialogs keep the callback reference past onComplete; it is
    // released once the next dialog's showAsync has taken its own reference
    // (before that dialog completes), or by releaseKeptCompletions.
    bool keepsCompletions = false;

    // Releases every callback reference a dialog kept.
    void releaseKeptCompletions();

    // Every dialog created, oldest first; the host keeps their records.
    std::vector<std::unique_ptr<TestFileDialog>> created;
    int32_t references = 1;  // the host's own reference

    TestFileDialog* last() const { return created.empty() ? nullptr : created.back().get(); }
    // Dialogs not yet released by the module.
    int liveDialogs() const;
};

}  // namespace velmo_host
