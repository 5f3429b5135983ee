#include "qt_engine.h"

#include "utf8_path.h"

namespace vensara::embedding {

std::filesystem::path projectPath(const char* path) {
    return platform::pathFromUtf8(path ? path : "");
}

// A top-level widget of its own, which the host shows itself.
std::unique_ptr<QWidget> makeView(int width, int height) {
    auto view = std::make_unique<QWidget>();
    view->resize(width, height);
    return view;
}

void* nativeWindow(QWidget& view) {
    return &view;
}

} // namespace vensara::embedding
