#include "text-file/text-file-gui.h"

#include "boundary/utf8.h"
#include "framework/mp-string.h"
#include "text-file/file-paths.h"
#include "text-file/text-file-io.h"
#include "text-file/text-file-table.h"

#include <optional>
#include <utility>

namespace velmo::text_file
{

gmpi::IMpUnknown* createTextFileGui()
{
    return gmpi::createModule<TextFileGui>();
}

TextFileGui::TextFileGui() : fileDialog([this](int32_t result) { onFileDialogComplete(result); })
{
    const gmpi::ModuleTable& table = textFileTable;
    registerPin(table.pin(textRow), pinText);
    registerPin(table.pin(fileNameRow), pinFileName);
    registerPin(table.pin(extensionRow), pinExtension, &TextFileGui::onSetExtension);
    registerPin(table.pin(loadRow), pinLoad, &TextFileGui::onLoadOrSave);
    registerPin(table.pin(saveRow), pinSave, &TextFileGui::onLoadOrSave);
    registerPin(table.pin(savedRow), pinSaved);
    registerPin(table.pin(reloadRow), pinReload, &TextFileGui::onReload);
}

void TextFileGui::onSetExtension()
{
    extensionUtf8 = pinExtension.getValueUtf8();
}

void TextFileGui::onLoadOrSave()
{
    const bool loadReleased = previousLoad && !pinLoad.getValue();
    const bool saveReleased = previousSave && !pinSave.getValue();
    if (loadReleased || saveReleased)
    {
        // One dialog at a time: a release while one is open opens no other.
        if (!fileDialog.hasDialog())
            openFileDialog(previousLoad, previousSave);
    }
    previousLoad = pinLoad.getValue();
    previousSave = pinSave.getValue();
}

void TextFileGui::openFileDialog(bool forLoad, bool forSave)
{
    if (!fileDialog.create(getHost(), forSave ? FileDialogHandle::saveDialog : FileDialogHandle::openDialog))
        return;
    // The completion acts on the buttons as they are now, whenever it comes.
    dialogLoads = forLoad;
    dialogSaves = forSave;
    dialogAsked.reset();
    try
    {
        fileDialog.setExtensions(pinExtension.getValue());
        // Real UTF-8, as the dialog gives paths back.
        const std::string path = gmpi::utf16ToUtf8JoiningPairs(pinFileName.getValue());
        fileDialog.setInitialPath(path, initialFolder(path, dialogAsked));
    }
    catch (...)
    {
        // Never shown, so never completed: let it go now.
        fileDialog.releaseDialog();
        dialogAsked.reset();
        throw;
    }
    fileDialog.showAsync();
}

void TextFileGui::onFileDialogComplete(int32_t result)
{
    // A repeated or stale completion finds no dialog and does nothing.
    if (!fileDialog.hasDialog())
        return;
    // What opening the dialog asked the host is still its answer now.
    Asked asked = std::exchange(dialogAsked, std::nullopt);
    bool saved = false;
    try
    {
        if (result == gmpi::ResultOk)
            saved = useChosenFile(fileDialog.selectedPath(), asked);
    }
    catch (...)
    {
        // Out of memory part-way: the dialog is released all the same.
    }
    fileDialog.releaseDialog();
    // Saved pulses only for a file written whole and in place.
    if (saved)
        pulseSaved();
}

bool TextFileGui::useChosenFile(const std::string& chosenPath, Asked& asked)
{
    // Not UTF-8: pins and text stay as they are, and the host is asked nothing.
    std::optional<std::u16string> fileName = gmpi::tryUtf8ToUtf16(chosenPath);
    if (!fileName)
        return false;
    if (velmo::text_file::fileExtension(chosenPath) == extensionUtf8)
    {
        // A file the host finds by its bare name is kept as that name. The
        // name is the tail of the path after a separator, so UTF-8 as well.
        const std::string name = velmo::text_file::fileNamePart(chosenPath);
        if (locate(name, asked) == chosenPath)
            fileName = gmpi::tryUtf8ToUtf16(name);
    }
    pinFileName = fileName.value();

    if (dialogLoads)
        loadNamedFile(asked);
    return dialogSaves && velmo::text_file::saveTextFile(pathToOpen(asked), pinText.notifiedValue());
}

void TextFileGui::onReload()
{
    if (pinReload.getValue() != previousReload)
    {
        Asked asked;
        loadNamedFile(asked);
    }
    previousReload = pinReload.getValue();
}

void TextFileGui::loadNamedFile(Asked& asked)
{
    // When the pin refuses the text or memory runs out, it keeps its value
    // and sends nothing.
    if (std::optional<std::u16string> loaded = velmo::text_file::loadTextFile(pathToOpen(asked)))
        pinText.takeValue(std::move(*loaded));
}

void TextFileGui::pulseSaved()
{
    pinSaved = true;
    pinSaved = false;
}

const std::string& TextFileGui::locate(const std::string& fileName, Asked& asked)
{
    // Another name or another file type (the extension pin notified since)
    // is another question, and the host is asked it.
    if (asked && asked->name == fileName && asked->type == extensionUtf8)
        return asked->path;
    gmpi_sdk::MpString fullPath;
    if (gmpi::IMpGuiHost* host = getHost())
        host->locateFile(fileName.c_str(), extensionUtf8.c_str(), &fullPath);
    asked = LocatedName{fileName, extensionUtf8, std::move(fullPath.text)};
    return asked->path;
}

std::u16string TextFileGui::pathToOpen(Asked& asked)
{
    return velmo::text_file::fileToOpen(pinFileName.getValue(),
                                        [&](const std::string& name) -> const std::string& { return locate(name, asked); });
}

std::string TextFileGui::initialFolder(const std::string& path, Asked& asked)
{
    if (!velmo::text_file::isBareFileName(pinFileName.getValue()))
        return velmo::text_file::folderPart(path);
    // A bare name is no folder: the folder of the path the host locates it
    // under, or none when that is empty, has no folder or is not UTF-8.
    const std::string& located = locate(path, asked);
    if (located.find_first_of("/\\") == std::string::npos || !gmpi::tryUtf8ToUtf16(located))
        return {};
    return velmo::text_file::folderPart(located);
}

}  // namespace velmo::text_file
