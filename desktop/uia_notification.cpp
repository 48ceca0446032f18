#include "uia_notification.h"

#include <QString>
#include <QWidget>

#include <windows.h>
#include <oleauto.h>
#include <uiautomationcore.h>

namespace {

// Windows' values (uiautomationcore.h of Windows 10 1709), which MinGW-w64 10
// does not declare.
constexpr int NotificationKind_ActionCompleted = 2;
constexpr int NotificationProcessing_ImportantAll = 0;

using ClientsAreListening = BOOL(WINAPI*)();
using HostProviderFromHwnd = HRESULT(WINAPI*)(HWND, IRawElementProviderSimple**);
using RaiseNotificationEvent = HRESULT(WINAPI*)(IRawElementProviderSimple*, int, int, BSTR, BSTR);

struct UiaCore {
    ClientsAreListening clientsAreListening = nullptr;
    HostProviderFromHwnd hostProviderFromHwnd = nullptr;
    RaiseNotificationEvent raiseNotificationEvent = nullptr;
};

template <typename Function>
Function Lookup(HMODULE library, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

const UiaCore& Core()
{
    // Once, on the first solved word, from Windows' own folder; kept loaded.
    static const UiaCore core = [] {
        UiaCore found;
        if (HMODULE library = LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
            found.clientsAreListening = Lookup<ClientsAreListening>(library, "UiaClientsAreListening");
            found.hostProviderFromHwnd = Lookup<HostProviderFromHwnd>(library, "UiaHostProviderFromHwnd");
            found.raiseNotificationEvent = Lookup<RaiseNotificationEvent>(library, "UiaRaiseNotificationEvent");
        }
        return found;
    }();
    return core;
}

}  // namespace

void RaiseUiaNotification(QWidget& window, const QString& text)
{
    const UiaCore& core = Core();
    if (!core.clientsAreListening || !core.hostProviderFromHwnd || !core.raiseNotificationEvent ||
        !core.clientsAreListening())
        return;
    IRawElementProviderSimple* provider = nullptr;
    if (FAILED(core.hostProviderFromHwnd(reinterpret_cast<HWND>(window.window()->winId()), &provider)) || !provider)
        return;
    BSTR message = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), static_cast<UINT>(text.size()));
    BSTR activity = SysAllocString(L"WordSolved");
    // All of it, at once: the focus moves on to the next clue right after, and a
    // screen reader must not drop the solved word for it.
    core.raiseNotificationEvent(provider, NotificationKind_ActionCompleted, NotificationProcessing_ImportantAll,
                                message, activity);
    SysFreeString(activity);
    SysFreeString(message);
    provider->Release();
}
