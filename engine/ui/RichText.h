#pragma once
// The rich-text subset of labels:
//   <b>...</b>                 bold
//   <size=40>...</size>        font size in canvas units; <size=+8> / <size=-4> relative
//   <color=#rrggbb>...</color> colour (also #rrggbbaa)
// Tags nest. Anything else in angle brackets is shown as written. The entities &lt; &gt; and &amp;
// stand for < > and &, which is how EscapeRichText keeps a player's typed name from acting as
// markup.

#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Text.h"

namespace eng {

std::vector<TextRun> ParseRichText(std::string_view markup, const TextRun& base);
// The text as plain runs, with no markup read.
std::vector<TextRun> PlainText(std::string_view text, const TextRun& base);
// Text that shows exactly as typed inside a rich-text label.
std::string EscapeRichText(std::string_view text);

}  // namespace eng
