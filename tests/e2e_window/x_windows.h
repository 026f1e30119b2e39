// Finding and watching the windows of a program on the test's X server, woken
// by the server's own notifications rather than by polling: a new managed
// window changes the root's client list, a title or size change notifies the
// window's watchers.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/virtual_display.h"

class XWindows {
  public:
    explicit XWindows(const std::string& display_name)
    {
        XSetErrorHandler(ignore_error); // windows may vanish while they are looked at
        display_ = XOpenDisplay(display_name.c_str());
        if (!display_)
            return;
        root_ = DefaultRootWindow(display_);
        client_list_ = XInternAtom(display_, "_NET_CLIENT_LIST", False);
        wm_name_ = XInternAtom(display_, "_NET_WM_NAME", False);
        utf8_ = XInternAtom(display_, "UTF8_STRING", False);
        XSelectInput(display_, root_, SubstructureNotifyMask | PropertyChangeMask);
    }
    ~XWindows()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    XWindows(const XWindows&) = delete;
    XWindows& operator=(const XWindows&) = delete;

    bool connected() const { return display_ != nullptr; }

    // Waits for a managed window with exactly this title (or, with `prefix`,
    // one that begins with it); 0 at the timeout.
    Window wait_for_window(const std::string& wanted, int timeout_ms = WAIT_TIMEOUT_MS, bool prefix = false)
    {
        Window found = 0;
        wait_until([&] { return (found = find(wanted, prefix)) != 0; }, timeout_ms);
        return found;
    }

    // Waits until `condition` holds, checking again after every change the
    // server reports. False at the timeout.
    bool wait_until(const std::function<bool()>& condition, int timeout_ms = WAIT_TIMEOUT_MS)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            watch_clients();
            if (condition())
                return true;
            if (!next_event(remaining_ms(deadline)))
                return condition();
        }
    }

    int window_count() { return int(clients().size()); }

    std::string title(Window window)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string text;
        if (XGetWindowProperty(display_, window, wm_name_, 0, 1024, False, utf8_, &type, &format, &count,
                               &after, &data) == Success &&
            data) {
            text.assign(reinterpret_cast<char*>(data), count);
            XFree(data);
        }
        return text;
    }

    // Where the window's inside lies on the screen.
    std::pair<int, int> position(Window window)
    {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window, root_, 0, 0, &x, &y, &child);
        return {x, y};
    }

    // Drops the file at `path` on `target` as a file manager does (XDND,
    // version 5): enter, position and drop, then the file's URI handed over
    // when the window asks for it. False when the window does not take it.
    bool drop_file(Window target, const std::string& path, int timeout_ms = WAIT_TIMEOUT_MS)
    {
        Atom selection = atom("XdndSelection"), uri_list = atom("text/uri-list");
        Window source = XCreateSimpleWindow(display_, root_, 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(display_, selection, source, CurrentTime);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display_, target, root_, 40, 40, &x, &y, &child);
        send_dnd(target, source, "XdndEnter", 5L << 24, long(uri_list), 0, 0);
        send_dnd(target, source, "XdndPosition", 0, (long(x) << 16) | y, CurrentTime,
                 long(atom("XdndActionCopy")));
        send_dnd(target, source, "XdndDrop", 0, CurrentTime, 0, 0);
        std::string uri = "file://" + path + "\r\n";
        bool handed = false, finished = false;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!finished && remaining_ms(deadline) > 0) {
            if (!XPending(display_)) {
                pollfd wait = {ConnectionNumber(display_), POLLIN, 0};
                if (poll(&wait, 1, remaining_ms(deadline)) <= 0)
                    break;
            }
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == SelectionRequest && event.xselectionrequest.selection == selection) {
                const XSelectionRequestEvent& request = event.xselectionrequest;
                XChangeProperty(display_, request.requestor, request.property, uri_list, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(uri.data()), int(uri.size()));
                XEvent answer = {};
                answer.xselection.type = SelectionNotify;
                answer.xselection.requestor = request.requestor;
                answer.xselection.selection = request.selection;
                answer.xselection.target = request.target;
                answer.xselection.property = request.property;
                answer.xselection.time = request.time;
                XSendEvent(display_, request.requestor, False, NoEventMask, &answer);
                XFlush(display_);
                handed = true;
            } else if (event.type == ClientMessage && event.xclient.message_type == atom("XdndFinished")) {
                finished = true;
            }
        }
        XDestroyWindow(display_, source);
        XFlush(display_);
        return handed;
    }

    // The window's size, 0 × 0 when it is gone.
    std::pair<int, int> size(Window window)
    {
        XWindowAttributes attributes = {};
        if (!XGetWindowAttributes(display_, window, &attributes))
            return {0, 0};
        return {attributes.width, attributes.height};
    }

  private:
    static int ignore_error(Display*, XErrorEvent*) { return 0; }

    Atom atom(const char* name) { return XInternAtom(display_, name, False); }

    void send_dnd(Window target, Window source, const char* type, long a, long b, long c, long d)
    {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = atom(type);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(source);
        event.xclient.data.l[1] = a;
        event.xclient.data.l[2] = b;
        event.xclient.data.l[3] = c;
        event.xclient.data.l[4] = d;
        XSendEvent(display_, target, False, NoEventMask, &event);
        XFlush(display_);
    }

    std::vector<Window> clients()
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<Window> list;
        if (XGetWindowProperty(display_, root_, client_list_, 0, 1024, False, XA_WINDOW, &type, &format,
                               &count, &after, &data) == Success &&
            data) {
            const Window* windows = reinterpret_cast<const Window*>(data);
            list.assign(windows, windows + count);
            XFree(data);
        }
        return list;
    }

    Window find(const std::string& wanted, bool prefix)
    {
        for (Window window : clients())
            if (prefix ? title(window).rfind(wanted, 0) == 0 : title(window) == wanted)
                return window;
        return 0;
    }

    // Title and size changes of every managed window wake the waits.
    void watch_clients()
    {
        for (Window window : clients())
            XSelectInput(display_, window, PropertyChangeMask | StructureNotifyMask);
        XSync(display_, False);
    }

    bool next_event(int timeout_ms)
    {
        if (!XPending(display_)) {
            pollfd wait = {ConnectionNumber(display_), POLLIN, 0};
            if (poll(&wait, 1, timeout_ms) <= 0)
                return false;
        }
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
        }
        return true;
    }

    Display* display_ = nullptr;
    Window root_ = 0;
    Atom client_list_ = 0, wm_name_ = 0, utf8_ = 0;
};
