#include "text-file/file-dialog-handle.h"

#include "boundary/query-interface.h"
#include "boundary/utf8.h"
#include "framework/mp-string.h"
#include "text-file/enum-list-iterator.h"
#include "text-file/file-paths.h"

#include <utility>

namespace velmo_text_file
{

FileDialogHandle::~FileDialogHandle()
{
    onComplete = nullptr;
    dialog.reset();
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
    EnumListIterator items(extensionList);
    if (items.count() == 0)
    {
        target->addExtension("*", "");
        return;
    }
    for (items.first(); !items.atEnd(); items.next())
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

void FileDialogHandle::showAsync(std::function<void(int32_t)> function)
{
    gmpi_gui::IFileDialog* target = dialog.get();
    if (target == nullptr)
        return;
    onComplete = std::move(function);
    target->showAsync(&completion);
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

}  // namespace velmo_text_file
