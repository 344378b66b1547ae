/*
 * Takes measurements in turns, pass after pass, until one finds them all done; each turn must
 * therefore bring its measurement closer to done.
 */
#include "bench/turns.h"

bool take_round(const std::vector<measurement_turns>& measurements, const turn_watch& watch) {
    bool took = false;
    for (const measurement_turns& m : measurements) {
        if (m.done()) continue;
        if (watch) watch(m);
        m.turn();
        took = true;
    }
    return took;
}

void take_rounds(const std::vector<measurement_turns>& measurements, const turn_watch& watch) {
    while (take_round(measurements, watch)) {
    }
}
