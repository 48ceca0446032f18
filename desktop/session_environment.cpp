#include "session_environment.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The platform as the user named it, before the game chose one.
const std::optional<std::string>& UsersPlatformValue()
{
    static const std::optional<std::string> platform = []() -> std::optional<std::string> {
        const char* value = std::getenv("QT_QPA_PLATFORM");
        if (!value)
            return std::nullopt;
        return value;
    }();
    return platform;
}

std::string UsersPlatform()
{
    const std::optional<std::string>& value = UsersPlatformValue();
    return value ? "QT_QPA_PLATFORM=" + *value : std::string("QT_QPA_PLATFORM unset");
}

bool IsNamed(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

// Whether each platform that the toolkit would try opens its windows on a display
// that DISPLAY or WAYLAND_DISPLAY names: X11 and Wayland, the toolkit's choice where
// the user names none.
bool NeedsADisplay()
{
    const std::optional<std::string>& value = UsersPlatformValue();
    if (!value)
        return true;
    std::string_view platforms(*value);
    while (!platforms.empty()) {
        const std::string_view entry = platforms.substr(0, platforms.find(';'));
        const std::string_view name = entry.substr(0, entry.find(':'));
        if (!name.empty() && name != "xcb" && !name.starts_with("wayland"))
            return false;
        platforms.remove_prefix(std::min(platforms.size(), entry.size() + 1));
    }
    return true;
}

#ifdef Q_OS_LINUX

bool IsSocket(const std::string& path)
{
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

// A runtime folder as the basedir rules want it: the user's own, for the user alone.
bool IsOwnRuntimeFolder(const std::string& path)
{
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid()
        && (status.st_mode & 0777) == 0700;
}

// A folder that exists, in which no folder can be made.
constexpr const char* NoFolder = "/proc";
bool tempFolderHeld = false;
QByteArray usersTempFolder;

void SettleRuntimeFolder()
{
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        return;
    // A root shell or su drops the variable while the session's folder is still there.
    const std::string own = "/run/user/" + std::to_string(geteuid());
    if (IsOwnRuntimeFolder(own)) {
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(own));
        return;
    }
    // Otherwise Qt makes a runtime folder of its own in the temporary folder as it
    // starts, only to look for a flatpak's marker there. Nothing of the game needs
    // one: while Qt starts, its temporary folder is one where it cannot make it.
    tempFolderHeld = true;
    usersTempFolder = qgetenv("TMPDIR");
    qputenv("TMPDIR", NoFolder);
}

// Where the session has no bus, libdbus would launch one for the accessibility
// bridge, and leave it running; with no bus there is no screen reader to talk to.
void SettleBus()
{
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && IsSocket(runtime.toStdString() + "/bus"))
        return;
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

#endif

}  // namespace

void SettleSession()
{
    UsersPlatform();
#ifdef Q_OS_LINUX
    SettleRuntimeFolder();
    SettleBus();
    // A platform the user names, here or on the command line, still wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && qEnvironmentVariableIsSet("DISPLAY")
        && qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
#endif
}

void SessionStarted()
{
#ifdef Q_OS_LINUX
    if (!std::exchange(tempFolderHeld, false))
        return;
    if (usersTempFolder.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", usersTempFolder);
#endif
}

bool AboutNoRuntimeFolder(const QString& message)
{
#ifdef Q_OS_LINUX
    return message.startsWith(QLatin1String("QStandardPaths: "))
        && message.contains(QLatin1String(NoFolder) + QLatin1String("/runtime-"));
#else
    Q_UNUSED(message);
    return false;
#endif
}

bool NoDisplayNamed()
{
    return !IsNamed("DISPLAY") && !IsNamed("WAYLAND_DISPLAY") && NeedsADisplay();
}

std::string StartFailedMessage()
{
    std::string looked;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        looked += value ? std::string(name) + "=" + value : std::string(name) + " unset";
        looked += ", ";
    }
    looked += UsersPlatform();
    if (NoDisplayNamed())
        return "zorivek: found no display to open the window on (" + looked + ")";
    return "zorivek: could not open the window (" + looked + "); the toolkit said:";
}
