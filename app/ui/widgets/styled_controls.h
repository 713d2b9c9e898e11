#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

class QLineEdit;

#include <optional>

class QPushButton;
class QScrollArea;
class QToolButton;
class QWidget;

namespace talvoro {

// The buttons of the part-assignment page, its dialogs and the part dialog: filled in the primary colour, tonal (a light tint of it, no border),
// outlined, plain text, or text in the error colour. The icon (a Material name, may be empty) takes the text's
// colour.
enum class ButtonLook { filled, tonal, outlined, text, danger };
QPushButton* makeButton(const QString& text, const QString& icon, ButtonLook look);

// An icon button of a page, a card, a row or a dialog: no frame, a light tint of the primary colour under the
// pointer. The one look of every such button, beside the cards' and rows' buttons alike.
void styleIconButton(QToolButton* button);
// The same button in a thin frame of the border colour (the day rows' steps, a toolbar's refresh): the same tint
// under the pointer, the frame as it is.
void styleOutlinedIconButton(QToolButton* button);
// The tint under the pointer of every icon button, for one that is painted by hand (a grid's row menu).
QColor iconButtonHoverTint(const QWidget* widget);

// A label in a pixel size, weight and colour role of the set in effect.
enum class TextRole { text, muted, tableText, danger, primary };
QLabel* makeLabel(const QString& text, int pixelSize, QFont::Weight weight = QFont::Normal,
                  TextRole role = TextRole::text, QWidget* parent = nullptr);
void setLabelRole(QLabel* label, TextRole role);
// A label that paints its text on one line, cut with an ellipsis to the width it gets, and takes no room of its own
// in a row; its text and its tooltip stay the whole text.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);
    // The text, and the tooltip with it.
    void setText(const QString& text);
    QSize minimumSizeHint() const override;
    // Whether the text is wider than the label, so that it shows cut.
    bool cut() const;

protected:
    void paintEvent(QPaintEvent*) override;
};

// The same label, but its text is cut with an ellipsis to the width it gets.
QLabel* makeElidedLabel(const QString& text, int pixelSize, QFont::Weight weight = QFont::Normal,
                        TextRole role = TextRole::text, QWidget* parent = nullptr);

// The most height a dialog may take on the screen `near` is on (the primary screen without it): 92 % of the free
// height, so that its buttons stay on a small screen. None when there is no screen.
std::optional<int> dialogRoomHeight(const QWidget* near);

// Makes a shown window `height` high, within the room of dialogRoomHeight, and moves it up as far as needed to keep
// it on the screen.
void growWindowTo(QWidget* window, int height);
// Grows a shown window to the height its layout needs at its width (a longer text wraps onto more lines), within the
// screen's room; it never shrinks under the user.
void growToLayout(QWidget* window);
// Makes a shown window exactly as high as its layout needs at its width, within the screen's room, shrinking it too:
// for a window whose content has just taken its first whole form, before the user works in it.
void fitToLayout(QWidget* window);
// Makes a shown window as high as its scrolled form needs at the view's width, lower too, within the screen's room and
// never below the window's least height: a form that grew shows whole, one that gave way leaves no band. For a new
// whole state of the form (opened, loaded, a run, a failure); typing in it leaves the window as it is.
void fitToForm(QWidget* window, QScrollArea* form);
// fitToForm once the events queued now have run (the layouts have taken in the change); calls before then fit once.
void fitToFormLater(QWidget* window, QScrollArea* form);

// The width at which a field shows its placeholder whole: the text's width with the field's frame, margins and the
// icons inside it.
int placeholderFitWidth(const QLineEdit* field);

} // namespace talvoro
