#pragma once

#include "data/database.h"
#include "data/quick_search_repository.h"
#include "ui/page_context.h"
#include "ui/shell/shell_types.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;

namespace talvoro {

inline constexpr int kQuickSearchLimit = 40;

// Hits of the offered pages, in the given order.
QList<QuickResult> quickPageHits(const QList<QPair<QString, QString>>& pages);
QuickResult quickMachineHit(const RowValues& row);
QuickResult quickPersonHit(const RowValues& row);
QuickResult quickPartHit(const RowValues& row);
// Empty query: the page hits; otherwise the first 40 hits whose label or subtitle holds the query.
QList<QuickResult> quickMatches(const QList<QuickResult>& all, const QString& query);

// The machine, person and part hits in query order. Errors pass on.
QCoro::Task<QList<QuickResult>> loadQuickHits(QuickSearchRepository& repository, AclSqlList machineTypes);

// The modal search: pages at once, the loaded hits when they come.
class QuickSearchDialog : public QDialog {
    Q_OBJECT
public:
    // The machine types come from the context's session.
    QuickSearchDialog(PageContext context, QList<QPair<QString, QString>> pages, QWidget* parent = nullptr);

    std::optional<QuickResult> chosen() const { return m_chosen; }
    QList<QuickResult> matches() const { return quickMatches(m_all, m_query); }
    int selectedPosition() const { return m_selected; }
    bool loading() const { return m_loading; }
    QString errorText() const { return m_error; }
    QString emptyText() const;
    QLineEdit* field() const { return m_field; }
    QListWidget* list() const { return m_list; }

    static QString hint() { return QStringLiteral("Ekran, makina, personel ya da iş kodu ara"); }

public:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UiTask load();
    void finishLoad(QList<QuickResult> loaded);
    void failLoad(const QString& text);
    void refresh();
    void choose(int position);

    PageContext m_context;
    QList<QuickResult> m_all;
    int m_pageCount = 0;
    AclSqlList m_machineTypes;
    bool m_closed = false;
    QString m_query;
    int m_selected = 0;
    bool m_loading = true;
    QString m_error;
    std::optional<QuickResult> m_chosen;

    QLineEdit* m_field = nullptr;
    QProgressBar* m_ring = nullptr;
    QLabel* m_errorLabel = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_empty = nullptr;
};

// Opens the dialog over the parent and answers the chosen hit, or none when it was closed without a choice.
QCoro::Task<std::optional<QuickResult>> showQuickSearch(QWidget* parent, PageContext context,
                                                        QList<QPair<QString, QString>> pages);

} // namespace talvoro
