/* The floor for a start under Windows: a plain Win32 window of the game's size and
   background, centred frame and all on the work area, with nothing in it. */
#include <windows.h>

/* Closing the window goes to DefWindowProcW, which destroys it. WM_DESTROY then posts the quit
   message that ends the loop in wWinMain. */
static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show)
{
    (void)previous;
    (void)commandLine;
    WNDCLASSW windowClass = {0};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
    /* The default handling of WM_ERASEBKGND fills the window with this brush, so Procedure needs
       no painting of its own. */
    windowClass.hbrBackground = CreateSolidBrush(RGB(0, 0, 255));
    windowClass.lpszClassName = L"floor";
    RegisterClassW(&windowClass);

    RECT frame = {0, 0, 399, 336};
    /* Grows the client area to the outer frame. Left and top turn negative, so the size is taken
       as differences. */
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    RECT area;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    /* A work area from 0 to 1920 and a width of 415 give (1920 - 415) / 2 = 752 as the left edge. */
    HWND window = CreateWindowW(L"floor", L"\u0417\u043e\u0440\u0438\u0432\u0435\u043a", WS_OVERLAPPEDWINDOW,
                                area.left + (area.right - area.left - width) / 2,
                                area.top + (area.bottom - area.top - height) / 2, width, height, NULL, NULL,
                                instance, NULL);
    ShowWindow(window, show);
    UpdateWindow(window);
    MSG message;
    /* GetMessageW returns 0 for the quit message and -1 on an error; both end the loop. */
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
