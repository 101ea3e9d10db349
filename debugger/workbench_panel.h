// The debugger window's workbench panel: the breakpoint list, step out and run to a line,
// symbols, the last writer of the dump address, the stopwatch, the trace and the decoded I/O
// page. A view over `Workbench`; every decision is the workbench's or the run control's.
//
// Controls are named for tests: "bp-list", "bp-kind", "bp-range", "bp-condition",
// "bp-ignore", "bp-add", "bp-remove", "bp-error", "step-out", "run-to", "step-back",
// "step-back-over", "run-back", "history", "written-by",
// "go-writer", "stopwatch", "stopwatch-reset", "trace-count", "trace", "load-symbols",
// "add-label", "io-decoded".
#pragma once

#include <QGroupBox>

class DebuggerDialog;

// Builds the panel (texts in the settings' language).
QGroupBox* build_workbench_panel(DebuggerDialog& d);
// Its views shown again.
void show_workbench_panel(DebuggerDialog& d);
