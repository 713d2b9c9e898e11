#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QLineEdit;
class QPushButton;

namespace talvoro {

class WrapLayout;

// How the work-order toolbar holds on one line at a given width.
struct ToolbarFit {
    int searchWidth = 0;
    int gap = 0;
    bool wordless = false; // the export buttons show only their icons
    friend bool operator==(const ToolbarFit&, const ToolbarFit&) = default;
};

// Widths of the toolbar's items at their full form.
struct ToolbarWidths {
    int fixed = 0;        // every item but the search field and the export buttons
    int items = 0;        // how many items the row holds
    int worded = 0;       // the export buttons with their words
    int wordless = 0;     // the export buttons with their icons alone
    int searchWanted = 0; // the search field's width with its placeholder whole
};

inline constexpr int kToolbarSearchWidth = 240;
inline constexpr int kToolbarSearchMinWidth = 180;
inline constexpr int kToolbarGap = 12;
inline constexpr int kToolbarMinGap = 8;

// Free room widens the search field up to the width its placeholder wants. Short of room, the gaps and then the
// search field give way first, then the export buttons drop their words; when even that does not fit one line, the
// full row wraps.
ToolbarFit fitToolbar(int available, const ToolbarWidths& widths);

// Applies fitToolbar to a toolbar whenever its width changes. The export buttons keep their words as tooltip and
// accessible name while they show only their icons.
class OrdersToolbarFit : public QObject {
public:
    OrdersToolbarFit(QWidget* toolbar, WrapLayout* layout, QLineEdit* search, QList<QPushButton*> exports);

    ToolbarFit current() const { return m_current; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit(int width);
    void showWords(qsizetype index, bool words);

    QWidget* m_toolbar;
    WrapLayout* m_layout;
    QLineEdit* m_search;
    QList<QPushButton*> m_exports;
    QStringList m_words;
    QList<int> m_wordedWidths;
    QList<int> m_wordlessWidths;
    ToolbarFit m_current{kToolbarSearchWidth, kToolbarGap, false};
};

} // namespace talvoro
