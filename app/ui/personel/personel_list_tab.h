#pragma once

#include "data/personel_repository.h"
#include "ui/app_dialog.h"
#include "ui/page_context.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace talvoro {

class PersonelPanel;
template <typename T>
class SelectorCard;

// "Yeni personel" / "Personeli düzenle": the person's name, registry number, duty, unit and note. Saves through
// the repository and closes accepted after a successful save; a failed save stays open with its text, unless it may
// have stored the person all the same: then it closes with the text in the notice.
class PersonelDialog : public AppDialog {
    Q_OBJECT
public:
    PersonelDialog(PageContext context, QStringList units, std::optional<Personel> person, QWidget* parent);

    QLineEdit* nameField() const { return m_name; }
    QLineEdit* sicilField() const { return m_sicil; }
    QLineEdit* gorevField() const { return m_gorev; }
    QLineEdit* noteField() const { return m_note; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* errorLabel() const { return m_error; }
    const std::optional<QString>& unit() const { return m_type; }
    void setUnit(std::optional<QString> unit);
    bool saving() const { return m_saving; }
    // The units offered under "BİRİM" after "Seçilmedi".
    QStringList unitItems() const;

    // The save of "Kaydet" (tests await it).
    QCoro::Task<void> save();

Q_SIGNALS:
    void saveFinished();

private:
    UiTask saveBody();
    void setSaving(bool saving);
    void showError(const std::optional<QString>& text);

    PageContext m_context;
    QStringList m_units;
    std::optional<Personel> m_person;
    std::optional<QString> m_type;
    bool m_saving = false;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_sicil = nullptr;
    QLineEdit* m_gorev = nullptr;
    QLineEdit* m_note = nullptr;
    SelectorCard<std::optional<QString>>* m_unit = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
};

// "Personel Listesi": every person with a search and the inactive ones on request; adds, edits, and makes
// persons inactive or active again. The lists are the page's; after every change the page reloads.
class PersonelListTab : public QWidget {
    Q_OBJECT
public:
    using Reload = std::function<UiTask()>;

    PersonelListTab(PageContext context, QStringList units, Reload reload, QWidget* parent = nullptr);

    // The page's lists after each load.
    void setData(QList<Personel> persons, QList<PersonelPlan> openPlans);

    void setSearch(const QString& text);
    void setShowInactive(bool on);
    // Forgets the search and the switch: the tab starts afresh each time it is shown again.
    void reset();
    // The persons shown, in order.
    const QList<Personel>& shown() const { return m_shown; }
    QString panelTitle() const;
    QLineEdit* searchField() const { return m_search; }
    QCheckBox* inactiveSwitch() const { return m_inactive; }
    QPushButton* newButton() const { return m_new; }
    QLabel* emptyLabel() const { return m_empty; }
    // The text under a shown person's name (tests, screenshots).
    QString detailText(int index) const;
    // Whether a change of the person's state is being written (its row says so and takes no clicks meanwhile).
    bool changing(qint64 personId) const { return m_changing.contains(personId); }

    // The dialog for a person, or for a new one; the page reloads after a save.
    QCoro::Task<void> edit(std::optional<Personel> person);
    // Makes a person inactive (after asking) or active again.
    QCoro::Task<void> toggle(Personel person);

Q_SIGNALS:
    void changeFinished();

protected:
    void changeEvent(QEvent* event) override;

private:
    UiTask editBody(std::optional<Personel> person);
    UiTask toggleBody(Personel person);
    void rebuild();
    QWidget* rowOf(const Personel& person);
    QStringList openMachinesOf(qint64 personId) const;

    PageContext m_context;
    QStringList m_units;
    Reload m_reload;
    QList<Personel> m_persons;
    QList<PersonelPlan> m_openPlans;
    QList<Personel> m_shown;
    QString m_searchText;
    bool m_showInactive = false;
    PersonelPanel* m_panel = nullptr;
    QLineEdit* m_search = nullptr;
    QCheckBox* m_inactive = nullptr;
    QPushButton* m_new = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QLabel* m_empty = nullptr;
    QStringList m_details;
    // The persons whose state is being written: that write may wait up to half a minute behind a plan fill.
    QSet<qint64> m_changing;
};

} // namespace talvoro
