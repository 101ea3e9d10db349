// The debugger window KELVANEDEBUG: modeless, one instance, beside the main window. It shows
// `DebuggerState` and forwards every command to the debugger's logic; it decides nothing
// itself. Every control carries its resource id as object name ("915" the PC box, "928" the
// PC list, "958" Exec, ...).
//
// Layout: the registers group across the top, the I/O ports below it, then the PC list beside
// the Execution group, then the dump group with its two lists; sized from the font, so it
// looks right at any font size. The lists use the fixed-pitch font, extended selection, and
// show tabs expanded to columns of three characters; a double-click on the PC list or on a
// dump list asks for confirmation and copies the selected lines to the clipboard.
//
// Keys: Tab moves between the controls, Esc closes. Return acts on the box it is typed in:
// in a register box it is Confirm, in the "At" box Exec, in the dump address box Refresh, in
// the value box Modify (so bytes can be patched one after another); on a button that has the
// focus it presses that button; elsewhere it is Exec, the default button.
//
// Opening pauses the machine (before the main window records the dialog, so the pause takes
// effect); closing, by the close box or Esc, restores the earlier pause state at once, before
// the dialog is deleted. While Exec runs freely a 100 ms timer runs up to 5000 instructions a
// tick; the event loop keeps serving the dialog and the main window between ticks.
//
// The dialog shows a `DebuggerState` over a `Machine` and the `Settings`; what it asks of the
// window that opens it is in `DebuggerHooks`. That window keeps the one instance (an open one
// is brought to the front instead of opening a second) and, while the dialog is open, lets the
// machine's pause ignore every other request; the `closed` hook ends that before the dialog
// gives the pause state back.
#pragma once

#include "debugger/debugger.h"
#include "debugger/workbench.h"
#include "shell/ui_text.h"

#include <QDialog>
#include <QTimer>

#include <functional>
#include <map>

class QLineEdit;
class QListWidget;
class QCheckBox;
class QRadioButton;

struct DebuggerHooks {
    BoxFn show_box;               // the copy question (null: the default box)
    std::function<void()> closed; // closing, before the pause state is given back: forget it
    // What the devices show of the machine (tape position, terminal cursor), for the decoded
    // I/O line; null: nothing.
    std::function<std::string()> devices_text;
    // The whole system saved and restored, for going backwards; null: no going back.
    std::function<std::vector<uint8_t>()> save_state;
    std::function<bool(const std::vector<uint8_t>&)> restore_state;
};

class DebuggerDialog : public QDialog {
    Q_OBJECT
  public:
    DebuggerDialog(QWidget* parent, DebuggerState& state, Machine& machine, Settings& settings,
                   DebuggerHooks hooks);
    ~DebuggerDialog() override;

    DebuggerState& state;
    Machine& machine;
    Settings& settings;
    DebuggerHooks hooks;
    QTimer timer;
    Workbench workbench;         // breakpoint list, symbols, last writers, history, trace
    Registers registers_at_stop; // to show which registers the last run or step changed
    std::map<DebuggerControl, QWidget*> controls;                    // by resource id
    std::map<DebuggerControl, std::vector<std::string>> shown_lines; // what each list shows
    std::map<QObject*, DebuggerControl> return_targets; // box -> the button Return presses there
    bool closed = false;                                // the closing steps are done

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The dialog's views shown again from `state`.
void debugger_dialog_show(DebuggerDialog& d);
// Reads what the user typed and ticked into `state`. Address boxes take a symbol's name as
// well as hex; false when a box holds neither (it is then marked and nothing should run).
bool debugger_dialog_read(DebuggerDialog& d);
// After a command: the views, and the timer following `running` (restarted when asked).
void debugger_dialog_after(DebuggerDialog& d, bool restart);
// A list line for display: tabs expanded to the next multiple of three columns.
QString debugger_display_line(const std::string& line);
