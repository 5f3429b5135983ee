#pragma once

#include "time_units.h"

#include <deque>
#include <string>

namespace vensara {

// The page's status line and console, newest line first.
class PageConsole {
public:
    static constexpr std::size_t kMaxReportLines = 200;
    static constexpr std::size_t kMaxCueLines = 60;

    const std::string& statusText() const { return m_statusText; }
    const std::deque<std::string>& lines() const { return m_lines; }

    // A report: the status line, and a console line stamped with the playhead's time.
    void report(const std::string& text, Ms positionMs);
    // The status line alone.
    void setStatus(std::string text) { m_statusText = std::move(text); }
    // The line of a cue that was played.
    void addCueLine(std::string line);
    void clear() { m_lines.clear(); }

private:
    void insert(std::string line, std::size_t cap);

    std::string m_statusText = "Ready. Add cues or press Play to start the timeline.";
    std::deque<std::string> m_lines;
};

} // namespace vensara
