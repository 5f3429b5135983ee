#pragma once

#include "time_units.h"

#include <deque>
#include <string>

namespace vensara {

// What a report tells: a failure is drawn as one whatever its words.
enum class ReportKind { notice, failure };

struct ConsoleLine {
    std::string text;
    ReportKind kind = ReportKind::notice;

    bool operator==(const ConsoleLine&) const = default;
};

// The page's status line and console, newest line first.
class PageConsole {
public:
    static constexpr std::size_t kMaxReportLines = 200;
    static constexpr std::size_t kMaxCueLines = 60;

    const std::string& statusText() const { return m_statusText; }
    const std::deque<ConsoleLine>& lines() const { return m_lines; }

    // A report: the status line, and a console line stamped with the playhead's time.
    void report(const std::string& text, Ms positionMs, ReportKind kind = ReportKind::notice);
    // The status line alone.
    void setStatus(std::string text) { m_statusText = std::move(text); }
    // The line of a cue that was played.
    void addCueLine(std::string line);
    void clear() { m_lines.clear(); }

private:
    void insert(ConsoleLine line, std::size_t cap);

    std::string m_statusText = "Ready. Add cues or press Play to start the timeline.";
    std::deque<ConsoleLine> m_lines;
};

} // namespace vensara
