// The module's hold on one host file dialog at a time, and the completion
// object the dialog reports to.
#pragma once

#include "boundary/interfaces/file-dialog.h"
#include "boundary/interfaces/gui-host.h"
#include "framework/completion-handler.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace velmo::text_file
{

// Everything runs on the host's UI thread. Destruction drops the completion's
// function first, then releases a dialog still held, then the handle's own
// reference to the completion: a host that completes the dialog while it is
// being released, or later through a reference it kept, reaches no module
// code, and its last release frees the completion.
class FileDialogHandle
{
public:
    // Dialog types of IFileDialogHost::createFileDialog.
    static constexpr int32_t openDialog = 0;
    static constexpr int32_t saveDialog = 1;

    // Creates the completion object, which runs onComplete with the result of
    // each dialog this holder shows, until the holder goes. Throws std::bad_alloc.
    explicit FileDialogHandle(std::function<void(int32_t)> onComplete);
    FileDialogHandle(const FileDialogHandle&) = delete;
    FileDialogHandle& operator=(const FileDialogHandle&) = delete;
    ~FileDialogHandle();

    bool hasDialog() const { return dialog.get() != nullptr; }

    // Asks host (borrowed, may be null) for IFileDialogHost and has it create a
    // dialog of dialogType into this holder; the IFileDialogHost reference is
    // released right after. False, holding nothing, when the host offers no
    // dialog host or creates no dialog. Must not be called while a dialog is held.
    bool create(gmpi::IMpGuiHost* host, int32_t dialogType);

    // The most extensions one dialog is handed. Unbounded, a range such as
    // 'range 0,2147483647' or a text of millions of commas makes one button
    // release call the host's addExtension billions of times on its UI
    // thread. A thousand is far more types than a dialog's type list can
    // usefully offer anyone, and a thousand calls take no noticeable time.
    static constexpr int32_t maxExtensions = 1000;

    // Hands the held dialog the items of extensionList (an EnumListIterator
    // list), in order, with empty descriptions, the first maxExtensions of
    // them; "*" for a list without items.
    void setExtensions(std::u16string_view extensionList);
    // Hands the held dialog the file-name part of pathUtf8 as its initial file
    // name, then folderUtf8 as its initial folder (the empty text for none).
    void setInitialPath(std::string_view pathUtf8, const std::string& folderUtf8);
    // Shows the held dialog; its result reaches the function given at construction.
    void showAsync();

    // The path the user chose (UTF-8), empty when the host wrote none.
    std::string selectedPath();
    // Takes the dialog out of the holder, then releases it. Nothing when none is held.
    void releaseDialog();

private:
    // A counted reference to the host's dialog, released when destroyed.
    class DialogReference
    {
    public:
        DialogReference() = default;
        DialogReference(const DialogReference&) = delete;
        DialogReference& operator=(const DialogReference&) = delete;
        ~DialogReference() { reset(); }

        gmpi_gui::IFileDialog* get() const { return pointer; }
        gmpi_gui::IFileDialog** place() { return &pointer; }
        void reset();

    private:
        gmpi_gui::IFileDialog* pointer = nullptr;
    };

    DialogReference dialog;
    // What the host calls, the same object for every dialog: it runs the
    // holder's function until the holder goes. Allocated on its own and
    // counted: the handle holds one reference from construction to
    // destruction, and a host may hold its own past onComplete, past later
    // dialogs and past the handle itself.
    gmpi_gui::MpCompletionHandler* const completion;
};

}  // namespace velmo::text_file
