// Asks an X window to close as a window manager does: a WM_PROTOCOLS client message naming WM_DELETE_WINDOW,
// sent only to a window that takes part in that protocol. Xvfb runs no window manager, and xdotool can only
// destroy a window or kill its client, which skips the program's own handling of the request.
//
// Usage: host_close_request <window id>. Exits with 0 once the message is sent.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const ReplyPtr<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

bool takesDeleteRequests(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t protocols,
                         xcb_atom_t deleteWindow) {
    const ReplyPtr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, protocols, XCB_ATOM_ATOM, 0, 32), nullptr),
        &std::free);
    if (!reply || reply->format != 32) {
        return false;
    }
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i) {
        if (atoms[i] == deleteWindow) {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    char* end = nullptr;
    const unsigned long id = argc == 2 ? std::strtoul(argv[1], &end, 0) : 0;
    if (id == 0 || *end != '\0') {
        std::fprintf(stderr, "usage: %s <window id>\n", argv[0]);
        return 2;
    }
    const auto window = static_cast<xcb_window_t>(id);
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "Cannot connect to the X display.\n");
        xcb_disconnect(connection);
        return 1;
    }
    const xcb_atom_t protocols = atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom(connection, "WM_DELETE_WINDOW");
    if (!takesDeleteRequests(connection, window, protocols, deleteWindow)) {
        std::fprintf(stderr, "The window 0x%lx does not take WM_DELETE_WINDOW requests.\n", id);
        xcb_disconnect(connection);
        return 1;
    }
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = protocols;
    message.data.data32[0] = deleteWindow;
    message.data.data32[1] = XCB_CURRENT_TIME;
    const ReplyPtr<xcb_generic_error_t> error(
        xcb_request_check(connection, xcb_send_event_checked(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                                             reinterpret_cast<const char*>(&message))),
        &std::free);
    xcb_disconnect(connection);
    if (error) {
        std::fprintf(stderr, "The close request could not be sent (X error %d).\n", error->error_code);
        return 1;
    }
    return 0;
}
