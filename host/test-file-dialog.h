// The host's file dialogs as a test sets them up: the chosen path and result,
// and whether the dialog completes inside showAsync or later, on demand.
#pragma once

#include "framework/interfaces/file-dialog.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmo_host
{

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

    // Every dialog created, oldest first; the host keeps their records.
    std::vector<std::unique_ptr<TestFileDialog>> created;
    int32_t references = 1;  // the host's own reference

    TestFileDialog* last() const { return created.empty() ? nullptr : created.back().get(); }
    // Dialogs not yet released by the module.
    int liveDialogs() const;
};

}  // namespace velmo_host
