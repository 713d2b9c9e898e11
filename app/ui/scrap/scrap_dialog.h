#pragma once

#include "ui/app_dialog.h"
#include "ui/scrap/scrap_logic.h"
#include "ui/widgets/app_menu.h"

#include <QStringList>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace talvoro {

// What the scrap dialog hands back: the quantities to write per shift (never empty), reason and note.
struct NewScrap {
    QString partId;
    ShiftQuantities byShift;
    std::optional<QString> reason;
    std::optional<QString> note;
};

// Takes a new scrap record (a part the machine made that day, one shift or the whole day split by production)
// or the change of one (quantity, reason and note only). With a writer it closes only once the writer has
// stored the record: a failed write shows in the dialog and the input stays for another try.
class ScrapDialog : public AppDialog {
    Q_OBJECT
public:
    using Writer = std::function<QCoro::Task<void>(NewScrap record)>;

    ScrapDialog(QList<PartDay> parts, QList<Shift> shifts, QStringList reasons,
                std::function<CountFormat(const QString&)> format, std::optional<ScrapEntry> editing,
                QWidget* parent = nullptr);

    void setWriter(Writer writer) { m_writer = std::move(writer); }
    // The reasons offered, read anew; the chosen one stays.
    void setReasons(QStringList reasons);
    const QStringList& reasons() const { return m_reasons; }
    // The record to write after "Kaydet".
    std::optional<NewScrap> result() const { return m_result; }

    bool editing() const { return m_editing.has_value(); }
    ShiftQuantities byShift() const;
    std::optional<QString> errorText() const;

    void choosePart(const QString& partId);
    void chooseShift(const std::optional<QString>& shift);
    void chooseReason(const std::optional<QString>& reason);

    SelectorCard<QString>* partCard() const { return m_partCard; }
    SelectorCard<std::optional<QString>>* shiftCard() const { return m_shiftCard; }
    SelectorCard<std::optional<QString>>* reasonCard() const { return m_reasonCard; }
    QLineEdit* amountEdit() const { return m_amount; }
    QLineEdit* noteEdit() const { return m_note; }
    QLabel* toWriteLabel() const { return m_toWrite; }
    QLabel* overLabel() const { return m_over; }
    QLabel* errorLabel() const { return m_error; }
    QLabel* unitLabel() const { return m_unit; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

Q_SIGNALS:
    // A save was refused or failed; the dialog stays open with its input.
    void writeRefused();

private:
    static constexpr int kColumnWidth = 480;
    static constexpr int kLineSpacing = 6;

    // The height the lines under the fields need at most while the user types and chooses.
    int linesRoom() const;
    const PartDay& part() const;
    CountFormat partFormat() const;
    std::optional<double> value() const;
    void refresh();
    void save();
    void writeStateChanged() override;

    QList<PartDay> m_parts;
    QList<Shift> m_shifts;
    QStringList m_reasons;
    std::function<CountFormat(const QString&)> m_format;
    std::optional<ScrapEntry> m_editing;

    QString m_partId;
    std::optional<QString> m_shift;
    std::optional<QString> m_reason;
    std::optional<NewScrap> m_result;
    Writer m_writer;

    SelectorCard<QString>* m_partCard = nullptr;
    SelectorCard<std::optional<QString>>* m_shiftCard = nullptr;
    SelectorCard<std::optional<QString>>* m_reasonCard = nullptr;
    QLineEdit* m_amount = nullptr;
    QLabel* m_unit = nullptr;
    QLineEdit* m_note = nullptr;
    QLabel* m_toWrite = nullptr;
    QLabel* m_over = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace talvoro
