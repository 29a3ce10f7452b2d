#pragma once
// The chart of a comparison: one bar per document, both on the scale of the longer one, the
// stretches without a counterpart drawn on the bars in their block's colour, connectors joining
// the stretches that match, and a bracket beside each bar for the part its view shows.
#include "commands/compare.h"

#include <corvel/geometry.h>
#include <corvel/graphics.h>

#include <cstdint>

// The id of the chart window in the frame's client canvas.
inline constexpr unsigned long WID_COMPARECHART = 32777;

// The part of a document its view shows: the lines above it and the lines shown.
struct ChartBracket {
  int top = 0, rows = 0;
};

// Paints the chart into `size` with its bars from `barTop` down `barHeight` pixels; `colours`
// are the eight colour codes of the comparison settings.
void paintcomparechart(corvel::IGraphicContext& gc, corvel::ISize size, const gfc::Matching& m,
                       const uint8_t colours[8], int barTop, int barHeight,
                       const ChartBracket brackets[2]);
