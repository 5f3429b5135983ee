// The timeline's step rules and the lines, ticks and labels that the ruler and the grids draw, computed
// without a screen so that the painters only draw what these give.
#pragma once

#include "tempo_map.h"
#include "time_units.h"

#include <span>
#include <string>
#include <vector>

namespace vensara {

// The ruler's label step in ms for a timeline of `lengthMs` drawn over `width` px.
Ms rulerStep(Ms lengthMs, double width);
// The time grid's line step in ms: never closer than 12 px. Also the snapping step without the beat grid.
double gridSpacing(Ms lengthMs, double width);

// One line of the bar and beat grid.
struct BeatLine {
    bool bar = false;
    std::size_t i = 0; // index in the tempo map's beat list
    double x = 0;

    bool operator==(const BeatLine&) const = default;
};

// The bar and beat lines at `pixelsPerMs`, thinned to 8 px apart, ordered by x.
std::vector<BeatLine> beatLines(const TempoMap& tempoMap, double pixelsPerMs);

// A ruler tick with its label.
struct RulerTick {
    double x = 0;
    std::string label;

    bool operator==(const RulerTick&) const = default;
};

// The ruler's ticks from 0 up to and including `lengthMs`, only those whose x lies in fromX … toX (the part
// of the content on screen, widened by a label's width by the caller).
std::vector<RulerTick> rulerTicks(Ms lengthMs, double width, double fromX, double toX);

// The x of each time grid line (0, s, 2s, … up to and including `lengthMs`) within fromX … toX.
std::vector<double> gridLineXs(Ms lengthMs, double width, double fromX, double toX);

// A bar or beat label of the header band.
struct BeatLabel {
    bool bar = false;
    double x = 0;
    std::string text;

    bool operator==(const BeatLabel&) const = default;
};

// The bar labels (26 px apart) and beat labels (28 px from every placed label); bar labels end in ".1" when
// any beat label was placed.
std::vector<BeatLabel> beatLabels(std::span<const BeatLine> lines, int beatsPerBar);

// One column of a waveform: a vertical line at x from y1 down to y2.
struct WaveColumn {
    double x = 0;
    double y1 = 0;
    double y2 = 0;

    bool operator==(const WaveColumn&) const = default;
};

// The columns of a clip's (minimum, maximum) peak pairs between two fractions of the clip, one pair per
// column with no averaging, each at least 1 px tall; none when there is nothing to draw.
// Only the columns covering fromX … toX are given, so that a long block costs what is on screen.
std::vector<WaveColumn> waveColumns(std::span<const float> peaks, double startFraction, double endFraction,
                                    double width, double height, double fromX, double toX);

} // namespace vensara
