#pragma once
// Marks of the start-up's steps, for the benchmark: with BREVIX_STARTUP_MARKS naming a file, each
// mark appends a line with the steady clock's time in milliseconds and the step that just ended.
// The benchmark started the process on the same clock, so the lines show where a launch's time
// goes. Without the variable a mark costs one test of a flag.
namespace brevix {

void StartupMark(const char* step);

}  // namespace brevix
