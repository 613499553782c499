// The rules of a time entry that need no database: clock times "HH:MM" within one day and the
// worked minutes of an attendance with its break. The stored operations are in the personnel
// store (storage/personnel_store.h). Pure functions; thread-safe.
//
//   minutes_of_day("08:30")                 -> 510
//   worked_time("08:00", "16:30", "30")     -> {.break_minutes = 30, .duration_minutes = 480}
#pragma once

#include <optional>
#include <string_view>

namespace kontavia {

// The minutes since midnight of exactly "HH:MM" with ASCII digits from "00:00" to "23:59";
// nullopt for anything else ("7:30", "24:00", "08:60").
std::optional<int> minutes_of_day(std::string_view text);

struct WorkedTime {
    int break_minutes;
    // The attendance from start to end minus the break; at least 1.
    int duration_minutes;
};

// The break and worked minutes of an attendance from `start_time` to `end_time` on one day.
// `break_text` is the trimmed break in whole minutes ("" counts as 0). Throws AccountingError:
//   - a time that is no "HH:MM" within the day: "Arbeitsbeginn oder Arbeitsende ist ungültig.";
//   - the end not after the start: "Das Arbeitsende muss nach dem Arbeitsbeginn liegen.";
//   - a break that is no whole number: "Die Pausenzeit ist ungültig.";
//   - a break that is negative or not shorter than the attendance:
//     "Die Pausenzeit muss kürzer als die Anwesenheitszeit sein.".
WorkedTime worked_time(std::string_view start_time, std::string_view end_time,
                       std::string_view break_text);

}  // namespace kontavia
