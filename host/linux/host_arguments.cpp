/*
 * Turns the raw command line into UTF-8 strings, decoding each argument through a QString.
 */
#include "host_arguments.h"

#include <QByteArrayView>
#include <QStringDecoder>

namespace vensara::host {

std::vector<std::string> argumentsAsUtf8(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        // A new decoder for each argument, so that the error state of one cannot blank those after
        // it.
        QStringDecoder decoder(QStringDecoder::System);
        const QString text = decoder(QByteArrayView(argv[i]));
        arguments.push_back(decoder.hasError() ? std::string() : text.toStdString());
    }
    return arguments;
}

} // namespace vensara::host
