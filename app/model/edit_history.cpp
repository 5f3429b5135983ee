#include "edit_history.h"

#include "json_text.h"

#include <nlohmann/json.hpp>

namespace vensara {
namespace {

// The signature of a whole song can run to megabytes, and two hundred snapshots each holding one would
// cost far more than the shared lists they describe. Two signatures are equal exactly when their parts'
// encodings are equal one by one, so the parts are compared instead, and a cue is encoded only when it is
// neither the very same value nor equal field by field (cue fields hold no floating-point value, so equal
// fields always encode alike). Recording after a typical edit then encodes the one changed cue twice.
bool sameCues(const CueList& a, const CueList& b) {
    if (a.sameAs(b)) {
        return true;
    }
    if (a.size() != b.size()) {
        return false;
    }
    auto left = a.begin();
    for (auto right = b.begin(); right != b.end(); ++left, ++right) {
        if (!(*left == *right) && json::dump(left->toJson()) != json::dump(right->toJson())) {
            return false;
        }
    }
    return true;
}

std::string laneSignature(const TimelineLane& lane) {
    Json form = lane.toJson();
    form["collapsed"] = false;
    form.erase("height");
    return json::dump(form);
}

// Lanes are few, and their doubles (0.0 and -0.0, say) may compare equal yet encode differently, so they
// are always compared by encoding.
bool sameLanes(const LaneList& a, const LaneList& b) {
    if (a.size() != b.size()) {
        return false;
    }
    auto left = a.begin();
    for (auto right = b.begin(); right != b.end(); ++left, ++right) {
        if (laneSignature(*left) != laneSignature(*right)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool sameEditableState(const SongEdit& a, const SongEdit& b) {
    return a.bpm == b.bpm && a.metronome == b.metronome && a.beatsPerBar == b.beatsPerBar &&
           a.beatUnit == b.beatUnit && a.chosenDuration == b.chosenDuration &&
           Json(a.metronomeVolume).dump() == Json(b.metronomeVolume).dump() && sameLanes(a.lanes, b.lanes) &&
           sameCues(a.cues, b.cues);
}

bool EditHistory::record(SongEdit edit) {
    if (!m_current) {
        m_current = std::move(edit);
        return false;
    }
    if (sameEditableState(edit, *m_current)) {
        return false;
    }
    m_undoStack.push_back(std::move(*m_current));
    if (m_undoStack.size() > kLimit) {
        m_undoStack.pop_front();
    }
    m_current = std::move(edit);
    m_redoStack.clear();
    return true;
}

std::optional<SongEdit> EditHistory::undo() {
    if (m_undoStack.empty()) {
        return std::nullopt;
    }
    m_redoStack.push_back(std::move(*m_current));
    m_current = std::move(m_undoStack.back());
    m_undoStack.pop_back();
    return m_current;
}

std::optional<SongEdit> EditHistory::redo() {
    if (m_redoStack.empty()) {
        return std::nullopt;
    }
    // Redo brings back steps that were within the bound before, so it does not drop any.
    m_undoStack.push_back(std::move(*m_current));
    m_current = std::move(m_redoStack.back());
    m_redoStack.pop_back();
    return m_current;
}

void EditHistory::reset(SongEdit edit) {
    m_undoStack.clear();
    m_redoStack.clear();
    m_current = std::move(edit);
}

std::optional<std::string> EditHistory::undoLabel() const {
    if (m_undoStack.empty()) {
        return std::nullopt;
    }
    return m_current->label;
}

std::optional<std::string> EditHistory::redoLabel() const {
    if (m_redoStack.empty()) {
        return std::nullopt;
    }
    return m_redoStack.back().label;
}

} // namespace vensara
