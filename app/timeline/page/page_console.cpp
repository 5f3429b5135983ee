#include "page_console.h"

#include "sequence.h"

namespace vensara {

void PageConsole::report(const std::string& text, Ms positionMs, ReportKind kind) {
    m_statusText = text;
    insert({"[" + timecode(positionMs) + "] " + text, kind}, kMaxReportLines);
}

void PageConsole::addCueLine(std::string line) {
    insert({std::move(line)}, kMaxCueLines);
}

// One line goes per insert, so a console that a burst of reports filled shrinks back gradually.
void PageConsole::insert(ConsoleLine line, std::size_t cap) {
    m_lines.push_front(std::move(line));
    if (m_lines.size() > cap) {
        m_lines.pop_back();
    }
}

} // namespace vensara
