// The program's icon "kelvaneicon": a terminal screen showing a K and the cursor, over a
// keyboard. Drawn here at every size the desktop asks for; data/icons/kelvane.svg is the same
// drawing for the desktop entry.
#pragma once

#include <QIcon>

QIcon kelvane_icon();
