#pragma once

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
