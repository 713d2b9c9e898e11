/*
 * Passes a page's requests on to the services the shell lends; the context holds plain pointers,
 * so the services and the flag must outlive it.
 */
#include "ui/page_context.h"

#include "data/database.h"

namespace talvoro {

PageContext::PageContext(const ShellServices* services, ActiveFlag* active) : m_services(services), m_active(active)
{}

WriteHold PageContext::holdWrites() const
{
    return database().holdWrites();
}

bool PageContext::connected() const
{
    return m_services->db->connected();
}

QMetaObject::Connection PageContext::onConnectionChanged(QObject* receiver,
                                                         std::function<void(bool connected)> callback) const
{
    // With the receiver as context object, Qt drops the connection when it is destroyed.
    return QObject::connect(m_services->db, &AppDatabase::connectedChanged, receiver, std::move(callback));
}

void PageContext::openGraph(const QString& machineId) const
{
    // The handler is optional; without one nothing happens.
    if (m_services->openGraph)
        m_services->openGraph(machineId);
}

} // namespace talvoro
