#pragma once

#include "data/pending_summaries.h"
#include "ui/page_context.h"

#include <QStringList>

namespace talvoro::test {

// What the shell lends a page, for tests: records the messages shown and the graphs asked for.
class PageEnv : public MessageSink {
public:
    PageEnv(AppDatabase& db, UserSession& session, bool active = true) : activeFlag(active)
    {
        services.db = &db;
        services.session = &session;
        services.messages = this;
        services.graphTarget = &graphTarget;
        services.shellTarget = &shellTarget;
        services.openGraph = [this](const QString& machineId) {
            graphs << machineId;
        };
        // As the shell does: the recompute of waiting hours on the connection's return is told.
        QObject::connect(&PendingSummaries::of(db), &PendingSummaries::recomputedOnReconnect, &activeFlag,
                         [this](int hours) { showMessage(recomputedNotice(hours)); });
    }
    PageEnv(const PageEnv&) = delete;

    PageContext context() { return PageContext(&services, &activeFlag); }
    void showMessage(const QString& text) override { messages << text; }

    ShellServices services;
    GraphTargetHolder graphTarget;
    ShellTargetHolder shellTarget;
    ActiveFlag activeFlag;
    QStringList messages;
    QStringList graphs;
};

} // namespace talvoro::test
