// Reads a rectangle of the X screen as 8-bit RGB, row by row, to the standard output. ImageMagick's import
// grabs the whole server while it reads, which stalls every other client for as long, the program under test
// among them; this reads the screen as any client may, without a grab.
//
// Usage: host_screen_pixels <x> <y> <width> <height>. Exits with 0 once every pixel is written.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <x> <y> <width> <height>\n", argv[0]);
        return 2;
    }
    const auto number = [&](int i) { return static_cast<int>(std::strtol(argv[i], nullptr, 10)); };
    const int x = number(1), y = number(2), width = number(3), height = number(4);
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "The rectangle is empty.\n");
        return 2;
    }
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "Cannot connect to the X display.\n");
        xcb_disconnect(connection);
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i) {
        xcb_screen_next(&screens);
    }
    const xcb_screen_t* screen = screens.data;
    const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root,
                                          static_cast<int16_t>(x), static_cast<int16_t>(y),
                                          static_cast<uint16_t>(width), static_cast<uint16_t>(height), ~0u),
                            nullptr),
        &std::free);
    // A depth-24 screen in Z format holds each pixel in 32 bits, blue first.
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (!image || image->depth != 24 ||
        static_cast<std::size_t>(xcb_get_image_data_length(image.get())) != 4 * pixels) {
        std::fprintf(stderr, "The screen could not be read as 24-bit colour.\n");
        xcb_disconnect(connection);
        return 1;
    }
    const std::uint8_t* data = xcb_get_image_data(image.get());
    std::vector<std::uint8_t> rgb(3 * pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
        rgb[3 * i] = data[4 * i + 2];
        rgb[3 * i + 1] = data[4 * i + 1];
        rgb[3 * i + 2] = data[4 * i];
    }
    xcb_disconnect(connection);
    return std::fwrite(rgb.data(), 1, rgb.size(), stdout) == rgb.size() ? 0 : 1;
}
