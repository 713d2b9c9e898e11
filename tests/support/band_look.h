#pragma once

#include <QList>
#include <QStringList>

class QDialog;
class QWidget;

namespace talvoro::test {

// The empty band between a dialog's last visible content and its row of buttons `row`, when it is higher than the
// layouts between them make it: their spacing, their margins and fixed spacers, no stretch. Content is what a user
// sees: a visible widget that is not stretched past what its own layout needs and its least height (a stretched one
// is looked into), a widget hidden with its room kept, and, in a scroll area without a frame, what its content shows
// in its view (not the view itself). Listed as the dialog's class, the band's height and what it allows, and the widget above it.
QStringList emptyBandAboveButtons(QDialog* dialog, const QList<QWidget*>& row);

} // namespace talvoro::test
