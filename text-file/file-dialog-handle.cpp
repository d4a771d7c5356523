#include "text-file/file-dialog-handle.h"

#include "boundary/query-interface.h"
#include "boundary/utf8.h"
#include "framework/mp-string.h"
#include "text-file/enum-list-iterator.h"
#include "text-file/file-paths.h"

#include <utility>

namespace velmo::text_file
{

FileDialogHandle::FileDialogHandle(std::function<void(int32_t)> onComplete)
    : completion(new gmpi_gui::MpCompletionHandler(std::move(onComplete)))
{
}

FileDialogHandle::~FileDialogHandle()
{
    // A host may still hold the completion: from now on it runs nothing of
    // this handle, whenever the host calls it.
    completion->dropFunction();
    dialog.reset();
    completion->release();
}

void FileDialogHandle::DialogReference::reset()
{
    if (gmpi_gui::IFileDialog* released = std::exchange(pointer, nullptr))
        released->release();
}

bool FileDialogHandle::create(gmpi::IMpGuiHost* host, int32_t dialogType)
{
    if (host == nullptr || hasDialog())
        return false;
    auto* dialogHost = gmpi::queryAs<gmpi_gui::IFileDialogHost>(host);
    if (dialogHost == nullptr)
        return false;
    dialogHost->createFileDialog(dialogType, dialog.place());
    dialogHost->release();
    return hasDialog();
}

void FileDialogHandle::setExtensions(std::u16string_view extensionList)
{
    gmpi_gui::IFileDialog* target = dialog.get();
    if (target == nullptr)
        return;
    // Only the text of the items handed over is copied and walked, so a huge
    // list costs what a list of maxExtensions items does.
    EnumListIterator items(EnumListIterator::leadingItems(extensionList, maxExtensions));
    if (items.isEmpty())
    {
        target->addExtension("*", "");
        return;
    }
    int32_t added = 0;
    for (items.first(); !items.atEnd() && added < maxExtensions; items.next(), ++added)
        target->addExtension(gmpi::utf16ToUtf8(items.itemText()).c_str(), "");
}

void FileDialogHandle::setInitialPath(std::string_view pathUtf8, const std::string& folderUtf8)
{
    gmpi_gui::IFileDialog* target = dialog.get();
    if (target == nullptr)
        return;
    target->setInitialFileName(fileNamePart(pathUtf8).c_str());
    target->setInitialFolder(folderUtf8.c_str());
}

void FileDialogHandle::showAsync()
{
    gmpi_gui::IFileDialog* target = dialog.get();
    if (target == nullptr)
        return;
    target->showAsync(completion);
}

std::string FileDialogHandle::selectedPath()
{
    gmpi_sdk::MpString path;
    if (gmpi_gui::IFileDialog* target = dialog.get())
        target->getSelectedPath(&path);
    return std::move(path.text);
}

void FileDialogHandle::releaseDialog()
{
    dialog.reset();
}

}  // namespace velmo::text_file
