// The host's file dialogs as a script sets them: the path the user chooses and
// the dialog's result, given inside showAsync or later, on demand. Each dialog
// keeps what the module set on it, for the host to show.
#pragma once

#include "boundary/interfaces/file-dialog.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmo::host
{

class ScriptedFileDialog : public gmpi_gui::IFileDialog
{
public:
    ScriptedFileDialog(int32_t dialogType, std::string chosenPath, int32_t result, bool completeInsideShow);
    ScriptedFileDialog(const ScriptedFileDialog&) = delete;
    ScriptedFileDialog& operator=(const ScriptedFileDialog&) = delete;
    virtual ~ScriptedFileDialog() = default;

    int32_t queryInterface(const gmpi::InterfaceId& iid, void** returnInterface) noexcept override;
    int32_t addRef() noexcept override;
    // At 0 the module has let the dialog go; its record stays with the host. A
    // release past 0 changes nothing.
    int32_t release() noexcept override;
    int32_t addExtension(const char* extension, const char* description) noexcept override;
    int32_t setInitialFileName(const char* fileName) noexcept override;
    int32_t setInitialFolder(const char* folder) noexcept override;
    int32_t showAsync(gmpi_gui::ICompletionCallback* completion) noexcept override;
    int32_t getSelectedPath(gmpi::IString* returnPath) noexcept override;

    // Completes a dialog shown to complete later: calls onComplete once and
    // lets the callback go. False when there is nothing to complete.
    bool complete() noexcept;
    // Closes a dialog still waiting, as a host does when it goes away: the
    // reference showAsync took is released and onComplete is never called.
    void close() noexcept;
    // Shown, and neither completed nor closed: it holds the module's completion.
    bool waiting() const noexcept { return pendingCompletion != nullptr; }

    // What the module did with the dialog.
    const int32_t dialogType;
    std::vector<std::pair<std::string, std::string>> extensions;
    std::string initialFileName;
    std::string initialFolder;
    int showCount = 0;
    int32_t references = 1;  // the reference handed to the module
    bool completed = false;

    // What the user chose.
    std::string chosenPath;
    int32_t result;
    bool completeInsideShow;

protected:
    // showAsync has taken its reference to the callback and may complete next.
    virtual void shown() noexcept {}
    // After onComplete: releases the reference showAsync took.
    virtual void letGoOfCompletion(gmpi_gui::ICompletionCallback& completion) noexcept { completion.release(); }

private:
    gmpi_gui::ICompletionCallback* pendingCompletion = nullptr;
};

// Hands out a new ScriptedFileDialog (or what newDialog makes) for every
// createFileDialog, answering as set when it is created.
class ScriptedFileDialogHost : public gmpi_gui::IFileDialogHost
{
public:
    ScriptedFileDialogHost() = default;
    ScriptedFileDialogHost(const ScriptedFileDialogHost&) = delete;
    ScriptedFileDialogHost& operator=(const ScriptedFileDialogHost&) = delete;
    virtual ~ScriptedFileDialogHost() = default;

    int32_t queryInterface(const gmpi::InterfaceId& iid, void** returnInterface) noexcept override;
    int32_t addRef() noexcept override { return ++references; }
    int32_t release() noexcept override { return --references; }
    int32_t createFileDialog(int32_t dialogType, gmpi_gui::IFileDialog** returnDialog) noexcept override;

    // The answer the next dialogs give.
    std::string chosenPath;
    int32_t result = 0;
    bool completeInsideShow = true;

    // Every dialog created, oldest first; the host keeps their records.
    std::vector<std::unique_ptr<ScriptedFileDialog>> created;
    int32_t references = 1;  // the host's own reference

    // Dialogs the module still holds.
    int liveDialogs() const;
    // Completes the dialogs created so far that wait to complete, oldest
    // first; a dialog a completion opens waits for the next call.
    void completeWaitingDialogs() noexcept;
    // Closes every dialog still waiting without completing it (see close).
    void closeWaitingDialogs() noexcept;

protected:
    // A new dialog with the answer as set now. Throws std::bad_alloc.
    virtual std::unique_ptr<ScriptedFileDialog> newDialog(int32_t dialogType);
};

}  // namespace velmo::host
