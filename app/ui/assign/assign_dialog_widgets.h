#pragma once

#include <QColor>
#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLineEdit;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;
class QPushButton;
class QToolButton;

namespace talvoro {

// The colour of a part (stored or derived from its id).
QColor partQColor(std::optional<qint64> stored, const QString& partId);

// The small upper-case heading of the assignment dialogs.
QLabel* sectionTitle(const QString& text, QWidget* parent);
// A 10 × 10 rounded square of the colour.
QWidget* swatch(const QColor& colour, QWidget* parent);
// The dialog's bold heading.
QLabel* dialogHeading(const QString& text, QWidget* parent);
// The recompute's thin bar (0 to 1000) and the semibold error line in the scheme's error colour.
QProgressBar* recomputeBar(QWidget* parent);
QLabel* errorLine(QWidget* parent);
// Progress reports to a dialog that may be gone when they arrive.
template <typename Dialog>
std::function<void(double)> progressTo(QPointer<Dialog> dialog)
{
    return [dialog](double share) {
        if (dialog)
            dialog->showProgress(share);
    };
}

// The dialogs' form: a column 720 wide in a scroll area of the given least height. The caller puts the scroll
// area into its layout after filling the column.
inline constexpr int kDialogFormWidth = 720;
struct DialogForm {
    QScrollArea* scroll = nullptr;
    QWidget* form = nullptr;
    QVBoxLayout* column = nullptr;
};
DialogForm dialogForm(QWidget* dialog, int minimumHeight);

// The end of the form: the recompute bar with its line "Saatlik özetler yeniden hesaplanıyor..." and the error
// line, then the stretch; `show` sets them from the progress (none, or an error: hidden) and the error (none: hidden), and
// scrolls a new error into view: it stands below the fold of a long form. A `settled` message (what failed has been
// mended since) takes the muted colour.
struct RecomputeLines {
    QScrollArea* scroll = nullptr;
    QProgressBar* bar = nullptr;
    QLabel* text = nullptr;
    QLabel* error = nullptr;
    void show(std::optional<double> progress, const std::optional<QString>& message, bool settled = false) const;
};
RecomputeLines addRecomputeLines(const DialogForm& form);

// Makes the button as wide as the widest of its labels from the opening: the count a part or a range brings to its
// label moves neither it nor the button beside it.
void keepWidthForLabels(QPushButton* button, const QStringList& labels);

// A row of the part lists, tinted with the primary colour when chosen.
QWidget* partListRow(QWidget* parent, bool chosen);
// The check mark that ends the chosen row.
QLabel* chosenMark(QWidget* row);

// A checkable choice chip; the chosen one is filled with the primary colour.
QPushButton* choiceChip(const QString& text, QWidget* parent);
// A muted label line.
QLabel* mutedText(const QString& text, QWidget* parent, int pixelSize = 12);
// Label 110 wide in the muted colour, then the value in semibold.
QWidget* infoRow(const QString& label, const QString& value, QWidget* parent);

// The date picker, then the 24-hour time picker, as the range fields' calendar button opens them. The result is
// the chosen day at the chosen hour and minute with the seconds of `initial`; none when either was cancelled or
// `alive` turned false meanwhile.
struct PickBounds {
    QDateTime initial;
    QDate first;
    QDate last;
};
void pickDateTime(QWidget* parent, PickBounds bounds, std::function<void(QDateTime)> done);

// A range field: label, one-line field with the hint and a calendar button ("Takvimden seç").
class RangeField : public QWidget {
    Q_OBJECT
public:
    RangeField(const QString& label, QWidget* parent);
    QLineEdit* edit() const { return m_edit; }
    QToolButton* calendarButton() const { return m_button; }
    // Sets the text without reporting an edit.
    void setTextQuietly(const QString& text);
    // Opens the pickers (see pickDateTime) over the dialog; a chosen time becomes the text and is reported as an
    // edit, unless the dialog has closed meanwhile.
    void pickWithin(QWidget* dialog, const PickBounds& bounds);

Q_SIGNALS:
    void edited();
    void pickRequested();

private:
    QLineEdit* m_edit;
    QToolButton* m_button;
    bool m_quiet = false;
};


// "dd.MM.yyyy HH:mm:ss", the range fields' form.
QString rangeText(const QDateTime& t);

} // namespace talvoro
