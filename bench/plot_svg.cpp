/*
 * Writes the chart as SVG text in one forward pass, so each size and position is worked out before
 * the element that needs it. write_plot adds up panel_height to fix the page height, then steps
 * down the page by the same heights as it calls draw_panel. draw_panel goes over its coders twice,
 * first to find the range of both axes and then to draw. Later elements cover earlier ones, so
 * grid lines and references come before the bars. Groups are opened and closed by different print
 * calls, whose order must therefore be kept.
 */
#include "bench/plot_svg.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <fmt/ostream.h>
#include <string>
#include <vector>

namespace {

// Layout, in SVG user units (pixels).
constexpr double WIDTH = 1000;
// Names are anchored at their end, so long ones grow to the left, away from the bars.
constexpr double NAME_RIGHT = 92;                     // coder names end here
// The gap from 560 to LOSS_LEFT leaves room for the figure printed to the right of each bar.
constexpr double CYCLES_LEFT = 100, CYCLES_RIGHT = 560;
constexpr double LOSS_LEFT = 660, LOSS_RIGHT = 860;
// One coder takes 2 * 8 + 2 + 7 = 25 units of height.
constexpr double BAR = 8, BAR_GAP = 2, CODER_GAP = 7;  // two bars a coder
// The head holds the panel's title and the memcpy label, the foot the tick labels and the axis
// captions.
constexpr double PANEL_HEAD = 34, PANEL_FOOT = 34;
// The head must clear the title, the legend and two lines of notes, the last of which has its
// baseline at 84.
constexpr double PAGE_HEAD = 92, PAGE_FOOT = 30;

// Told apart in grey and by most colour-blind readers.
constexpr const char* MODEL_COLOUR = "#c8c8c8";
constexpr const char* ENCODE_COLOUR = "#0072B2";
constexpr const char* DECODE_COLOUR = "#D55E00";
constexpr const char* LOSS_COLOUR = "#009E73";

// Fit for element text and for attributes in double quotes. Working character by character keeps
// the & of an inserted entity from being escaped again: "a<b" becomes "a&lt;b".
std::string escaped(const std::string& s) {
    std::string e;
    for (char c : s) {
        switch (c) {
            case '&': e += "&amp;"; break;
            case '<': e += "&lt;"; break;
            case '>': e += "&gt;"; break;
            case '"': e += "&quot;"; break;
            default: e += c;
        }
    }
    return e;
}

// A tick step of 1, 2 or 5 times a power of ten, about span / 5.
double tick_step(double span) {
    // span must be above 0 for the logarithm; nice_axis sees to that. A span of 23 gives raw 4.6
    // and power 1, and 5 is the first multiple to reach it.
    const double raw = span / 5;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0}) {
        if (m * power >= raw) return m * power;
    }
    // Reached when raw is more than 5 times the power: a span of 40 gives raw 8 and so a step of
    // 10.
    return 10 * power;
}

// A horizontal axis over [lo, hi], widened to whole ticks, mapped onto [left, right].
struct axis {
    // x() does not clamp: a value outside [lo, hi] lands outside [left, right]. hi must differ
    // from lo.
    double lo, hi, step, left, right;
    double x(double v) const { return left + (v - lo) / (hi - lo) * (right - left); }
};

// For 0 to 23 the step is 5 and the axis runs from 0 to 25; for -3 to 20 it runs from -5 to 20.
axis nice_axis(double lo, double hi, double left, double right) {
    // An empty range would give a span of 0, which breaks both the logarithm in tick_step and the
    // division in axis::x.
    if (hi <= lo) hi = lo + 1;
    const double step = tick_step(hi - lo);
    return {std::floor(lo / step) * step, std::ceil(hi / step) * step, step, left, right};
}

// Enough decimals to tell neighbouring ticks apart: 0 for a step of 5, 1 for 0.2, 2 for 0.05. The
// 1e-9 keeps a rounding error in the logarithm from adding a decimal to steps such as 0.01.
int decimals_for(double step) { return step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9)); }

void draw_ticks(std::ostream& out, const axis& a, double top, double bottom) {
    const int decimals = decimals_for(a.step);
    // Repeated addition drifts, so v may end slightly above a.hi; the half step of slack keeps the
    // last tick without letting another one in.
    for (double v = a.lo; v <= a.hi + a.step / 2; v += a.step) {
        fmt::print(out, R"svg(<line x1="{0:.1f}" y1="{1:.1f}" x2="{0:.1f}" y2="{2:.1f}" stroke="#e3e3e3"/>)svg"
                        R"svg(<text x="{0:.1f}" y="{3:.1f}" text-anchor="middle" font-size="11">{4:.{5}f}</text>
)svg",
                   a.x(v), top, bottom, bottom + 13, v, decimals);
    }
}

// A figure that does not exist counts as 0, which gives a bar of no width.
double per_byte(const input_result& r, double cycles) { return cycles_per_input_byte(r.length, cycles).value_or(0); }

// One direction of one coder: the model's share, the coder's own, and what
// the full run measured.
struct split_bar {
    // The three come from separate measurements, so model + own need not equal full; the distance
    // between the bar's end and the tick shows the difference.
    double model, own, full;
};

// The model's share comes from the input, so it is the same for each coder in a panel; the other
// two are the coder's own.
split_bar encode_bar(const input_result& r, const coder_measurement& m) {
    return {per_byte(r, r.model.encode.median_cycles), per_byte(r, m.alone_encode.median_cycles),
            per_byte(r, m.encode.median_cycles)};
}

split_bar decode_bar(const input_result& r, const coder_measurement& m) {
    return {per_byte(r, r.model.decode.median_cycles), per_byte(r, m.alone_decode.median_cycles),
            per_byte(r, m.decode.median_cycles)};
}

void draw_split_bar(std::ostream& out, const axis& a, double y, const split_bar& b, const char* colour,
                    const char* direction) {
    // The title child is what viewers show as a tooltip. This group stays open until the number at
    // the end of the function.
    fmt::print(out, R"svg(<g class="bar" data-direction="{}" data-model="{:.2f}" data-own="{:.2f}" data-full="{:.2f}">)svg"
                    R"svg(<title>{}: model {:.1f} + coder {:.1f} cycles/B; full run {:.1f}</title>)svg",
               direction, b.model, b.own, b.full, direction, b.model, b.own, b.full);
    fmt::print(out, R"svg(<rect x="{:.1f}" y="{:.1f}" width="{:.1f}" height="{}" fill="{}"/>)svg", a.x(0), y,
               a.x(b.model) - a.x(0), BAR, MODEL_COLOUR);
    // Starts where the grey part ends, so the right edge stands at model + own.
    fmt::print(out, R"svg(<rect x="{:.1f}" y="{:.1f}" width="{:.1f}" height="{}" fill="{}"/>)svg", a.x(b.model), y,
               a.x(b.model + b.own) - a.x(b.model), BAR, colour);
    fmt::print(out, R"svg(<line x1="{0:.1f}" y1="{1:.1f}" x2="{0:.1f}" y2="{2:.1f}" stroke="black" stroke-width="2"/>)svg",
               a.x(b.full), y - 2, y + BAR + 2);
    // Placed beyond the bar's end or the tick, whichever lies further right, so that it covers
    // neither.
    fmt::print(out, R"svg(<text x="{:.1f}" y="{:.1f}" font-size="10" fill="#333">{:.1f}</text></g>)svg",
               std::max(a.x(b.full), a.x(b.model + b.own)) + 4, y + BAR - 0.5, b.own);
}

// Must agree with how far draw_panel moves y per coder. Four coders take 34 + 4 * 25 + 34 = 168
// units.
double panel_height(const input_result& r) {
    return PANEL_HEAD + static_cast<double>(r.coders.size()) * (2 * BAR + BAR_GAP + CODER_GAP) + PANEL_FOOT;
}

// total only suppresses the ppm figure; everything else is drawn as for a single input.
void draw_panel(std::ostream& out, const input_result& r, bool total, double top) {
    const double bars_top = top + PANEL_HEAD;
    const double bars_bottom = top + panel_height(r) - PANEL_FOOT + 2;
    // Starting from memcpy's figure keeps its reference line on the axis even if it exceeds all
    // the bars.
    double cycles_hi = per_byte(r, r.copy.median_cycles);
    // Both start at 0 so that the axis includes the zero line the loss bars grow from; a coder
    // below the ideal extends it to the left.
    double loss_lo = 0, loss_hi = 0;
    for (const coder_measurement& m : r.coders) {
        // The axis has to hold the end of the bar as well as the tick, and either may be the
        // larger.
        for (const split_bar& b : {encode_bar(r, m), decode_bar(r, m)}) cycles_hi = std::max({cycles_hi, b.full, b.model + b.own});
        loss_lo = std::min(loss_lo, loss_bits(m.container_bytes, r.ideal_bits));
        loss_hi = std::max(loss_hi, loss_bits(m.container_bytes, r.ideal_bits));
    }
    // The margin keeps the longest bar off the axis end: a maximum of exactly 20 becomes 20.4,
    // which widens the axis to 25 instead of 20.
    const axis cycles = nice_axis(0, cycles_hi * 1.02, CYCLES_LEFT, CYCLES_RIGHT);
    const axis loss = nice_axis(loss_lo, loss_hi * 1.05, LOSS_LEFT, LOSS_RIGHT);

    fmt::print(out, R"svg(<g class="panel" data-input="{}">
<text x="8" y="{:.1f}" font-weight="bold">{}</text><text x="{}" y="{:.1f}" fill="#444" font-size="12">{:.3f} MB, {} intervals, ideal {:.0f} bits</text>
)svg",
               escaped(r.name), top + 16, escaped(r.name), CYCLES_LEFT + 200, top + 16,
               static_cast<double>(r.length) / 1e6, r.intervals, r.ideal_bits);
    draw_ticks(out, cycles, bars_top - 4, bars_bottom);
    draw_ticks(out, loss, bars_top - 4, bars_bottom);

    // The model alone and memcpy, in each direction where they differ.
    const double model_enc = per_byte(r, r.model.encode.median_cycles), model_dec = per_byte(r, r.model.decode.median_cycles);
    fmt::print(out, R"svg(<g class="reference" data-reference="model"><title>model alone: encode {0:.1f}, decode {1:.1f} cycles/B</title>)svg"
                    R"svg(<line x1="{2:.1f}" y1="{4:.1f}" x2="{2:.1f}" y2="{5:.1f}" stroke="{6}" stroke-dasharray="3 2"/>)svg"
                    R"svg(<line x1="{3:.1f}" y1="{4:.1f}" x2="{3:.1f}" y2="{5:.1f}" stroke="{7}" stroke-dasharray="3 2"/></g>
)svg",
               model_enc, model_dec, cycles.x(model_enc), cycles.x(model_dec), bars_top - 4, bars_bottom, ENCODE_COLOUR,
               DECODE_COLOUR);
    const double copy = per_byte(r, r.copy.median_cycles);
    fmt::print(out, R"svg(<g class="reference" data-reference="memcpy"><line x1="{0:.1f}" y1="{1:.1f}" x2="{0:.1f}" y2="{2:.1f}" stroke="black" stroke-dasharray="1 2"/>)svg"
                    R"svg(<text x="{3:.1f}" y="{4:.1f}" font-size="10" fill="#444">memcpy {5:.2f}</text></g>
)svg",
               cycles.x(copy), bars_top - 4, bars_bottom, cycles.x(copy) + 3, bars_top - 6, copy);

    double y = bars_top;
    for (const coder_measurement& m : r.coders) {
        const double bits = loss_bits(m.container_bytes, r.ideal_bits);
        // Without a ppm value the label below shows the bits alone.
        const std::optional<double> ppm = total ? std::nullopt : loss_ppm(m.container_bytes, r.ideal_bits);
        fmt::print(out, R"svg(<g class="coder" data-coder="{}" data-loss-bits="{:.1f}"><text x="{}" y="{:.1f}" text-anchor="end">{}</text>)svg",
                   escaped(m.coder), bits, NAME_RIGHT, y + BAR + 4, escaped(m.coder));
        draw_split_bar(out, cycles, y, encode_bar(r, m), ENCODE_COLOUR, "encode");
        draw_split_bar(out, cycles, y + BAR + BAR_GAP, decode_bar(r, m), DECODE_COLOUR, "decode");
        const double x0 = loss.x(0), x1 = loss.x(bits);
        // A rect cannot have a negative width. For a negative loss x1 lies left of x0, so the bar
        // starts at x1 and its width is the absolute difference. Its height of 14, set 2 units
        // down, centres it on the 18 units of the two cycle bars.
        fmt::print(out, R"svg(<rect x="{:.1f}" y="{:.1f}" width="{:.1f}" height="{}" fill="{}"/>)svg"
                        R"svg(<text x="{:.1f}" y="{:.1f}" font-size="11">{:.1f}{}</text></g>
)svg",
                   std::min(x0, x1), y + 2, std::fabs(x1 - x0), 2 * BAR + BAR_GAP - 4, LOSS_COLOUR,
                   std::max(x0, x1) + 4, y + BAR + 4, bits, ppm ? fmt::format(" ({:.1f} ppm)", *ppm) : "");
        y += 2 * BAR + BAR_GAP + CODER_GAP;
    }
    // Also closes the panel's group, opened with the title.
    fmt::print(out, R"svg(<text x="{:.1f}" y="{:.1f}" text-anchor="middle" font-size="11" fill="#444">cycles per input byte</text>)svg"
                    R"svg(<text x="{:.1f}" y="{:.1f}" text-anchor="middle" font-size="11" fill="#444">loss over the ideal, bits</text></g>
)svg",
               (CYCLES_LEFT + CYCLES_RIGHT) / 2, bars_bottom + 27, (LOSS_LEFT + LOSS_RIGHT) / 2, bars_bottom + 27);
}

}  // namespace

void write_plot(std::ostream& out, const bench_results& results) {
    std::vector<const input_result*> panels;
    for (const input_result& r : results.inputs) panels.push_back(&r);
    const bool with_total = results.inputs.size() > 1;  // one input is its own total
    if (with_total) panels.push_back(&results.total);
    // Needed before anything is written, because the root element carries it. Two panels of four
    // coders make 92 + 30 + 2 * 168 = 458.
    double height = PAGE_HEAD + PAGE_FOOT;
    for (const input_result* r : panels) height += panel_height(*r);

    fmt::print(out, R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="{0}" height="{1:.0f}" viewBox="0 0 {0} {1:.0f}" font-family="DejaVu Sans, Verdana, sans-serif" font-size="12">
<rect width="100%" height="100%" fill="white"/>
<text x="8" y="24" font-size="17" font-weight="bold">What each coder costs beyond the model, and what it loses</text>
)svg",
               WIDTH, height);
    // The legend: the two parts of a bar, the tick, and the references.
    const double ly = 44;
    fmt::print(out, R"svg(<g class="legend" font-size="12">)svg"
                    R"svg(<rect x="8" y="{0}" width="22" height="{1}" fill="{2}"/><text x="34" y="{3}">model alone</text>)svg"
                    R"svg(<rect x="130" y="{0}" width="22" height="{1}" fill="{4}"/><text x="156" y="{3}">coder alone, encode</text>)svg"
                    R"svg(<rect x="290" y="{0}" width="22" height="{1}" fill="{5}"/><text x="316" y="{3}">coder alone, decode</text>)svg"
                    R"svg(<line x1="460" y1="{6}" x2="460" y2="{7}" stroke="black" stroke-width="2"/><text x="466" y="{3}">full run as measured</text>)svg"
                    R"svg(<rect x="{8}" y="{0}" width="22" height="{1}" fill="{9}"/><text x="{10}" y="{3}">bits over the ideal (ppm of it)</text></g>
)svg",
               ly, BAR, MODEL_COLOUR, ly + BAR, ENCODE_COLOUR, DECODE_COLOUR, ly - 2, ly + BAR + 2, LOSS_LEFT, LOSS_COLOUR,
               LOSS_LEFT + 26);
    fmt::print(out, R"svg(<text x="8" y="{}" font-size="11" fill="#444">Bars: median cycles per input byte, the model's share grey; the number is the coder's own. Dashed: the model alone (encode, decode); dotted: memcpy.</text>
<text x="8" y="{}" font-size="11" fill="#444">Loss: payload bits less the information content of the model's intervals (sum of log2(tot / freq)); ppm per input only.</text>
)svg",
               ly + 26, ly + 40);
    double top = PAGE_HEAD;
    for (size_t i = 0; i < panels.size(); ++i) {
        if (i != 0) fmt::print(out, R"svg(<line x1="8" y1="{0:.1f}" x2="{1}" y2="{0:.1f}" stroke="#bbb"/>)svg" "\n", top, WIDTH - 8);
        // The total was added last, so only the last panel can be it, and only when there are
        // several inputs.
        draw_panel(out, *panels[i], with_total && i + 1 == panels.size(), top);
        top += panel_height(*panels[i]);
    }
    const machine_facts& m = results.machine;
    // Escaped after formatting, so that markup characters in any of the machine's strings are
    // covered.
    fmt::print(out, R"svg(<text x="8" y="{:.0f}" fill="#666" font-size="11">{}</text>
</svg>
)svg",
               height - 12, escaped(fmt::format("{}; TSC {:.3f} GHz; {}; {}", m.cpu, m.tsc_hz / 1e9, m.compiler, m.flags)));
}
