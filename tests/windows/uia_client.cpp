// What a Windows screen reader is told of the game through UI Automation, as
// lines on standard output for tests/harness/wine.py to read, fields apart by
// tabs (a tab, a line break or a backslash within a text is written as \t, \n,
// \r or \\):
//   ready                                  the focus is watched from now on
//   focus TYPE ID NAME DESCRIPTION FLAGS   a focus-changed event, on that control
//   notification KIND PROCESSING TEXT ACTIVITY
//                                          a notification event of the watched window
//   watching notifications|none [HRESULT]  what "watch" could subscribe to
//   element TYPE ID NAME DESCRIPTION FLAGS one control of a window, in the tree's order
//   end [no window]                        the last line of the answer to a command
// TYPE is the control type's number, ID the AutomationId, FLAGS "focused" where
// the control has the keyboard's focus. It takes commands on standard input, a
// line each, in UTF-8: "tree NAME" prints every control of the visible top-level
// window so named, the window first; "children NAME" those right below the
// window alone; "watch NAME" subscribes to its notifications, where UI
// Automation has them. It ends at the end of its input.
// MinGW-w64 10 declares none of UI Automation's client interfaces: the few used
// are declared here, every method in Windows' order.
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <cstdio>
#include <cwchar>
#include <string>

using PROPERTYID = int;

// Outside any anonymous namespace: GCC takes an interface there, with no
// implementation in this file, for one that nothing can call.
#define UNUSED(method) virtual HRESULT STDMETHODCALLTYPE method() = 0;

struct IUIAutomationCondition : IUnknown {};
struct IUIAutomationElementArray;

struct IUIAutomationCacheRequest : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE AddProperty(PROPERTYID property) = 0;
};

struct IUIAutomationElement : IUnknown {
    UNUSED(SetFocus)
    UNUSED(GetRuntimeId)
    UNUSED(FindFirst)
    virtual HRESULT STDMETHODCALLTYPE FindAll(int scope, IUIAutomationCondition* condition,
                                              IUIAutomationElementArray** found) = 0;
    UNUSED(FindFirstBuildCache)
    virtual HRESULT STDMETHODCALLTYPE FindAllBuildCache(int scope, IUIAutomationCondition* condition,
                                                        IUIAutomationCacheRequest* cache,
                                                        IUIAutomationElementArray** found) = 0;
    UNUSED(BuildUpdatedCache)
    // Wine 10's are stubs: the Ex forms are what it answers.
    UNUSED(GetCurrentPropertyValue)
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValueEx(PROPERTYID property, BOOL ignoreDefault,
                                                                VARIANT* value) = 0;
    UNUSED(GetCachedPropertyValue)
    virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValueEx(PROPERTYID property, BOOL ignoreDefault,
                                                               VARIANT* value) = 0;
};

struct IUIAutomationElementArray : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Length(int* length) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetElement(int index, IUIAutomationElement** element) = 0;
};

struct IUIAutomationFocusChangedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE HandleFocusChangedEvent(IUIAutomationElement* sender) = 0;
};

struct IUIAutomationNotificationEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE HandleNotificationEvent(IUIAutomationElement* sender, int kind,
                                                              int processing, BSTR text, BSTR activity) = 0;
};

struct IUIAutomation : IUnknown {
    UNUSED(CompareElements)
    UNUSED(CompareRuntimeIds)
    UNUSED(GetRootElement)
    virtual HRESULT STDMETHODCALLTYPE ElementFromHandle(HWND window, IUIAutomationElement** element) = 0;
    UNUSED(ElementFromPoint)
    // Wine 10's always gives the desktop: the focus is told by events alone.
    UNUSED(GetFocusedElement)
    UNUSED(GetRootElementBuildCache)
    UNUSED(ElementFromHandleBuildCache)
    UNUSED(ElementFromPointBuildCache)
    UNUSED(GetFocusedElementBuildCache)
    UNUSED(CreateTreeWalker)
    UNUSED(get_ControlViewWalker)
    UNUSED(get_ContentViewWalker)
    UNUSED(get_RawViewWalker)
    UNUSED(get_RawViewCondition)
    UNUSED(get_ControlViewCondition)
    UNUSED(get_ContentViewCondition)
    virtual HRESULT STDMETHODCALLTYPE CreateCacheRequest(IUIAutomationCacheRequest** cache) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateTrueCondition(IUIAutomationCondition** condition) = 0;
    UNUSED(CreateFalseCondition)
    UNUSED(CreatePropertyCondition)
    UNUSED(CreatePropertyConditionEx)
    UNUSED(CreateAndCondition)
    UNUSED(CreateAndConditionFromArray)
    UNUSED(CreateAndConditionFromNativeArray)
    UNUSED(CreateOrCondition)
    UNUSED(CreateOrConditionFromArray)
    UNUSED(CreateOrConditionFromNativeArray)
    UNUSED(CreateNotCondition)
    UNUSED(AddAutomationEventHandler)
    UNUSED(RemoveAutomationEventHandler)
    UNUSED(AddPropertyChangedEventHandlerNativeArray)
    UNUSED(AddPropertyChangedEventHandler)
    UNUSED(RemovePropertyChangedEventHandler)
    UNUSED(AddStructureChangedEventHandler)
    UNUSED(RemoveStructureChangedEventHandler)
    virtual HRESULT STDMETHODCALLTYPE AddFocusChangedEventHandler(IUIAutomationCacheRequest* cache,
                                                                  IUIAutomationFocusChangedEventHandler* handler) = 0;
    UNUSED(RemoveFocusChangedEventHandler)
    virtual HRESULT STDMETHODCALLTYPE RemoveAllEventHandlers() = 0;
    UNUSED(IntNativeArrayToSafeArray)
    UNUSED(IntSafeArrayToNativeArray)
    UNUSED(RectToVariant)
    UNUSED(VariantToRect)
    UNUSED(SafeArrayToRectNativeArray)
    UNUSED(CreateProxyFactoryEntry)
    UNUSED(get_ProxyFactoryMapping)
    UNUSED(GetPropertyProgrammaticName)
    UNUSED(GetPatternProgrammaticName)
    UNUSED(PollForPotentialSupportedPatterns)
    UNUSED(PollForPotentialSupportedProperties)
    UNUSED(CheckNotSupported)
    UNUSED(get_ReservedNotSupportedValue)
    UNUSED(get_ReservedMixedAttributeValue)
    UNUSED(ElementFromIAccessible)
    UNUSED(ElementFromIAccessibleBuildCache)
};

// IUIAutomation2, 3 and 4 add these, and 5 the notifications.
struct IUIAutomation5 : IUIAutomation {
    UNUSED(get_AutoSetFocus)
    UNUSED(put_AutoSetFocus)
    UNUSED(get_ConnectionTimeout)
    UNUSED(put_ConnectionTimeout)
    UNUSED(get_TransactionTimeout)
    UNUSED(put_TransactionTimeout)
    UNUSED(AddTextEditTextChangedEventHandler)
    UNUSED(RemoveTextEditTextChangedEventHandler)
    UNUSED(AddChangesEventHandler)
    UNUSED(RemoveChangesEventHandler)
    virtual HRESULT STDMETHODCALLTYPE AddNotificationEventHandler(IUIAutomationElement* element, int scope,
                                                                  IUIAutomationCacheRequest* cache,
                                                                  IUIAutomationNotificationEventHandler* handler) = 0;
};

#undef UNUSED

namespace {

// From Windows' uiautomationclient.h.
constexpr CLSID CUIAutomation = {0xff48dba4, 0x60ef, 0x4201, {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};
constexpr CLSID CUIAutomation8 = {0xe22ad333, 0xb25f, 0x460c, {0x83, 0xd0, 0x05, 0x81, 0x10, 0x73, 0x95, 0xc9}};
constexpr IID IID_IUIAutomation = {0x30cbe57d, 0xd9d0, 0x452a, {0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee}};
constexpr IID IID_IUIAutomation5 = {0x25f700c8, 0xd816, 0x4057, {0xa9, 0xdc, 0x3c, 0xbd, 0xee, 0x77, 0xe2, 0x56}};
constexpr IID IID_IUIAutomationFocusChangedEventHandler = {
    0xc270f6b5, 0x5c69, 0x4290, {0x97, 0x45, 0x7a, 0x7f, 0x97, 0x16, 0x94, 0x68}};
constexpr IID IID_IUIAutomationNotificationEventHandler = {
    0xc7cb2637, 0xe6c2, 0x4d0c, {0x85, 0xde, 0x49, 0x48, 0xc0, 0x21, 0x75, 0xc7}};

constexpr int TreeScope_Children = 2;
constexpr int TreeScope_Subtree = 7;
constexpr PROPERTYID ControlTypeProperty = 30003;
constexpr PROPERTYID NameProperty = 30005;
constexpr PROPERTYID HasKeyboardFocusProperty = 30008;
constexpr PROPERTYID AutomationIdProperty = 30011;
constexpr PROPERTYID FullDescriptionProperty = 30159;

// Events come on UI Automation's threads, while the main one reads commands.
CRITICAL_SECTION output;

void Write(const std::wstring& line)
{
    std::wstring text = line + L"\n";
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                   nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    EnterCriticalSection(&output);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    LeaveCriticalSection(&output);
}

std::wstring Field(const wchar_t* text, UINT length)
{
    std::wstring field;
    for (UINT i = 0; i < length; ++i) {
        switch (text[i]) {
        case L'\t': field += L"\\t"; break;
        case L'\n': field += L"\\n"; break;
        case L'\r': field += L"\\r"; break;
        case L'\\': field += L"\\\\"; break;
        default: field += text[i];
        }
    }
    return field;
}

std::wstring Field(BSTR text)
{
    return text ? Field(text, SysStringLen(text)) : std::wstring();
}

// A property as text: a string as it is, a number in decimal, a truth as 1 or 0;
// nothing where the control has none. `cached`: as a cache request fetched it.
std::wstring Property(IUIAutomationElement* element, PROPERTYID property, bool cached = false)
{
    VARIANT value;
    VariantInit(&value);
    std::wstring text;
    HRESULT result = cached ? element->GetCachedPropertyValueEx(property, TRUE, &value)
                            : element->GetCurrentPropertyValueEx(property, TRUE, &value);
    if (SUCCEEDED(result)) {
        if (value.vt == VT_BSTR)
            text = Field(value.bstrVal);
        else if (value.vt == VT_I4)
            text = std::to_wstring(value.lVal);
        else if (value.vt == VT_BOOL)
            text = value.boolVal ? L"1" : L"0";
    }
    VariantClear(&value);
    return text;
}

constexpr PROPERTYID Described[] = {ControlTypeProperty, AutomationIdProperty, NameProperty, FullDescriptionProperty,
                                    HasKeyboardFocusProperty};

std::wstring Describe(IUIAutomationElement* element, bool cached = false)
{
    std::wstring line;
    for (PROPERTYID property : Described) {
        const std::wstring value = Property(element, property, cached);
        if (property == HasKeyboardFocusProperty)
            line += value == L"1" ? L"focused" : L"";
        else
            line += value + L"\t";
    }
    return line;
}

std::wstring Hex(HRESULT result)
{
    wchar_t text[16];
    std::swprintf(text, 16, L"0x%08lx", static_cast<unsigned long>(result));
    return text;
}

// One object for both handlers, which live as long as the program.
class Handlers : public IUIAutomationFocusChangedEventHandler, public IUIAutomationNotificationEventHandler {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IUIAutomationFocusChangedEventHandler))
            *object = static_cast<IUIAutomationFocusChangedEventHandler*>(this);
        else if (IsEqualIID(iid, IID_IUIAutomationNotificationEventHandler))
            *object = static_cast<IUIAutomationNotificationEventHandler*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE HandleFocusChangedEvent(IUIAutomationElement* sender) override
    {
        Write(L"focus\t" + Describe(sender));
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE HandleNotificationEvent(IUIAutomationElement*, int kind, int processing, BSTR text,
                                                      BSTR activity) override
    {
        Write(L"notification\t" + std::to_wstring(kind) + L"\t" + std::to_wstring(processing) + L"\t" + Field(text) +
              L"\t" + Field(activity));
        return S_OK;
    }
};

struct Search {
    IUIAutomation* automation;
    const std::wstring* name;
    HWND found;
};

BOOL CALLBACK Visit(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<Search*>(data);
    IUIAutomationElement* element = nullptr;
    if (IsWindowVisible(window) && SUCCEEDED(search->automation->ElementFromHandle(window, &element))) {
        const bool named = Property(element, NameProperty) == Field(search->name->data(),
                                                                     static_cast<UINT>(search->name->size()));
        element->Release();
        if (named) {
            search->found = window;
            return FALSE;
        }
    }
    return TRUE;
}

// The visible top-level window that UI Automation gives that name, as a screen
// reader names it: a dialog's title bar may say otherwise.
HWND TopLevel(IUIAutomation* automation, const std::wstring& name)
{
    Search search{automation, &name, nullptr};
    EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The window's element and all below it, or with `scope` TreeScope_Children
// its children alone: under Wine each step through the tree costs a tenth of a
// second or so.
void PrintTree(IUIAutomation* automation, HWND window, int scope)
{
    IUIAutomationElement* root = nullptr;
    IUIAutomationCondition* all = nullptr;
    IUIAutomationCacheRequest* cache = nullptr;
    IUIAutomationElementArray* found = nullptr;
    int count = 0;
    const bool rooted =
        SUCCEEDED(automation->ElementFromHandle(window, &root)) && SUCCEEDED(automation->CreateTrueCondition(&all));
    // On Windows a cache request takes every property along in the walk's calls
    // into the game; Wine walks at the same pace either way.
    bool cached = rooted && SUCCEEDED(automation->CreateCacheRequest(&cache));
    for (PROPERTYID property : Described)
        cached = cached && SUCCEEDED(cache->AddProperty(property));
    cached = cached && SUCCEEDED(root->FindAllBuildCache(scope, all, cache, &found));
    if (rooted && (cached || SUCCEEDED(root->FindAll(scope, all, &found))) &&
        SUCCEEDED(found->get_Length(&count))) {
        for (int i = 0; i < count; ++i) {
            IUIAutomationElement* element = nullptr;
            if (SUCCEEDED(found->GetElement(i, &element))) {
                Write(L"element\t" + Describe(element, cached));
                element->Release();
            }
        }
    }
    for (IUnknown* object : {static_cast<IUnknown*>(found), static_cast<IUnknown*>(cache),
                             static_cast<IUnknown*>(all), static_cast<IUnknown*>(root)})
        if (object)
            object->Release();
}

void Watch(IUIAutomation* automation, HWND window, Handlers& handlers)
{
    IUIAutomation5* automation5 = nullptr;
    HRESULT result = automation->QueryInterface(IID_IUIAutomation5, reinterpret_cast<void**>(&automation5));
    IUIAutomationElement* root = nullptr;
    if (SUCCEEDED(result))
        result = automation->ElementFromHandle(window, &root);
    if (SUCCEEDED(result))
        result = automation5->AddNotificationEventHandler(root, TreeScope_Subtree, nullptr, &handlers);
    Write(SUCCEEDED(result) ? std::wstring(L"watching\tnotifications") : L"watching\tnone\t" + Hex(result));
    if (root)
        root->Release();
    if (automation5)
        automation5->Release();
}

std::wstring FromUtf8(const std::string& bytes)
{
    int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), size);
    return text;
}

}  // namespace

int wmain()
{
    InitializeCriticalSection(&output);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IUIAutomation* automation = nullptr;
    // The notifications come with CUIAutomation8's interfaces.
    if (FAILED(CoCreateInstance(CUIAutomation8, nullptr, CLSCTX_INPROC_SERVER, IID_IUIAutomation,
                                reinterpret_cast<void**>(&automation))) &&
        FAILED(CoCreateInstance(CUIAutomation, nullptr, CLSCTX_INPROC_SERVER, IID_IUIAutomation,
                                reinterpret_cast<void**>(&automation)))) {
        std::fputs("no UI Automation client can start here\n", stderr);
        return 1;
    }
    Handlers handlers;
    HRESULT result = automation->AddFocusChangedEventHandler(nullptr, &handlers);
    if (FAILED(result)) {
        std::fprintf(stderr, "no focus-changed events: 0x%08lx\n", static_cast<unsigned long>(result));
        return 1;
    }
    Write(L"ready");

    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, stdin)) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        const std::size_t blank = line.find(' ');
        const std::string command = line.substr(0, blank);
        const std::wstring name = blank == std::string::npos ? std::wstring() : FromUtf8(line.substr(blank + 1));
        HWND window = TopLevel(automation, name);
        if (!window) {
            Write(L"end\tno window");
            continue;
        }
        if (command == "tree")
            PrintTree(automation, window, TreeScope_Subtree);
        else if (command == "children")
            PrintTree(automation, window, TreeScope_Children);
        else if (command == "watch")
            Watch(automation, window, handlers);
        Write(L"end");
    }
    automation->RemoveAllEventHandlers();
    automation->Release();
    CoUninitialize();
    return 0;
}
