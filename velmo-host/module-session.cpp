// Sessions of a module: creating and binding it, playing events on it,
// letting it go; what velmo-host can tell of a file a load or save failed on;
// the lines it prints. The one system call of its own (Windows: how the
// system reads a name) is wrapped once here.
#include "velmo-host/module-session.h"

#include "boundary/query-interface.h"
#include "boundary/utf8.h"
#include "host/message-loop.h"
#include "velmo-host/pin-value.h"
#include "velmo-host/text-concat.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace velmo::host
{

// The answer carries a reference of its own, as queryAs does in createBoundModule, apart from the
// one held on factory.
gmpi::IMpFactory2* factoryInterface(gmpi::IMpUnknown* factory)
{
    return gmpi::queryAs<gmpi::IMpFactory2>(factory);
}

// The creation reference is the thread through this function: the failure paths after creation
// release it, and success hands it to the caller, who gives it up through releaseModule.
gmpi::IMpUserInterface2B* createBoundModule(gmpi::IMpFactory2& factory, const ModuleDescription& description,
                                            gmpi::IMpGuiHost& host, std::string& error)
{
    const std::u16string id = description.id16();
    void* created = nullptr;
    const int32_t result = factory.createInstance2(id.c_str(), description.kind, &created);
    // Both are tested, so a factory that answers ResultOk but leaves the pointer null is reported
    // as a failure too.
    if (result != gmpi::ResultOk || created == nullptr)
    {
        error = concat("the factory did not create \"", description.id, "\" (result ", std::to_string(result), ")");
        return nullptr;
    }
    auto* unknown = static_cast<gmpi::IMpUnknown*>(created);
    auto* ui = gmpi::queryAs<gmpi::IMpUserInterface2B>(unknown);
    if (ui == nullptr)
    {
        // The query gave no second reference, so this drops the only one held here.
        unknown->release();
        error = concat("\"", description.id, "\" does not answer IMpUserInterface2B");
        return nullptr;
    }
    ui->release();  // the queryInterface reference; the creation reference stays the caller's
    // The host is set before initialize, so the module already has it when it starts up. A refusal
    // means initialize is not called at all.
    const int32_t bound = ui->setHost(&host);
    if (bound != gmpi::ResultOk)
    {
        error = concat("\"", description.id, "\" refused the host (setHost answered ", std::to_string(bound), ")");
        ui->release();
        return nullptr;
    }
    ui->initialize();
    return ui;
}

// The count is taken before the dialogs are closed, so it tells what the module's own release
// answered. A null module counts as 0, and the waiting dialogs are closed all the same.
int32_t releaseModule(gmpi::IMpUserInterface2B* module, ScriptedFileDialogHost& dialogs)
{
    const int32_t count = module != nullptr ? module->release() : 0;
    dialogs.closeWaitingDialogs();
    return count;
}

// Only Set and Notify can return something other than ResultOk. With a null module they do nothing
// and fall to the ResultOk at the end, so a script runs on without a module.
int32_t playEvent(gmpi::IMpUserInterface2B* module, const ScriptEvent& event, ScriptedFileDialogHost& dialogs,
                  std::map<std::pair<std::string, std::string>, std::string>& locateAnswers)
{
    switch (event.kind)
    {
    case ScriptEvent::Kind::Set:
        // An empty value is passed as a null pointer, because data() of an empty vector need not
        // be null.
        if (module != nullptr)
            return module->setPin(event.pinId, 0, event.size, event.bytes.empty() ? nullptr : event.bytes.data());
        break;
    case ScriptEvent::Kind::Notify:
        if (module != nullptr)
            return module->notifyPin(event.pinId, 0);
        break;
    case ScriptEvent::Kind::Run:
        runMessageLoop(event.milliseconds);
        break;
    case ScriptEvent::Kind::Dialog:
        // This shows no dialog; it only sets up how the host answers. With later set,
        // completeInsideShow is false and the dialog is left for a Complete event to finish.
        dialogs.chosenPath = event.path;
        dialogs.result = event.cancel ? gmpi::ResultFail : gmpi::ResultOk;
        dialogs.completeInsideShow = !event.later;
        break;
    case ScriptEvent::Kind::Complete:
        dialogs.completeWaitingDialogs();
        break;
    case ScriptEvent::Kind::Locate:
        // Assigning through the key replaces an earlier answer for the same name and type, so the
        // latest Locate event holds.
        locateAnswers[{event.fileName, event.fileType}] = event.path;
        break;
    }
    return gmpi::ResultOk;
}

// Falls back to bytes so that a broken path can still be printed: a lone byte 0xE9 is not valid
// UTF-8 and is shown as U+00E9, with the note after it.
std::string quotedUtf8(const std::string& utf8)
{
    if (const std::optional<std::u16string> decoded = gmpi::tryUtf8ToUtf16(utf8))
        return quoteText(*decoded);
    // Each byte as the character of its value (0xFF is U+00FF), not sign-extended.
    std::u16string bytes(utf8.size(), u'\0');
    std::transform(utf8.begin(), utf8.end(), bytes.begin(),
                   [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
    return concat(quoteText(bytes), " (not UTF-8)");
}

std::string unloadableReason(const std::string& path)
{
    if (path.empty())
        return "no file is named";
    const std::filesystem::path name(std::u8string(path.begin(), path.end()));
    std::error_code error;
    // The error_code overload reports failure through the type and error instead of throwing. It
    // follows symbolic links, so the answer concerns the link's target.
    const std::filesystem::file_status status = std::filesystem::status(name, error);
    switch (status.type())
    {
    case std::filesystem::file_type::not_found:
        return std::make_error_code(std::errc::no_such_file_or_directory).message();
    case std::filesystem::file_type::directory: return "it is a folder";
    // Settled by type before any open, because opening a named pipe for reading can block until a
    // writer appears.
    case std::filesystem::file_type::fifo:
    case std::filesystem::file_type::socket: return "it is a named pipe or a socket";
    case std::filesystem::file_type::regular:
    {
        // Opened, never read.
        errno = 0;
        const std::ifstream file(name, std::ios::binary);
        if (!file)
            return errno != 0 ? std::generic_category().message(errno) : "it cannot be opened";
        return {};
    }
    // A device arrives here without an error and gives an empty reason; a status query that failed
    // gives the system's message.
    default: return error ? error.message() : std::string();
    }
}

namespace
{
// Whether the running system takes the name for a device (CON, COM1, ...):
// Windows gives its full form in the device namespace (\\.\CON). Other
// systems have no device names; their devices are files of a type of their own.
bool isDeviceName(const std::filesystem::path& name)
{
#if defined(_WIN32)
    const std::wstring given = name.wstring();
    // With no buffer the call answers the size needed including the terminator; the second call
    // answers the length without it. For CON the full form \\.\CON takes 8, then 7, so written <
    // size marks success. The name is only worked out, not opened.
    const DWORD size = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return false;
    std::wstring full(size, L'\0');
    const DWORD written = GetFullPathNameW(given.c_str(), size, full.data(), nullptr);
    return written > 0 && written < size && full.rfind(L"\\\\.\\", 0) == 0;
#else
    (void)name;
    return false;
#endif
}

// Whether the folder refuses new files to this process, as the system
// answers without a file being made (POSIX access); Windows cannot answer so
// without trying, and is not asked.
bool refusesNewFiles(const std::filesystem::path& folder)
{
#if defined(_WIN32)
    (void)folder;
    return false;
#else
    // Making a file needs write permission on the folder and search permission to reach entries in
    // it. errno is consulted only after access failed, and other failures, such as a folder that
    // has just vanished, do not count as a refusal.
    return access(folder.c_str(), W_OK | X_OK) != 0 && (errno == EACCES || errno == EROFS || errno == EPERM);
#endif
}

// Why no new file can be made at name, which does not exist: its folder.
std::string folderReason(const std::filesystem::path& name)
{
    // A bare name such as "list.txt" has no parent path, so the current folder is examined.
    const std::filesystem::path folder = name.has_parent_path() ? name.parent_path() : std::filesystem::path(".");
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return "no such folder";
    if (status.type() != std::filesystem::file_type::directory)
        return "its folder is a file";
    return refusesNewFiles(folder) ? "the folder takes no new files" : std::string();
}

// True only when nobody may write: mode 0444 is read-only, 0644 is not. It judges the file's
// permission bits, not the rights of this process.
bool isReadOnly(const std::filesystem::file_status& status)
{
    using std::filesystem::perms;
    return (status.permissions() & (perms::owner_write | perms::group_write | perms::others_write)) == perms::none;
}
}  // namespace

// Looks without opening for writing, since that could create or empty the file. The device name is
// tested first because Windows decides it from the name alone, whatever the file status would say.
std::string unsavableReason(const std::string& path)
{
    const std::filesystem::path name(std::u8string(path.begin(), path.end()));
    if (isDeviceName(name))
        return "it is a device name";
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(name, error);
    switch (status.type())
    {
    // A missing file is no obstacle in itself, as the save would create it, so the question passes
    // to its folder.
    case std::filesystem::file_type::not_found: return folderReason(name);
    case std::filesystem::file_type::directory: return "it is a folder";
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block: return "it is a device";
    case std::filesystem::file_type::fifo:
    case std::filesystem::file_type::socket: return "it is a named pipe or a socket";
    case std::filesystem::file_type::regular: return isReadOnly(status) ? "the file is read-only" : std::string();
    default: return {};
    }
}

std::string dialogLine(const ScriptedFileDialog& dialog, size_t number)
{
    std::string line = concat("dialog ", std::to_string(number), dialog.dialogType == 1 ? " save" : " open",
                              ": file ", quotedUtf8(dialog.initialFileName), ", folder ",
                              quotedUtf8(dialog.initialFolder), ", types");
    if (dialog.extensions.empty())
        line += " (none)";
    const char* separator = " ";
    for (const auto& [extension, what] : dialog.extensions)
    {
        // exchange hands back the current separator and leaves ", " for the next round, so the
        // first type follows a space and later ones a comma.
        line += concat(std::exchange(separator, ", "), quotedUtf8(extension));
        if (extension == "*")
            line += " (all files)";
        if (!what.empty())
            line += concat(" described as ", quotedUtf8(what));
    }
    line += dialog.completeInsideShow ? "" : " (completes later)";
    return line;
}

// Prints the name and type in the order in which playEvent keys locateAnswers.
std::string locateLine(const std::string& fileName, const std::string& fileType)
{
    return concat("locate ", quotedUtf8(fileName), " ", quotedUtf8(fileType));
}

std::string sentLine(const ModuleDescription& description, int32_t pinId, const uint8_t* data, int32_t size,
                     int32_t voice)
{
    const PinDescription* pin = description.findPin(pinId);
    // A negative size or null data counts as no bytes, so hexBytes is not given a huge length from
    // the conversion to size_t.
    const size_t count = size > 0 && data != nullptr ? static_cast<size_t>(size) : 0;
    // An undescribed pin has no type to interpret its value by, so its raw bytes are shown: pin 7
    // starts as "pin 7 (undescribed): bytes [".
    std::string line = concat("pin ", std::to_string(pinId), " ", description.pinName(pinId), ": ",
                              pin != nullptr ? describePinValue(pin->type, data, size)
                                             : concat("bytes [", hexBytes(data, count), "]"));
    if (voice != 0)
        line += concat(" (voice ", std::to_string(voice), ")");
    return line;
}

}  // namespace velmo::host
