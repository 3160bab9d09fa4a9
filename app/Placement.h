#pragma once

// Where the window sits: restored from the settings when the stored place is on the
// screen, saved as the normal (not maximised) place, and kept wholly on the screen,
// title bar and borders included.

#include <QMargins>
#include <QRect>

class QWidget;

namespace quiver {

// Where the window sits when no stored placement applies.
QRect DefaultWindowPlacement();
// wanted moved and shrunk as little as it takes to lie within available.
QRect FitInto(QRect wanted, const QRect& available);
// The window's own area (client), fitted so that with its frame around it the whole
// window lies within available.
QRect FitFrameInto(const QRect& client, const QMargins& frame, const QRect& available);

// Restores the stored placement to window before it is shown.
void RestorePlacement(QWidget& window);
// Once shown: a window whose frame reaches beyond the screen is brought onto it.
void KeepFrameOnScreen(QWidget& window);
// Stores the window's normal placement, also while it is maximised, and whether it is.
void SavePlacement(const QWidget& window);

}  // namespace quiver
