/*
 * Builds the catalogue of rights as constant lists that pair a tag number with a form name, a
 * component name and a Turkish caption. Three lists hold the separate groups, and a fourth joins
 * them in the order main window, part editor, customers. Each list is a function-local static,
 * built at its first call and handed out by reference, so callers share one copy that lives until
 * the program ends.
 */
#include "core/acl.h"

namespace talvoro::Acl {

const QList<AclTag>& mainTags()
{
    static const QList<AclTag> tags{
        {kTagGraphs, QStringLiteral("FormMain"), QStringLiteral("SpeedButton2"), QStringLiteral("Grafikler")},
        {kTagSettings, QStringLiteral("FormMain"), QStringLiteral("SpeedButton3"), QStringLiteral("Ayarlar")},
        {kTagReports, QStringLiteral("FormMain"), QStringLiteral("SpeedButton4"), QStringLiteral("Raporlar")},
        {kTagLive, QStringLiteral("FormMain"), QStringLiteral("SpeedButton5"), QStringLiteral("Canlı İzleme")},
        {kTagUpdate, QStringLiteral("FormMain"), QStringLiteral("SpeedButton1"), QStringLiteral("Güncele")},
        {kTagPartAssign, QStringLiteral("FormMain"), QStringLiteral("SpeedButton6"), QStringLiteral("İş Güncelle")},
        {kTagPersonel, QStringLiteral("FormMain"), QStringLiteral("PersonelPage"), QStringLiteral("Personel")},
        {kTagMaintenance, QStringLiteral("FormMain"), QStringLiteral("MaintenancePage"), QStringLiteral("Bakım")},
        {kTagScrap, QStringLiteral("FormMain"), QStringLiteral("ScrapPage"), QStringLiteral("Fire")},
        {kTagWorkOrders, QStringLiteral("FormMain"), QStringLiteral("WorkOrdersPage"), QStringLiteral("İş Emirleri")},
    };
    return tags;
}

const QList<AclTag>& partEditorTags()
{
    static const QList<AclTag> tags{
        {kTagPartEditor, QStringLiteral("FormPartAssign"), QStringLiteral("ActionPartEditor"),
         QStringLiteral("İş Kodu Düzenle")},
        {kTagDeletePart, QStringLiteral("FormPartAssign"), QStringLiteral("ActionDeletePart"), QStringLiteral("Sil")},
        {kTagAppendPart, QStringLiteral("FormPartAssign"), QStringLiteral("ActionAppendPart"),
         QStringLiteral("Yeni İş Kodu Ekle")},
    };
    return tags;
}

const QList<AclTag>& customerTags()
{
    static const QList<AclTag> tags{
        {kTagEditCustomers, QStringLiteral("WorkOrdersPage"), QStringLiteral("ActionEditCustomers"),
         QStringLiteral("Müşteri Düzenle")},
    };
    return tags;
}

const QList<AclTag>& builtInTags()
{
    // Calling the three functions here builds their lists first if nobody has asked for them yet.
    // The joined list holds 10 + 3 + 1 = 14 entries, and a new group appears in it only once added
    // to this sum.
    static const QList<AclTag> tags = mainTags() + partEditorTags() + customerTags();
    return tags;
}

} // namespace talvoro::Acl
